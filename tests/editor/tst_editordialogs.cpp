// The windows the editor opens, driven from the editor as a user reaches
// them: what each receives from the editor and what comes back.

#include "EditorFixture.h"
#include "support/StandIns.h"

#include "../output/PdfText.h"

#include "access/PasswordFile.h"
#include "help/Guida.h"
#include "output/ExpDiario.h"
#include "platform/Printing.h"

#include <QAbstractItemView>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWindow>

#include <optional>

using namespace fixtures;
using namespace Qt::StringLiterals;

namespace {

// init() stores this as the access password and reveal() types it, so both must go on using the
// same constant for the reserved text to open.
const QString Password = u"segreta"_s;

// Pages 1 and 3 are filler; page 2 is the one the tests work on.
QByteArray pageTwo(const QByteArray &flag = "No")
{
    // The fields follow the record's order: author, title, date, place, reserved text, recipient,
    // notes, completed flag. The flag goes in as given, so a test can store one that reads neither
    // Sì nor No.
    return page({"Anna Bianchi", "Gita al lago", "05/03/2024", "Como", "Testo salvato", "Maria", "pioggia", flag});
}

// Takes the place of the print dialog: the job goes to a PDF file that a test can read back, and
// the count tells how often the dialog was asked for. A count of 0 shows that a command never got
// that far.
struct Pdf
{
    QString file;
    int asked = 0;
    Printing::PrintDialogStandIn standIn()
    {
        return [this](QPrinter &printer) {
            ++asked;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(file);
            return true;
        };
    }
};

} // namespace

class TestEditorDialogs : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void recallLeavesCheckBoxForUnknownFlag_data();
    void recallLeavesCheckBoxForUnknownFlag();
    void recallKeepsReservedTextOnView_data();
    void recallKeepsReservedTextOnView();
    void pageDialogsPrintUnsavedEdits_data();
    void pageDialogsPrintUnsavedEdits();
    void listStampaPrintsTitleAndLines_data();
    void listStampaPrintsTitleAndLines();
    void exportHelpIsOwnedByExportWindow();
    void enterPressesOnlyTheFocusedButton_data();
    void editorStatusHintsUnderTheMouse_data();
    void editorStatusHintsUnderTheMouse();
    void enterPressesOnlyTheFocusedButton();

private:
    // Built together with the test object, so the low costs hold before the first init() stores a
    // password and until the last test is over.
    const standins::CostsStandIn m_cheapCosts{Sodium::minimumCosts()};
    void reveal();
    std::unique_ptr<EditorFixture> f;
    std::unique_ptr<QTemporaryDir> m_dir;
    Pdf m_pdf;
    std::unique_ptr<standins::PrintingStandIn> m_printDialog;
};

void TestEditorDialogs::init()
{
    f = std::make_unique<EditorFixture>();
    WriteStoredPassword(Password);
    m_dir = std::make_unique<QTemporaryDir>();
    m_pdf = Pdf{m_dir->filePath(u"stampa.pdf"_s)};
    m_printDialog = std::make_unique<standins::PrintingStandIn>(m_pdf.standIn());
}

void TestEditorDialogs::cleanup()
{
    m_printDialog.reset();
    ModalDialog::setStandIn([](QDialog &) {});
    f.reset();
    m_dir.reset();
}

// Types the access password into the editor's password panel.
void TestEditorDialogs::reveal()
{
    QLineEdit *password = f->edit("txtPassword");
    password->setFocus();
    password->insert(Password);
    QTest::keyClick(password, Qt::Key_Return);
    // A failure here returns from this helper only; the calling test is marked as failed but runs
    // on.
    QVERIFY(!f->editor()->ReservedTextHidden());
}

