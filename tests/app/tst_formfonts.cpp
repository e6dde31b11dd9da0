// The forms' texts have the size the screens were designed with: sizes are
// pixels (1/96 inch), and every text fits the control that shows it.

#include "support/GuiTest.h"

#include "access/CambiaPassword.h"
#include "access/Password.h"
#include "app/Avvio.h"
#include "app/Info.h"
#include "app/Splash.h"
#include "editor/Diario.h"
#include "help/Guida.h"
#include "help/HelpTopics.h"
#include "lists/Segnalati.h"
#include "lists/TrovaPagina.h"
#include "output/AnteprimaPagina.h"
#include "output/ExpDiario.h"
#include "output/StampaPagina.h"
#include "storage/ApriArchivio.h"
#include "storage/CreaArchivio.h"
#include "storage/Page.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionButton>

#include <memory>

using namespace fixtures;
using namespace Qt::StringLiterals;

namespace {

// These names select the branch in Make() and become the row tags. A name added here needs a
// branch there too, since Make() returns null for one it does not know.
const QStringList Screens = {
    QStringLiteral("TfrmPassword"),     QStringLiteral("TfrmCambiaPassword"),
    QStringLiteral("TfrmAvvio"),        QStringLiteral("TfrmCreaArchivio"),
    QStringLiteral("TfrmApriArchivio"), QStringLiteral("TfrmDiario"),
    QStringLiteral("TfrmTrovaPagina"),  QStringLiteral("TfrmSegnalati"),
    QStringLiteral("TfrmExpDiario"),    QStringLiteral("TfrmAnteprimaPagina"),
    QStringLiteral("TfrmStampaPagina"), QStringLiteral("TfrmGuida"),
    QStringLiteral("TfrmInfo"),         QStringLiteral("TfrmSplash"),
};

// A screen as the program shows it, on a diary of one page.
std::unique_ptr<QWidget> Make(const QString &name, const QString &archive)
{
    // Only the preview and print screens are handed this page directly; the editor, search,
    // flagged pages and export screens get the archive's path instead.
    const Page page{u"Autore 1"_s, u"Titolo 1"_s,       u"01/01/2024"_s, u"Luogo 1"_s,
                    u"Testo 1"_s,  u"Destinatario 1"_s, u"Note 1"_s,     u"No"_s};
    std::unique_ptr<QWidget> screen;
    if (name == u"TfrmPassword")
        screen = std::make_unique<TfrmPassword>();
    else if (name == u"TfrmCambiaPassword")
        screen = std::make_unique<TfrmCambiaPassword>();
    else if (name == u"TfrmAvvio")
        screen = std::make_unique<TfrmAvvio>();
    else if (name == u"TfrmCreaArchivio")
        screen = std::make_unique<TfrmCreaArchivio>();
    else if (name == u"TfrmApriArchivio")
        screen = std::make_unique<TfrmApriArchivio>();
    else if (name == u"TfrmDiario") {
        // Kept under its own type until ShowDiary() has been called, because the QWidget pointer
        // it is moved into does not offer that method. The help screen below does the same for
        // ShowTopic().
        auto editor = std::make_unique<TfrmDiario>();
        editor->ShowDiary(archive, QStringLiteral("Diario"));
        screen = std::move(editor);
    } else if (name == u"TfrmTrovaPagina")
        screen = std::make_unique<TfrmTrovaPagina>(archive);
    else if (name == u"TfrmSegnalati")
        screen = std::make_unique<TfrmSegnalati>(archive);
    else if (name == u"TfrmExpDiario")
        screen = std::make_unique<TfrmExpDiario>(archive);
    else if (name == u"TfrmAnteprimaPagina")
        screen = std::make_unique<TfrmAnteprimaPagina>(QStringLiteral("Diario"), QStringLiteral("1"), page);
    else if (name == u"TfrmStampaPagina")
        screen = std::make_unique<TfrmStampaPagina>(QStringLiteral("Diario"), QStringLiteral("1"), page);
    else if (name == u"TfrmGuida") {
        auto guida = std::make_unique<TfrmGuida>();
        guida->ShowTopic(HelpTopics::topic(HelpTopic::Diari));
        screen = std::move(guida);
    } else if (name == u"TfrmInfo")
        screen = std::make_unique<TfrmInfo>();
    else if (name == u"TfrmSplash")
        screen = std::make_unique<TfrmSplash>();
    // Showing polishes the widgets and activates their layouts, so the fonts and sizes the tests
    // read are the final ones. An unknown name falls through to here with a null pointer.
    if (screen)
        screen->show();
    return screen;
}

// The controls whose form or code gave their font a size of their own.
QList<QWidget *> SizedFonts(QWidget *screen)
{
    QList<QWidget *> sized;
    QList<QWidget *> widgets = screen->findChildren<QWidget *>();
    widgets.prepend(screen);
    // findChildren() leaves out the screen itself, hence the prepend above. WA_SetFont alone is
    // not enough: a control that was only made bold has it too, but takes its size from elsewhere,
    // and the resolve mask tells the two apart.
    for (QWidget *widget : widgets)
        if (widget->testAttribute(Qt::WA_SetFont) && (widget->font().resolveMask() & QFont::SizeResolved))
            sized << widget;
    return sized;
}

QString Where(const QWidget *widget)
{
    return widget->window()->objectName() + u'.' + widget->objectName();
}

} // namespace

