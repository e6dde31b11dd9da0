#include "support/GuiTest.h"

#include "editor/Diario.h"
#include "help/Guida.h"
#include "help/HelpTopics.h"
#include "storage/ApriArchivio.h"
#include "storage/CreaArchivio.h"
#include "widgets/LinkText.h"
#include "widgets/Picture.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSvgRenderer>

using namespace fixtures;
using namespace Qt::StringLiterals;

// Lets HelpTopic travel in the test tables as a column of its own type.
Q_DECLARE_METATYPE(HelpTopic)

namespace {

// What one opening of the help window showed.
struct Shown
{
    // The values are copied while the dialog is open, because it no longer exists when OpenHelp()
    // returns.
    QString caption;
    QString title;
    QString text;
    // Not owned: it points to the screen the test passed in, and is only compared with it.
    QWidget *parent = nullptr;
    bool modal = false;
    QSize size;
};

// Opens the help window on a topic, as a help icon does, and reads it.
Shown OpenHelp(HelpTopic topic, QWidget *parent, const std::function<void(QDialog &)> &drive = {})
{
    Shown shown;
    // The lambda holds references to shown and drive, which live only as long as this call.
    ModalDialog::setStandIn([&](QDialog &dialog) {
        shown.caption = dialog.windowTitle();
        shown.title = find<QLabel>(&dialog, "lblTitolo")->text();
        shown.text = find<QPlainTextEdit>(&dialog, "txtGuida")->toPlainText();
        shown.parent = dialog.parentWidget();
        shown.modal = dialog.isModal();
        shown.size = dialog.size();
        // The test's steps run last, so what they change in the dialog is not in the returned
        // Shown.
        if (drive)
            drive(dialog);
    });
    ShowHelp(topic, parent);
    // Replaces the lambda before its references die with this function; a later modal dialog would
    // otherwise write into a dead Shown.
    ModalDialog::setStandIn([](QDialog &) {});
    return shown;
}

} // namespace

class TestGuida : public QObject
{
    Q_OBJECT

private slots:
    // Each test starts with new seams, including the folder in which guideOpenedQuoted() may place
    // a guide; cleanup() removes them before the next are built.
    void init() { seams = std::make_unique<GuiSeams>(); }
    void cleanup() { seams.reset(); }

    void showsTopic_data();
    void showsTopic();
    void diaryScreensShowSameText();
    void eachOpeningIsNewWindow();
    void layout();
    void artwork();
    void linkColours_data();
    void linkColours();
    void guideOpenedQuoted_data();
    void guideOpenedQuoted();
    void closes();
    void keyboard();

private:
    std::unique_ptr<GuiSeams> seams;
};

void TestGuida::showsTopic_data()
{
    QTest::addColumn<HelpTopic>("topic");
    QTest::newRow("hub") << HelpTopic::Avvio;
    QTest::newRow("diaries") << HelpTopic::Diari;
    QTest::newRow("export") << HelpTopic::Esportazione;
}

// The expected text comes from HelpTopics itself, so this checks the window's handling of a topic;
// the wording is pinned in the tests of HelpTopics.
void TestGuida::showsTopic()
{
    QFETCH(HelpTopic, topic);
    QWidget screen;
    const HelpTopicText expected = HelpTopics::topic(topic);
    const Shown shown = OpenHelp(topic, &screen);
    QCOMPARE(shown.caption, QStringLiteral(" Guida all'utilizzo del software"));
    QCOMPARE(shown.title, expected.title);
    QCOMPARE(shown.parent, &screen);
    QVERIFY(shown.modal);
    // The memo shows the paragraphs with one empty line between them and
    // none at either end.
    QCOMPARE(shown.text, expected.paragraphs.join(QStringLiteral("\n\n")));
    // The joined comparison alone would accept a paragraph with an empty line inside it. Splitting
    // again would then give one piece too many.
    QCOMPARE(shown.text.split(QStringLiteral("\n\n")).size(), expected.paragraphs.size());
    QVERIFY(!shown.text.startsWith(u'\n') && !shown.text.endsWith(u'\n'));
    QVERIFY(!shown.text.contains(QStringLiteral("\n\n\n")));
    QVERIFY(!shown.text.contains(u'\r'));
}