void TestEditorDialogs::recallLeavesCheckBoxForUnknownFlag_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QList<QByteArray>>("flags"); // of the pages after page 1 that share one line
    QTest::addColumn<bool>("checkedBefore");
    QTest::addColumn<bool>("checkedAfter");
    // "Forse" is neither Sì nor No, so the expected state equals the one before. The ticked and
    // the clear row together rule out a fixed default.
    QTest::newRow("search, unknown flag, ticked")
        << QByteArray("cmdTrova") << QList<QByteArray>{"Forse"} << true << true;
    QTest::newRow("search, unknown flag, clear")
        << QByteArray("cmdTrova") << QList<QByteArray>{"Forse"} << false << false;
    QTest::newRow("search, empty flag, ticked") << QByteArray("cmdTrova") << QList<QByteArray>{""} << true << true;
    // Page 2 ticks the box with its Sì, then page 3's "si", without the accent, counts as unknown
    // and leaves it ticked. Ending on true from a clear box shows that the recall loads page 2 on
    // its way to page 3.
    QTest::newRow("search, Sì then unknown")
        << QByteArray("cmdTrova") << QList<QByteArray>{"S\xEC", "si"} << false << true;
    // The mirror case: page 2's No clears the ticked box and the capital "NO" of page 3 leaves it
    // clear, so the flag is compared with its case.
    QTest::newRow("search, No then unknown")
        << QByteArray("cmdTrova") << QList<QByteArray>{"No", "NO"} << true << false;
    QTest::newRow("to complete, No then unknown")
        << QByteArray("cmdNonPagati") << QList<QByteArray>{"No", "xx"} << true << false;
}

// The check box follows a recalled flag only when it reads Sì or No; any
// other flag leaves the box as the page before left it.
void TestEditorDialogs::recallLeavesCheckBoxForUnknownFlag()
{
    QFETCH(QByteArray, command);
    QFETCH(QList<QByteArray>, flags);
    QFETCH(bool, checkedBefore);
    QFETCH(bool, checkedAfter);
    // Page 1 is marked completed, which keeps it off the list of pages to complete; the author
    // filter keeps it out of the search. Row 0 is then one of the pages under test.
    QByteArray archive = numberedPage(1, "S\xEC");
    for (const QByteArray &flag : flags)
        archive += pageTwo(flag);
    f->open(archive);
    auto *chk = f->find<QCheckBox>("chkCompletato");
    chk->setChecked(checkedBefore);

    ModalDialog::setStandIn([](QDialog &window) {
        if (auto *search = window.findChild<QAbstractButton *>(u"btnCerca"_s)) {
            fixtures::find<QLineEdit>(&window, "txtAutore")->setText(u"bianchi"_s);
            QTest::mouseClick(search, Qt::LeftButton);
        }
        auto *list = fixtures::find<QAbstractItemView>(&window, "lstRecords");
        QVERIFY(list->model()->rowCount() >= 1); // equal lines: the first will do
        const QModelIndex line = list->model()->index(0, 0);
        list->setCurrentIndex(line);
        // An item view takes its mouse events on the viewport, and visualRect() is in viewport
        // coordinates, so the double click goes there and not to the list itself.
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualRect(line).center());
    });
    f->click(command.constData());
    // Page 1 comes before the pages under test, so one flag means position 2 and two flags mean
    // position 3. With equal lines the last such page is the one left open, although the first row
    // was chosen.
    QCOMPARE(f->label("lblPosizione"), QString::number(flags.size() + 1));
    QCOMPARE(chk->isChecked(), checkedAfter);
    // Shows that a page was recalled at all; in the rows where the box keeps its state, a dialog
    // that did nothing would pass the check above.
    QCOMPARE(f->text("txtAutore"), u"Anna Bianchi"_s);
}

void TestEditorDialogs::recallKeepsReservedTextOnView_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::newRow("search") << QByteArray("cmdTrova");
    QTest::newRow("to complete") << QByteArray("cmdNonPagati");
}