// Each test builds its own window through Make() on the diary that init() has just written. The
// window is local to the test function, so it is destroyed before cleanup() drops the seams.
class TestFormFonts : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each data row, not once per function, so no row sees a diary or
    // seams used by another. The seams come first because the archive lies in their folder.
    void init()
    {
        seams = std::make_unique<GuiSeams>();
        archive = seams->folder.file(QStringLiteral("Diario.dia"));
        writeFile(archive, numberedPage(1));
    }
    void cleanup() { seams.reset(); }

    void sizesInPixels_data();
    void sizesInPixels();
    void designedSizes_data();
    void designedSizes();
    void helpTextSmallerThanItsLink();
    // Qt Test pairs a test with the function of the same name plus _data; forwarding gives this
    // test the same row for every screen.
    void textsFitTheirControls_data() { sizesInPixels_data(); }
    void textsFitTheirControls();
    void checkBoxesCanBeSeen_data() { sizesInPixels_data(); }
    void checkBoxesCanBeSeen();

private:
    std::unique_ptr<GuiSeams> seams;
    QString archive;
};

void TestFormFonts::sizesInPixels_data()
{
    QTest::addColumn<QString>("screen");
    for (const QString &name : Screens)
        QTest::newRow(qPrintable(name)) << name;
}

// A size given in points would be drawn a third larger than designed.
void TestFormFonts::sizesInPixels()
{
    QFETCH(QString, screen);
    const auto window = Make(screen, archive);
    QVERIFY(window);
    for (const QWidget *widget : SizedFonts(window.get())) {
        // A QFont keeps its size in pixels or in points, and the getter of the unit not in use
        // returns -1. At 96 dots per inch a size of 12 points is 16 pixels, which is the extra
        // third.
        QVERIFY2(widget->font().pixelSize() > 0, qPrintable(Where(widget)));
        QCOMPARE(widget->font().pointSize(), -1);
    }
}

// A sample of controls with their exact sizes, where sizesInPixels() checks only the unit. The
// second column is matched against object names, so renaming a control in its form means changing
// its row.
void TestFormFonts::designedSizes_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("pixels");
    QTest::addColumn<bool>("bold");
    QTest::newRow("login entry") << u"TfrmPassword"_s << u"txtPassword"_s << 14 << true;
    QTest::newRow("login prompt") << u"TfrmPassword"_s << u"lblRigo05"_s << 10 << false;
    QTest::newRow("new password") << u"TfrmCambiaPassword"_s << u"txtPasswordNew"_s << 14 << true;
    QTest::newRow("diary name") << u"TfrmCreaArchivio"_s << u"txtFile"_s << 16 << true;
    QTest::newRow("editor author") << u"TfrmDiario"_s << u"txtAutore"_s << 12 << true;
    QTest::newRow("search title") << u"TfrmTrovaPagina"_s << u"txtTitolo"_s << 12 << true;
    QTest::newRow("help title") << u"TfrmGuida"_s << u"lblTitolo"_s << 16 << true;
    QTest::newRow("help text") << u"TfrmGuida"_s << u"txtGuida"_s << 12 << true;
    QTest::newRow("help link") << u"TfrmGuida"_s << u"lnkWeb"_s << 14 << false;
}

void TestFormFonts::designedSizes()
{
    QFETCH(QString, screen);
    QFETCH(QString, control);
    QFETCH(int, pixels);
    QFETCH(bool, bold);
    const auto window = Make(screen, archive);
    const auto *widget = window->findChild<QWidget *>(control);
    // findChild() gives null when no control has that name, so this must come before the font is
    // read.
    QVERIFY2(widget, qPrintable(control));
    QCOMPARE(widget->font().pixelSize(), pixels);
    QCOMPARE(widget->font().bold(), bold);
}