// The create, open and editor screens share one topic: from any of them the
// help window shows the same title and the same eleven paragraphs.
void TestGuida::diaryScreensShowSameText()
{
    TfrmCreaArchivio create;
    TfrmApriArchivio open;
    TfrmDiario editor;
    const Shown fromCreate = OpenHelp(HelpTopic::Diari, &create);
    const Shown fromOpen = OpenHelp(HelpTopic::Diari, &open);
    const Shown fromEditor = OpenHelp(HelpTopic::Diari, &editor);
    QCOMPARE(fromCreate.title, QStringLiteral("Gestione dei diari"));
    QCOMPARE(fromCreate.text.split(QStringLiteral("\n\n")).size(), 11);
    QCOMPARE(fromOpen.title, fromCreate.title);
    QCOMPARE(fromOpen.text, fromCreate.text);
    QCOMPARE(fromEditor.title, fromCreate.title);
    QCOMPARE(fromEditor.text, fromCreate.text);
    QCOMPARE(fromCreate.parent, &create);
    QCOMPARE(fromOpen.parent, &open);
    QCOMPARE(fromEditor.parent, &editor);
}

// Opens the same topic twice and leaves a selection behind the first time. A window that was kept
// and shown again would still have that selection.
void TestGuida::eachOpeningIsNewWindow()
{
    QWidget screen;
    QPointer<QDialog> first;
    const Shown once = OpenHelp(HelpTopic::Avvio, &screen, [&](QDialog &dialog) {
        first = &dialog;
        // Scrolling or selecting in one opening must not carry into the next.
        find<QPlainTextEdit>(&dialog, "txtGuida")->selectAll();
    });
    // QPointer turns null only when the dialog is destroyed, so a window that was merely hidden
    // would fail here.
    QVERIFY(first.isNull()); // gone once closed
    const Shown twice = OpenHelp(HelpTopic::Avvio, &screen, [&](QDialog &dialog) {
        // A failed check inside the lambda leaves only the lambda; the failure is recorded and the
        // test goes on after OpenHelp().
        QVERIFY(!find<QPlainTextEdit>(&dialog, "txtGuida")->textCursor().hasSelection());
    });
    QCOMPARE(twice.title, once.title);
    QCOMPARE(twice.text, once.text);
    // No closed help window may pile up as a child of the screen that opened it.
    QVERIFY(screen.children().isEmpty());
}

void TestGuida::layout()
{
    TfrmGuida guida;
    QCOMPARE(guida.size(), QSize(670, 572));
    // Equal minimum and maximum sizes mean that the user cannot resize the window.
    QCOMPARE(guida.minimumSize(), guida.maximumSize());
    QVERIFY(!(guida.windowFlags() & Qt::WindowCloseButtonHint));
    auto *container = find(&guida, "panContainer");
    QCOMPARE(container->size(), QSize(642, 540));
    // Centred means 14 pixels free at left and right, (670 - 642) / 2, and 16 above and below,
    // (572 - 540) / 2.
    QCOMPARE(container->geometry().center(), guida.rect().center());
    auto *memo = find<QPlainTextEdit>(&guida, "txtGuida");
    QCOMPARE(memo->size(), QSize(625, 350));
    QVERIFY(memo->isReadOnly());
    QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    // The text the title has before ShowTopic() is called.
    QCOMPARE(find<QLabel>(&guida, "lblTitolo")->text(), QStringLiteral("Argomento della guida."));
    auto *link = find<LinkText>(&guida, "lnkWeb");
    QCOMPARE(link->text(), QStringLiteral("Visualizza guida in formato PDF"));
    QVERIFY(link->font().underline());
    QCOMPARE(link->colour(), QColor(0xFF00008B));
    // Sized to its text: nothing cut off.
    QVERIFY(link->width() >= QFontMetrics(link->font()).horizontalAdvance(link->text()));
    QCOMPARE(find(&guida, "imgPDF")->size(), QSize(27, 27));
    QCOMPARE(find<QPushButton>(&guida, "btnChiudi")->text(), QStringLiteral("Chiudi"));

    // A long title stays whole.
    guida.ShowTopic(HelpTopics::topic(HelpTopic::Esportazione));
    auto *title = find<QLabel>(&guida, "lblTitolo");
    // The label has to grow with the new title; one still sized for the earlier text would cut it
    // off.
    QVERIFY(title->width() >= QFontMetrics(title->font()).horizontalAdvance(title->text()));
}