// A reserved text on view stays on view, now with the recalled page's text.
void TestEditorDialogs::recallKeepsReservedTextOnView()
{
    QFETCH(QByteArray, command);
    // Both pages are marked No, so the list of pages to complete holds both, with page 2 last.
    // Searching for "lago" leaves page 2 alone, so the last row is the right one in either window.
    f->open(page({"Zeno", "Altro", "01/01/2024", {}, "Primo testo", {}, {}, "No"}) + pageTwo());
    f->click("cmdPrimo");
    reveal();
    QCOMPARE(f->find<QPlainTextEdit>("txtTesto")->toPlainText(), u"Primo testo"_s);

    ModalDialog::setStandIn([](QDialog &window) {
        if (auto *search = window.findChild<QAbstractButton *>(u"btnCerca"_s)) {
            fixtures::find<QLineEdit>(&window, "txtTitolo")->setText(u"lago"_s);
            QTest::mouseClick(search, Qt::LeftButton);
        }
        auto *list = fixtures::find<QAbstractItemView>(&window, "lstRecords");
        const QModelIndex last = list->model()->index(list->model()->rowCount() - 1, 0);
        // Makes sure the double click goes to page 2; recalling page 1 would leave its own text on
        // view and blur what the checks below tell.
        QVERIFY(last.data().toString().contains(u"Gita al lago"_s));
        list->setCurrentIndex(last);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualRect(last).center());
    });
    f->click(command.constData());
    QCOMPARE(f->label("lblPosizione"), u"2"_s);
    QVERIFY(!f->editor()->ReservedTextHidden());
    QVERIFY(f->find("panTesto")->isVisible());
    QVERIFY(!f->find("panPassword")->isVisible());
    QCOMPARE(f->find<QPlainTextEdit>("txtTesto")->toPlainText(), u"Testo salvato"_s);
}

void TestEditorDialogs::pageDialogsPrintUnsavedEdits_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::newRow("preview") << QByteArray("cmdAnteprima");
    QTest::newRow("print") << QByteArray("cmdStampa");
}

// The page dialogs print the diary's name, the page's number and what the
// fields hold, saved or not.
void TestEditorDialogs::pageDialogsPrintUnsavedEdits()
{
    QFETCH(QByteArray, command);
    const QString path = f->open(numberedPage(1) + pageTwo() + numberedPage(3), u"Quaderno"_s);
    // An archive opens on a new page with no position. The first click goes to page 1 and the
    // second to page 2.
    f->click("cmdAvanti");
    f->click("cmdAvanti");
    QCOMPARE(f->label("lblPosizione"), u"2"_s);
    // The reserved text has to be on view before the page can be previewed or printed, and here it
    // is edited as well.
    reveal();
    const QByteArray stored = readFile(path);
    f->edit("txtAutore")->setText(u"Autrice Nuova"_s);
    f->edit("txtTitolo")->setText(u"Titolo Cambiato"_s);
    f->edit("txtData")->setText(u"6/4/2025"_s);
    f->edit("txtLuogo")->setText(u"Lecco"_s);
    f->find<QPlainTextEdit>("txtTesto")->setPlainText(u"Testo riscritto"_s);
    f->edit("txtDestinatario")->setText(u"Giulia"_s);
    f->edit("txtNote")->setText(u"grandine"_s);

    const QString previewPdf = m_dir->filePath(u"anteprima.pdf"_s);
    QStringList opened;
    ModalDialog::setStandIn([&](QDialog &shown) {
        opened << QString::fromLatin1(shown.metaObject()->className());
        if (auto *preview = qobject_cast<QPrintPreviewDialog *>(&shown)) {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(previewPdf);
            // Emitting the signal runs the same drawing code the preview would use, but on a
            // printer that writes to a file the test can read.
            emit preview->paintRequested(&printer);
            return;
        }
        click(&shown, "btnStampa");
    });
    f->click(command.constData());
    const bool preview = command == "cmdAnteprima";
    QCOMPARE(opened, preview ? (QStringList{u"TfrmAnteprimaPagina"_s, u"QPrintPreviewDialog"_s})
                             : QStringList{u"TfrmStampaPagina"_s});
    // The preview must stop short of the print dialog, while printing asks for it exactly once.
    QCOMPARE(m_pdf.asked, preview ? 0 : 1);
    const QStringList sheets = pdfSheets(preview ? previewPdf : m_pdf.file);
    QCOMPARE(sheets.size(), 1);
    for (const QString &text : {u"Quaderno"_s, u"p. 2"_s, u"Autrice Nuova"_s, u"Titolo Cambiato"_s, u"6/4/2025"_s,
                                u"Lecco"_s, u"Testo riscritto"_s, u"Giulia"_s, u"grandine"_s})
        QVERIFY2(sheets.at(0).contains(text), qPrintable(text));
    // These words come from the stored page 2. Any of them on the sheet would mean the dialog had
    // read the archive instead of the fields.
    for (const QString &text : {u"Anna"_s, u"Gita"_s, u"Como"_s, u"Testo salvato"_s, u"Maria"_s, u"pioggia"_s})
        QVERIFY2(!sheets.at(0).contains(text), qPrintable(text));
    QCOMPARE(readFile(path), stored); // printing saves nothing
}