// The topic's text (12) is drawn smaller than the link to the PDF guide
// (14), as measured on screen.
void TestFormFonts::helpTextSmallerThanItsLink()
{
    const auto window = Make(u"TfrmGuida"_s, archive);
    const QFontMetrics text(window->findChild<QWidget *>(u"txtGuida"_s)->font());
    const QFontMetrics link(window->findChild<QWidget *>(u"lnkWeb"_s)->font());
    // Compares the metrics of the fonts really loaded, since pixelSize() only repeats what was
    // asked for.
    QVERIFY2(text.height() < link.height(), qPrintable(u"%1 %2"_s.arg(text.height()).arg(link.height())));
    QVERIFY(text.ascent() < link.ascent());
    // 12 pixels of Verdana: a cap height of less than 10 pixels.
    QVERIFY(text.tightBoundingRect(u"H"_s).height() < 10);
}

// No label, button or check box shows its text cut, and a one-line edit is
// tall enough for a line of its font.
void TestFormFonts::textsFitTheirControls()
{
    QFETCH(QString, screen);
    const auto window = Make(screen, archive);
    for (const QLabel *label : window->findChildren<QLabel *>()) {
        // isVisibleTo() leaves out labels hidden within the screen. Wrapped labels are skipped
        // because their size hint assumes a width of its own choice, not the one the label has.
        if (!label->isVisibleTo(window.get()) || label->text().isEmpty() || label->wordWrap())
            continue;
        // The hint covers the text plus the label's margins and frame, so it is compared with the
        // whole widget, not with its contents area.
        const QSize needed = label->sizeHint();
        QVERIFY2(needed.width() <= label->width() && needed.height() <= label->height(),
                 qPrintable(u"%1 %2x%3 < %4x%5"_s.arg(Where(label))
                                .arg(label->width())
                                .arg(label->height())
                                .arg(needed.width())
                                .arg(needed.height())));
    }
    for (const QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        if (!button->isVisibleTo(window.get()) || button->text().isEmpty())
            continue;
        const QFontMetrics metrics(button->font());
        // The width must have a pixel to spare while the height may match exactly: a text 80 wide
        // passes in a button of 81 but not in one of 80.
        QVERIFY2(metrics.horizontalAdvance(button->text()) < button->width() && metrics.height() <= button->height(),
                 qPrintable(Where(button)));
    }
    for (const QLineEdit *edit : window->findChildren<QLineEdit *>()) {
        if (!edit->isVisibleTo(window.get()))
            continue;
        // Only the height is checked, because a line edit scrolls sideways when its text is longer
        // than the field.
        QVERIFY2(QFontMetrics(edit->font()).height() <= edit->height(), qPrintable(Where(edit)));
    }
}

// The square of a check box, unticked and without the focus, stands out from
// the panel it lies on: the window drawn with it and without it differ there
// by a clear step of lightness.
void TestFormFonts::checkBoxesCanBeSeen()
{
    QFETCH(QString, screen);
    const auto window = Make(screen, archive);
    for (QCheckBox *box : window->findChildren<QCheckBox *>()) {
        if (!box->isVisibleTo(window.get()))
            continue;
        box->setChecked(false);
        // A tick or a focus frame would add contrast of its own and could let a square that is
        // hard to see pass.
        box->clearFocus();
        QVERIFY(!box->hasFocus());
        QStyleOptionButton option;
        option.initFrom(box);
        const QRect square = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
        // The style gives the square in the box's own coordinates, while grab() below works on the
        // window, so the corner is mapped and the size kept.
        const QRect onWindow(box->mapTo(window.get(), square.topLeft()), square.size());
        const QImage shown = window->grab(onWindow).toImage();
        // With the box hidden, the same area shows the bare panel behind it. It is shown again
        // right after the second picture, so the next box is measured on a complete window.
        box->hide();
        const QImage panel = window->grab(onWindow).toImage();
        box->show();
        // The loop below takes its bounds from the first picture and reads both, so they must be
        // equally large.
        QCOMPARE(shown.size(), panel.size());
        int step = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                step = std::max(step, std::abs(qGray(shown.pixel(x, y)) - qGray(panel.pixel(x, y))));
        // qGray() runs from 0 to 255, and step is the largest difference at any single pixel, so a
        // thin outline is enough. On a panel of 240, an outline of 180 gives 60 and passes; one of
        // 200 gives 40 and fails.
        QVERIFY2(step >= 48, qPrintable(u"%1: %2"_s.arg(Where(box)).arg(step)));
    }
}

// Widgets need a QApplication, which this macro creates and the guiless one does not.
QTEST_MAIN(TestFormFonts)
#include "tst_formfonts.moc"