void TestGuida::artwork()
{
    TfrmGuida guida;
    // A picture that cannot be parsed as SVG fails here under its object name.
    for (auto *picture : guida.findChildren<Picture *>())
        QVERIFY2(QSvgRenderer(picture->source()).isValid(), qPrintable(picture->objectName()));
    for (auto *button : guida.findChildren<PictureButton *>()) {
        QVERIFY2(QSvgRenderer(button->source()).isValid(), qPrintable(button->objectName()));
        // A button that shows a picture has no caption for a screen reader to speak, so it needs
        // an accessible name.
        QVERIFY(!button->accessibleName().isEmpty());
    }
    for (const char *name : {"imgPDF", "lnkWeb", "btnChiudi"})
        QCOMPARE(find(&guida, name)->cursor().shape(), Qt::PointingHandCursor);
    // The banner carries the window's heading.
    QFile banner(find<Picture>(&guida, "imgLogo")->source());
    QVERIFY(banner.open(QIODevice::ReadOnly));
    // The SVG is searched as source text, so the heading must be stored in it as text and not as
    // drawn outlines.
    QVERIFY(QString::fromUtf8(banner.readAll()).contains(QStringLiteral("Guida all'utilizzo del software")));
}

// Three rows for each of the two controls, six in all: left and right button released inside, and
// left released outside.
void TestGuida::linkColours_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("releaseOutside");
    for (const char *control : {"lnkWeb", "imgPDF"}) {
        const QString name = QString::fromLatin1(control);
        QTest::addRow("%s left", control) << name << Qt::LeftButton << false;
        QTest::addRow("%s right", control) << name << Qt::RightButton << false;
        QTest::addRow("%s left, released outside", control) << name << Qt::LeftButton << true;
    }
}

// Holding a mouse button on the link or on the PDF icon turns the link
// orange; letting it go, inside or outside, turns it dark blue again.
void TestGuida::linkColours()
{
    QFETCH(QString, control);
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, releaseOutside);
    TfrmGuida guida;
    guida.show();
    auto *link = find<LinkText>(&guida, "lnkWeb");
    // The button goes down on either control, but the colour is always read from the link:
    // pressing the icon must recolour the link too.
    auto *target = find(&guida, control.toLatin1().constData());
    QCOMPARE(link->colour(), LinkText::RestColour);
    QTest::mousePress(target, button, {}, target->rect().center());
    QCOMPARE(link->colour(), QColor(0xFFFFA500));
    // To the right of the control and above it, so outside in both directions.
    const QPoint at = releaseOutside ? QPoint(target->width() + 40, -30) : target->rect().center();
    QTest::mouseRelease(target, button, {}, at);
    QCOMPARE(link->colour(), QColor(0xFF00008B));
    // A press that ends outside is no click: nothing is opened.
    if (releaseOutside || button != Qt::LeftButton)
        QVERIFY(TMisc::takeRecorded().isEmpty());
}