void TestEditorDialogs::listStampaPrintsTitleAndLines_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QString>("title");
    QTest::newRow("search") << QByteArray("cmdTrova") << u"Riepilogo pagine diario"_s;
    QTest::newRow("to complete") << QByteArray("cmdNonPagati") << u"Elenco pagine da completare"_s;
}

// Each list's Stampa prints its own title and the lines it shows, in order.
void TestEditorDialogs::listStampaPrintsTitleAndLines()
{
    QFETCH(QByteArray, command);
    QFETCH(QString, title);
    // The only page here marked Sì, so it is listed by the search but not among the pages to
    // complete. Its bracketed title is what the last check looks for.
    const QByteArray completed = page({"Carlo", "Fatto [tutto]", "02/02/2024", {}, {}, {}, "chiusa", "S\xEC"});
    f->open(numberedPage(1) + completed + pageTwo() + numberedPage(4));
    QStringList shown;
    // The search runs with no filter set, so it lists the whole archive. The lines are collected
    // before printing, to be compared with the sheet afterwards.
    ModalDialog::setStandIn([&](QDialog &window) {
        if (auto *search = window.findChild<QAbstractButton *>(u"btnCerca"_s))
            QTest::mouseClick(search, Qt::LeftButton);
        auto *list = fixtures::find<QAbstractItemView>(&window, "lstRecords");
        for (int row = 0; row < list->model()->rowCount(); ++row)
            shown << list->model()->index(row, 0).data().toString();
        click(&window, "btnStampa");
        QVERIFY(window.isVisible()); // the list stays open after printing
        click(&window, "btnChiudi");
    });
    f->click(command.constData());
    QCOMPARE(m_pdf.asked, 1);
    // Four pages are stored; the completed one drops out of the second list and leaves three.
    QCOMPARE(shown.size(), command == "cmdTrova" ? 4 : 3);

    const QStringList sheets = pdfSheets(m_pdf.file);
    QCOMPARE(sheets.size(), 1);
    QVERIFY2(sheets.at(0).contains(title), qPrintable(sheets.at(0)));
    QVERIFY(sheets.at(0).contains(u"Stampa eseguita in data 05/03/2024"_s));
    // Text read back from a PDF may be spaced or broken differently from the list, so runs of
    // blanks are reduced to one on both sides.
    const QString all = sheets.at(0).simplified();
    qsizetype at = 0;
    for (const QString &line : shown) {
        const qsizetype found = all.indexOf(line.simplified(), at);
        QVERIFY2(found >= 0, qPrintable(line));
        // The next search starts one character past this match, which enforces the order: with a
        // line found at 40, the next must start at 41 or later. Two equal lines must therefore be
        // printed twice.
        at = found + 1;
    }
    QCOMPARE(all.contains(u"Fatto [tutto]"_s), command == "cmdTrova");
}

// The export window's help icon shows the export topic over the export
// window, which stays open beneath it.
void TestEditorDialogs::exportHelpIsOwnedByExportWindow()
{
    f->open(numberedPage(1));
    QWidget *exportWindow = nullptr;
    QWidget *helpParent = nullptr;
    QString helpTitle;
    bool exportOpenUnder = false;
    ModalDialog::setStandIn([&](QDialog &shown) {
        if (qobject_cast<TfrmExpDiario *>(&shown)) {
            exportWindow = &shown;
            click(&shown, "cmdGuida");
            click(&shown, "cmdEsci");
            return;
        }
        QVERIFY(qobject_cast<TfrmGuida *>(&shown));
        helpParent = shown.parentWidget();
        // The title and the state beneath are copied while both windows exist. Afterwards the two
        // pointers are only compared, never followed.
        helpTitle = fixtures::find<QLabel>(&shown, "lblTitolo")->text();
        exportOpenUnder = exportWindow && exportWindow->isVisible();
    });
    f->click("cmdExcel");
    QVERIFY(exportWindow);
    QCOMPARE(helpParent, exportWindow);
    QCOMPARE(helpTitle, HelpTopics::topic(HelpTopic::Esportazione).title);
    // Without this, a help window showing the diaries topic would pass if both topics had the same
    // title.
    QVERIFY(helpTitle != HelpTopics::topic(HelpTopic::Diari).title);
    QVERIFY(exportOpenUnder);
}

// The command names the button to click, with two marks of its own: a trailing "+" has the search
// run first, so that Enter is tried on the results, and a leading "hub:" opens the window from the
// start screen instead of the editor.
void TestEditorDialogs::enterPressesOnlyTheFocusedButton_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QList<QByteArray>>("pages");
    QTest::newRow("search, filters") << QByteArray("cmdTrova") << QList<QByteArray>{pageTwo()};
    QTest::newRow("search, results") << QByteArray("cmdTrova+") << QList<QByteArray>{pageTwo()};
    QTest::newRow("search, empty results") << QByteArray("cmdTrova+") << QList<QByteArray>{};
    QTest::newRow("to complete") << QByteArray("cmdNonPagati") << QList<QByteArray>{pageTwo(), pageTwo()};
    QTest::newRow("to complete, empty") << QByteArray("cmdNonPagati") << QList<QByteArray>{};
    QTest::newRow("export") << QByteArray("cmdExcel") << QList<QByteArray>{pageTwo()};
    QTest::newRow("preview") << QByteArray("cmdAnteprima") << QList<QByteArray>{pageTwo()};
    QTest::newRow("print") << QByteArray("cmdStampa") << QList<QByteArray>{pageTwo()};
    QTest::newRow("help") << QByteArray("cmdGuida") << QList<QByteArray>{pageTwo()};
    QTest::newRow("information, from the hub") << QByteArray("hub:imgInfo") << QList<QByteArray>{};
    QTest::newRow("credits, from the hub") << QByteArray("hub:imgCopyright") << QList<QByteArray>{};
}