void TestGuida::guideOpenedQuoted_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("guidePresent");
    QTest::newRow("link, guide present") << QStringLiteral("lnkWeb") << true;
    QTest::newRow("icon, guide present") << QStringLiteral("imgPDF") << true;
    QTest::newRow("link, guide missing") << QStringLiteral("lnkWeb") << false;
    QTest::newRow("icon, guide missing") << QStringLiteral("imgPDF") << false;
}

// The guide goes to the desktop as its quoted path in the program folder;
// missing or not, nothing is said and the window stays as it was.
void TestGuida::guideOpenedQuoted()
{
    QFETCH(QString, control);
    QFETCH(bool, guidePresent);
    if (guidePresent)
        writeFile(seams->folder.file(QStringLiteral("Guida.pdf")), "%PDF-1.4\n");
    QWidget screen;
    const HelpTopicText topic = HelpTopics::topic(HelpTopic::Avvio);
    OpenHelp(HelpTopic::Avvio, &screen, [&](QDialog &dialog) {
        click(&dialog, control.toLatin1().constData());
        QVERIFY(dialog.isVisible());
        QCOMPARE(find<QLabel>(&dialog, "lblTitolo")->text(), topic.title);
        QCOMPARE(find<QPlainTextEdit>(&dialog, "txtGuida")->toPlainText(), topic.paragraphs.join(u"\n\n"));
        QCOMPARE(find<LinkText>(&dialog, "lnkWeb")->colour(), LinkText::RestColour);
    });
    // The list holds exactly one entry, so one click opens the guide once. The folder's path
    // already ends in its separator: with /tmp/x/ the entry is "/tmp/x/Guida.pdf", quotes
    // included. The quotes keep a path with spaces in one piece.
    QCOMPARE(TMisc::takeRecorded(), QStringList{u'"' + seams->folder.path() + QStringLiteral("Guida.pdf") + u'"'});
    QCOMPARE(messages(), QList<Message>{});
}

void TestGuida::closes()
{
    QWidget screen;
    int result = -1;
    ModalDialog::setStandIn([&](QDialog &dialog) {
        click(&dialog, "btnChiudi");
        QVERIFY(!dialog.isVisible());
        result = dialog.result();
    });
    ShowHelp(HelpTopic::Diari, &screen);
    QCOMPARE(result, int(QDialog::Accepted));
    QVERIFY(TMisc::takeRecorded().isEmpty());
}

// The text, the two links to the guide and the close button, in that
// order; Space and Enter open the guide as a click does, and Escape closes
// the window as Chiudi does.
void TestGuida::keyboard()
{
    QWidget screen;
    screen.show();
    int result = -1;
    OpenHelp(HelpTopic::Diari, &screen, [&](QDialog &dialog) {
        // The cycle starts at the text, so Tab must move on from the read-only memo to the icon.
        QCOMPARE(tabCycle(find(&dialog, "txtGuida")),
                 (QStringList{u"txtGuida"_s, u"imgPDF"_s, u"lnkWeb"_s, u"btnChiudi"_s}));
        for (const char *name : {"imgPDF", "lnkWeb"}) {
            for (const Press how : {Press::Space, Press::Enter})
                press(find<QAbstractButton>(&dialog, name), how);
        }
        QVERIFY(dialog.isVisible());
        activate(&dialog);
        // Qt delivers a shortcut only to the active window, so the key has to wait for the
        // activation.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        shortcut(&dialog, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
        result = dialog.result();
        QCOMPARE(find<QAbstractButton>(&dialog, "btnChiudi")->toolTip(), QStringLiteral("Chiudi (Esc)"));
    });
    // Two controls pressed with two keys each make four requests, all for the same path.
    QCOMPARE(TMisc::takeRecorded(), QStringList(4, u'"' + seams->folder.path() + QStringLiteral("Guida.pdf") + u'"'));
    // QDialog by itself answers Escape with Rejected; here it has to give the same result as the
    // Chiudi button.
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(messages(), QList<Message>{});
}

OMBRIVO_GUI_TEST_MAIN(TestGuida)
#include "tst_guida.moc"