// Enter on a list, a grid or an edit presses no button of the window; on a
// focused button it presses that button and no other.
void TestEditorDialogs::enterPressesOnlyTheFocusedButton()
{
    QFETCH(QByteArray, command);
    QFETCH(QList<QByteArray>, pages);
    QByteArray archive;
    for (const QByteArray &p : pages)
        archive += p;
    f->open(archive);
    // These two windows open only once the reserved text is on view.
    if (command == "cmdAnteprima" || command == "cmdStampa")
        reveal();
    // "cmdTrova+" becomes "cmdTrova" once the mark is noted, which leaves a real button name to
    // click.
    const bool results = command.endsWith('+');
    if (results)
        command.chop(1);

    QStringList pressedByOthers;
    QStringList buttonsPressed;
    QString focusedPressed;
    int windows = 0;
    ModalDialog::setStandIn([&](QDialog &window) {
        // Only the first window is examined. Any further one returns at once but raises the count,
        // and the final check for exactly one window then fails.
        if (++windows > 1) // nothing that Enter might open stays open
            return;
        if (results)
            click(&window, "btnCerca");
        // A widget gets the keyboard focus only in the active window, so without this the loop
        // below would skip everything and prove nothing.
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        QList<QAbstractButton *> buttons;
        for (QAbstractButton *button : window.findChildren<QAbstractButton *>()) {
            if (button->isVisible())
                buttons << button;
        }
        // spies[i] watches buttons[i], so the two lists must keep the same order. Both are built
        // after btnCerca was clicked, so the buttons shown with the results are included.
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        for (QAbstractButton *button : buttons)
            spies.push_back(std::make_unique<QSignalSpy>(button, &QAbstractButton::clicked));
        // Returns the buttons clicked since the last call and clears the spies, so that each key
        // press is judged by itself.
        const auto pressedNow = [&] {
            QStringList names;
            for (size_t i = 0; i < spies.size(); ++i) {
                if (!spies[i]->isEmpty())
                    names << buttons[int(i)]->objectName();
                spies[i]->clear();
            }
            return names;
        };
        for (QWidget *widget : window.findChildren<QWidget *>()) {
            if (qobject_cast<QAbstractButton *>(widget) || !widget->isVisible() || !widget->isEnabled() ||
                widget->focusPolicy() == Qt::NoFocus || widget->focusProxy())
                continue;
            widget->setFocus();
            // A widget that doesn't take the focus is passed over, since a user couldn't press
            // Enter on it either.
            if (QApplication::focusWidget() != widget)
                continue;
            for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
                QTest::keyClick(widget, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
                const QStringList pressed = pressedNow();
                if (!pressed.isEmpty())
                    pressedByOthers << widget->objectName() + u" -> "_s + pressed.join(u',');
                // Enter can also close a dialog without any button being clicked, which the spies
                // wouldn't see.
                if (!window.isVisible())
                    pressedByOthers << widget->objectName() + u" closed the window"_s;
            }
            messages(); // an edit's own Enter (the list filter's) may speak
        }
        // Each push button takes its own Enter; pressing Chiudi or Annulla
        // last ends the window.
        for (auto *button : window.findChildren<QPushButton *>()) {
            if (!button->isVisible() || !button->isEnabled())
                continue;
            const QString name = button->objectName();
            const bool closes = name == u"btnChiudi" || name == u"btnAnnulla";
            if (closes)
                continue;
            // In a dialog, Qt lets Enter press the focused QPushButton when it is autoDefault. The
            // property is checked instead of pressing, because a press could open another window
            // or print.
            QVERIFY2(button->autoDefault(), qPrintable(name));
        }
        // The first of the two that is visible is pressed and the loop stops there; a window with
        // neither leaves focusedPressed empty and is closed below.
        for (const QString &name : {u"btnAnnulla"_s, u"btnChiudi"_s}) {
            auto *close = window.findChild<QPushButton *>(name);
            if (!close || !close->isVisible())
                continue;
            close->setFocus();
            QTest::keyClick(close, Qt::Key_Return);
            focusedPressed = name;
            buttonsPressed = pressedNow();
            break;
        }
        window.close();
    });
    if (command.startsWith("hub:")) {
        Screens::show(Screens::avvio());
        QVERIFY(QTest::qWaitForWindowExposed(Screens::avvio()));
        // mid(4) drops "hub:", so "hub:imgInfo" clicks imgInfo.
        click(Screens::avvio(), command.mid(4).constData());
    } else {
        f->click(command.constData());
    }
    QVERIFY(windows >= 1);
    QVERIFY2(pressedByOthers.isEmpty(), qPrintable(pressedByOthers.join(u"; "_s)));
    if (!focusedPressed.isEmpty())
        QCOMPARE(buttonsPressed, QStringList{focusedPressed});
    QCOMPARE(windows, 1);
    QCOMPARE(m_pdf.asked, 0);
    messages();
}

void TestEditorDialogs::editorStatusHintsUnderTheMouse_data()
{
    QTest::addColumn<bool>("reservedTextOnView");
    QTest::newRow("reserved text hidden") << false;
    QTest::newRow("reserved text on view") << true;
}

// The editor's hints through the window system, as a mouse moves: over each
// backdrop the hint goes, over an edit or a caption it stays.
void TestEditorDialogs::editorStatusHintsUnderTheMouse()
{
    QFETCH(bool, reservedTextOnView);
    f->open(pageTwo());
    f->click("cmdPrimo");
    if (reservedTextOnView)
        reveal();
    TfrmDiario *editor = f->editor();
    // The whole screen within reach of the pointer, however small the
    // test's desktop.
    editor->setWindowState(Qt::WindowNoState);
    // The 40 extra pixels leave a strip of bare form around the panel, and the wait below lasts
    // until the panel has moved off the left edge. The point (2, 2) used later lies in that strip.
    editor->resize(f->find("panContainer")->size() + QSize(40, 40));
    QVERIFY(QTest::qWaitForWindowExposed(editor));
    QTRY_VERIFY(f->find("panContainer")->geometry().left() > 0);
    auto *panInfo = f->find<QLabel>("panInfo");
    QWindow *window = editor->windowHandle();
    // Events sent to the window handle use the window's coordinates, so a widget's point is mapped
    // to the editor first.
    const auto at = [editor](const QWidget *w, QPoint p) { return w->mapTo(editor, p); };
    // A point of the widget where nothing lies over it.
    const auto bare = [editor](const QWidget *w) -> std::optional<QPoint> {
        // Tries every third pixel, starting at 1, and accepts a point only if childAt() names the
        // widget itself. A backdrop that is covered completely gives no point and is skipped by
        // the caller.
        for (int y = 1; y < w->height(); y += 3) {
            for (int x = 1; x < w->width(); x += 3) {
                const QPoint p = w->mapTo(editor, QPoint(x, y));
                if (editor->childAt(p) == w)
                    return p;
            }
        }
        return std::nullopt;
    };
    QWidget *salva = f->find("cmdSalva");
    const char *backdrops[] = {"panContainer", "bkgTile01",     "bkgTile04",   "bkgArea",      "bkgTitolo",
                               "lblNome",      "bkgCampi",      "bkgTesto01",  "bkgNote",      "bkgStato",
                               "panTesto",     "bkgTesto",      "bkgNascondi", "panPassword",  "bkgPassword",
                               "icoLogo",      "icoIstruzioni", "shpTitolo",   "icoCompletato"};
    int checked = 0;
    for (const char *name : backdrops) {
        QWidget *backdrop = f->find(name);
        if (!backdrop->isVisible())
            continue;
        const std::optional<QPoint> point = bare(backdrop);
        if (!point)
            continue;
        // Each round starts over cmdSalva, so there is a hint on show that the backdrop has to
        // clear.
        QTest::mouseMove(window, at(salva, salva->rect().center()));
        QCOMPARE(panInfo->text(), salva->statusTip());
        QTest::mouseMove(window, *point);
        QVERIFY2(panInfo->text().isEmpty(), name);
        ++checked;
    }
    // Hidden or covered backdrops are skipped, such as those of the panel not on view, so at least
    // 12 of the 19 must really have been tried.
    QVERIFY(checked >= 12);
    QTest::mouseMove(window, at(salva, salva->rect().center()));
    QTest::mouseMove(window, QPoint(2, 2)); // the form itself
    QVERIFY(panInfo->text().isEmpty());

    // Of the password entry and the reserved text only one is on view, so the last name depends on
    // the row.
    const char *quiet[] = {"txtAutore", "txtNote", "lblPosizione", reservedTextOnView ? "txtTesto" : "txtPassword"};
    for (const char *name : quiet) {
        QWidget *w = f->find(name);
        QTest::mouseMove(window, at(salva, salva->rect().center()));
        QTest::mouseMove(window, at(w, w->rect().center()));
        QVERIFY2(panInfo->text() == salva->statusTip(), name);
    }
}

OMBRIVO_GUI_TEST_MAIN(TestEditorDialogs)
#include "tst_editordialogs.moc"
