/*
 * Drives the page search dialog with simulated keys and clicks over a small archive written to a
 * scratch folder, and checks what it shows, recalls and emits. Nearly every test begins with
 * open(), which writes the pages and shows the dialog, and goes on with search(), which types
 * filters and presses Cerca to pass from the filter panel to the results panel. Rows are compared
 * with lineOf() of the raw records, and message boxes with messages(). init() and cleanup() give
 * each test and data row its own m_seams, m_path and m_dialog.
 */
#include "ListsGui.h"
#include "support/LockedFolder.h"

#include "lists/TrovaPagina.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>

#include <unistd.h>

using namespace fixtures;
using namespace Qt::StringLiterals;
using namespace listsgui;

namespace {

// Compared character by character with the box shown, so the \n\r\n\r sequence has to stay in this
// order.
const QString AccessMessage = QStringLiteral(
    "Attenzione: il sistema non permette di accedere all'archivio.\n\r\n\rAccertarsi di possedere i privilegi di "
    "scrittura nella cartella di installazione del programma.");

// Listed in the order in which Enter visits them. The same index picks the matching frame in
// Frames, and eachFilterMatchesItsOwnField() also uses it as a page index, so the two arrays must
// be reordered together.
const char *const Filters[] = {"txtAutore", "txtTitolo", "txtData", "txtLuogo", "txtDestinatario", "txtNote"};
const char *const Frames[] = {"effAutore", "effTitolo", "effData", "effLuogo", "effDestinatario", "effNote"};

} // namespace

// Lets a Press travel through addColumn() and QFETCH. The macro has to stand at global scope,
// ahead of the first use of the type in a data table.
Q_DECLARE_METATYPE(fixtures::Press)

class TestTrovaPagina : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void opensOnTheFilters();
    void enterMovesRoundTheFiltersWithTheirFrames();
    void searchListsMatchingPages();
    void eachFilterMatchesItsOwnField_data();
    void eachFilterMatchesItsOwnField();
    void everyPageWithNoFilter();
    void emptyArchive();
    void waitLabelOnPress_data();
    void waitLabelOnPress();
    void unreadableArchive();
    void readOnlyArchive();
    void listRowsLook();
    void listFilterSteps();
    void listFilterOnEmptyList();
    void enterInListFilterMovesToTrova();
    void recallBringsBackTheLaterOfEqualPages();
    void recallThroughTheModalOpening();
    void recallOnlyWhenAsked();
    void recallOfALineNoLongerInTheArchive();
    void recallWithoutSelection();
    void recallOfUnreadableArchive();
    void stampaHandsOverTheLines();
    void closingEmptiesTheList();
    void keyboardOnly();
    void escapeIsTheCloseButtonOnView_data();
    void escapeIsTheCloseButtonOnView();

private:
    // Declared before m_dialog, so that even without cleanup() the dialog is destroyed before the
    // folder it works in.
    std::unique_ptr<GuiSeams> m_seams;
    std::unique_ptr<TfrmTrovaPagina> m_dialog;
    QString m_path;

    // The returned pointer is borrowed: m_dialog owns the dialog until cleanup() or the next
    // open().
    TfrmTrovaPagina *open(const QList<QByteArray> &pages);
    void search(const QList<std::pair<const char *, QString>> &typed);
    QLineEdit *edit(const char *name) { return find<QLineEdit>(m_dialog.get(), name); }
    QWidget *widget(const char *name) { return find<QWidget>(m_dialog.get(), name); }
};

void TestTrovaPagina::init()
{
    // The seams come first because the archive path lies in their folder.
    m_seams = std::make_unique<GuiSeams>();
    m_path = m_seams->folder.file(QStringLiteral("Viaggi.dia"));
}

void TestTrovaPagina::cleanup()
{
    // The dialog goes before the seams, since its archive is in the folder they own.
    m_dialog.reset();
    m_seams.reset();
}

// Writes the archive before building the dialog, and switches recalling on, which
// recallOnlyWhenAsked() switches off again.
TfrmTrovaPagina *TestTrovaPagina::open(const QList<QByteArray> &pages)
{
    writeFile(m_path, archiveOf(pages));
    m_dialog = std::make_unique<TfrmTrovaPagina>(m_path);
    m_dialog->setRecallsPages(true);
    m_dialog->show();
    m_dialog->activateWindow();
    // QVERIFY returns without a value when it fails, which a function returning a pointer cannot
    // do, hence the lambda. A failure is recorded, but open() still goes on and returns the
    // dialog.
    [&] { QVERIFY(QTest::qWaitForWindowActive(m_dialog.get())); }();
    return m_dialog.get();
}

void TestTrovaPagina::search(const QList<std::pair<const char *, QString>> &typed)
{
    // Filters that are not named stay as they are, so an empty list simply presses Cerca with no
    // filter set.
    for (const auto &[name, text] : typed)
        type(edit(name), text);
    click(m_dialog.get(), "btnCerca");
}

void TestTrovaPagina::opensOnTheFilters()
{
    TfrmTrovaPagina *d = open(searchPages());
    QCOMPARE(d->windowTitle(), QStringLiteral(" Trova pagine in diario"));
    QCOMPARE(d->size(), QSize(862, 560));
    // Equal minimum and maximum sizes mean that the window cannot be resized.
    QCOMPARE(d->minimumSize(), d->maximumSize());
    QVERIFY(widget("panAvvio")->isVisible());
    QVERIFY(!widget("panContainer")->isVisible());
    QVERIFY(edit("txtAutore")->hasFocus());
    QVERIFY(!widget("lblAttendere")->isVisible());
    for (const char *name : Filters) {
        QCOMPARE(edit(name)->text(), QString());
        QCOMPARE(edit(name)->size(), QSize(364, 22));
    }
    // The count label starts without a full stop, while after a search the text ends with one:
    // emptyArchive() expects it for the same zero.
    const std::pair<const char *, const char *> texts[] = {
        {"lblCampo01", "Autore:"},
        {"lblCampo03", "Titolo pagina:"},
        {"lblCampo02", "Data:"},
        {"lblCampo09", "Luogo:"},
        {"lblCampo04", "Destinatario:"},
        {"lblCampo10", "Note:"},
        {"lblAttendere", "Ricerca schede in corso. Attendere..."},
        {"lblRigo03", "Fare doppio clic sulla voce in elenco per richiamare la scheda"},
        {"lblTrovate", "Il presente riepilogo contiene 0 schede"},
    };
    for (const auto &[name, text] : texts)
        QCOMPARE(find<QLabel>(d, name)->text(), QString::fromUtf8(text));
    const std::pair<const char *, const char *> buttons[] = {
        {"btnAnnulla", "Chiudi"}, {"btnCerca", "Cerca"},   {"btnTrova", "Trova"},
        {"btnChiudi", "Chiudi"},  {"btnStampa", "Stampa"},
    };
    for (const auto &[name, text] : buttons)
        QCOMPARE(find<QPushButton>(d, name)->text(), QString::fromLatin1(text));
    // Each picture keeps its file path in the "source" property. A missing property gives an empty
    // path, which does not exist either, so both faults are reported under the picture's name.
    for (const char *picture : {"imgSpiega", "icoTrova02", "imgLogo", "icoIstruzioni01", "imgLente"}) {
        const QString source = find<QWidget>(d, picture)->property("source").toString();
        QVERIFY2(QFile::exists(source), picture);
    }
}

void TestTrovaPagina::enterMovesRoundTheFiltersWithTheirFrames()
{
    open(searchPages());
    // Seven rounds over six filters: at i = 6 the index is 6 % 6 = 0, which shows that Enter on
    // the last filter comes back to the first.
    for (int i = 0; i < 7; ++i) {
        const int at = i % 6;
        QVERIFY2(edit(Filters[at])->hasFocus(), Filters[at]);
        // Exactly one frame is visible at a time, the one of the focused filter.
        for (int f = 0; f < 6; ++f)
            QCOMPARE(widget(Frames[f])->isVisible(), f == at);
        // The frame stands out four pixels on each side, so a 364 by 22 edit has a frame of 372 by
        // 30.
        QCOMPARE(widget(Frames[at])->geometry(), edit(Filters[at])->geometry().adjusted(-4, -4, 4, 4));
        type(edit(Filters[at]), QStringLiteral("x"));
        QTest::keyClick(edit(Filters[at]), Qt::Key_Return);
    }
    // Enter never searched.
    QVERIFY(widget("panAvvio")->isVisible());
    QCOMPARE(messages(), QList<Message>());
}

void TestTrovaPagina::searchListsMatchingPages()
{
    const QList<QByteArray> pages = searchPages();
    TfrmTrovaPagina *d = open(pages);
    // Two filters are filled at once and a single page is left. The results then open with the
    // focus in an empty list filter, ready for typing.
    search({{"txtAutore", QStringLiteral("UFFICIO")}, {"txtNote", QStringLiteral("pioggia")}});
    QCOMPARE(rows(d), QStringList{lineOf(pages[0])});
    QCOMPARE(find<QLabel>(d, "lblTrovate")->text(), QStringLiteral("Il presente riepilogo contiene 1 schede."));
    QVERIFY(!widget("panAvvio")->isVisible());
    QVERIFY(widget("panContainer")->isVisible());
    QVERIFY(edit("txtTrova")->hasFocus());
    QCOMPARE(edit("txtTrova")->text(), QString());
    QCOMPARE(messages(), QList<Message>());
}

void TestTrovaPagina::eachFilterMatchesItsOwnField_data()
{
    QTest::addColumn<int>("filter");
    // The row carries the index and not the name, because the test needs it for both the filter
    // and the expected page.
    for (int f = 0; f < 6; ++f)
        QTest::newRow(Filters[f]) << f;
}

// Page k holds the key in field k alone (author, title, date, place,
// addressee, note), the last page in its reserved text: typed into one
// filter, the key finds the page that holds it in that filter's field.
void TestTrovaPagina::eachFilterMatchesItsOwnField()
{
    QFETCH(int, filter);
    QList<QByteArray> pages;
    // Pages 0 to 5 stand for the six filters in the order of Filters. Page 6 is the one that no
    // filter may find.
    for (int k = 0; k < 7; ++k) {
        const QByteArray n = QByteArray::number(k + 1);
        // Each field gets its own letter plus the page number, so that nothing but the key can
        // match.
        QByteArray fields[7] = {"a" + n, "t" + n, "d" + n, "l" + n, "s" + n, "x" + n, "n" + n};
        // The order of the page's fields: author, title, date, place,
        // reserved text, addressee, note.
        const int slot[] = {0, 1, 2, 3, 5, 6, 4};
        // For k = 4 the slot is 5, so the fifth page holds "Chiave5" as its addressee. For k = 6
        // the slot is 4, the reserved text: a filter that looked there would add a second row.
        fields[slot[k]] = "Chiave" + n;
        pages << page({fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6], "No"});
    }
    TfrmTrovaPagina *d = open(pages);
    // The key is typed in capitals and without its number, so a match has to ignore case and
    // accept a part of the field: "CHIAVE" finds "Chiave3".
    search({{Filters[filter], QStringLiteral("CHIAVE")}});
    QCOMPARE(rows(d), QStringList{lineOf(pages[filter])});
    QCOMPARE(find<QLabel>(d, "lblTrovate")->text(), QStringLiteral("Il presente riepilogo contiene 1 schede."));
}

void TestTrovaPagina::everyPageWithNoFilter()
{
    const QList<QByteArray> pages = searchPages();
    TfrmTrovaPagina *d = open(pages);
    // Blanks alone fill no filter.
    search({{"txtTitolo", QStringLiteral("  ")}});
    // The lists are compared in order, so the rows must follow the archive as well as hold every
    // page.
    QStringList all;
    for (const QByteArray &p : pages)
        all << lineOf(p);
    QCOMPARE(rows(d), all);
    QCOMPARE(find<QLabel>(d, "lblTrovate")->text(), QStringLiteral("Il presente riepilogo contiene 5 schede."));
}

// An archive without pages is a valid one: the results panel opens on an empty list instead of
// leaving the filters on view.
void TestTrovaPagina::emptyArchive()
{
    TfrmTrovaPagina *d = open({});
    search({});
    QCOMPARE(rows(d), QStringList());
    QCOMPARE(find<QLabel>(d, "lblTrovate")->text(), QStringLiteral("Il presente riepilogo contiene 0 schede."));
    QVERIFY(widget("panContainer")->isVisible());
}

void TestTrovaPagina::waitLabelOnPress_data()
{
    QTest::addColumn<Press>("how");
    QTest::newRow("mouse") << Press::Click;
    QTest::newRow("Space") << Press::Space;
    QTest::newRow("Enter") << Press::Enter;
}

// However Cerca is pressed, the wait label is up before the search runs:
// the mouse button or Space pressed and not yet released, or the Enter
// that presses and runs at once (seen on an archive that cannot be read,
// where the filters stay on view).
void TestTrovaPagina::waitLabelOnPress()
{
    QFETCH(Press, how);
    open(searchPages());
    auto *cerca = find<QAbstractButton>(m_dialog.get(), "btnCerca");
    // The key events need the button focused. Setting the focus must not show the wait label by
    // itself, as the next check confirms.
    cerca->setFocus(Qt::TabFocusReason);
    QVERIFY(!widget("lblAttendere")->isVisible());
    switch (how) {
    case Press::Click:
        QTest::mousePress(cerca, Qt::LeftButton);
        break;
    case Press::Space:
        QTest::keyPress(cerca, Qt::Key_Space);
        break;
    default:
        // Enter leaves no moment between press and search in which to look at the label. Making
        // the search fail keeps the filter panel, and the label with it, on view afterwards.
        QVERIFY(QFile::remove(m_path));
        QVERIFY(QDir().mkpath(m_path)); // a folder in place of the archive
        QTest::keyPress(cerca, Qt::Key_Return);
        QCOMPARE(messages(), QList<Message>{plainBox(AccessMessage)});
        QVERIFY(widget("lblAttendere")->isVisible());
        // Leaves before the common checks below, which expect a search that succeeds once the
        // button is released.
        return;
    }
    QVERIFY(widget("lblAttendere")->isVisible());
    QVERIFY(widget("panAvvio")->isVisible()); // the search waits for the release
    // The release is what completes the click and runs the search, which then changes the panel.
    if (how == Press::Click)
        QTest::mouseRelease(cerca, Qt::LeftButton);
    else
        QTest::keyRelease(cerca, Qt::Key_Space);
    QVERIFY(widget("panContainer")->isVisible());
}

void TestTrovaPagina::unreadableArchive()
{
    open(searchPages());
    // A folder at the archive's path cannot be opened for writing even by root, so the failure
    // does not depend on the user who runs the tests.
    QVERIFY(QFile::remove(m_path));
    QVERIFY(QDir().mkpath(m_path)); // a folder in place of the archive
    search({{"txtAutore", QStringLiteral("ufficio")}});
    QCOMPARE(messages(), QList<Message>{plainBox(AccessMessage)});
    QVERIFY(widget("panAvvio")->isVisible());
    QVERIFY(!widget("panContainer")->isVisible());
    QVERIFY(widget("lblAttendere")->isVisible()); // the mouse-down showed it
    // The typed filter survives the failure, so the search can be repeated without typing it
    // again.
    QCOMPARE(edit("txtAutore")->text(), QStringLiteral("ufficio"));
}

// The archive is opened for writing, also to read it: a read-only one is
// refused as the message says.
void TestTrovaPagina::readOnlyArchive()
{
    TfrmTrovaPagina *d = open(searchPages());
    const QByteArray before = readFile(m_path);
    {
        // The lock covers the search alone: the block ends it before the archive is read back and
        // before the folder is removed.
        LockedFolder locked(m_path); // root too cannot write a locked file
        if (!locked.available())
            QSKIP("this file system cannot lock the archive");
        search({});
    }
    QCOMPARE(messages(), QList<Message>{plainBox(AccessMessage)});
    QVERIFY(widget("panAvvio")->isVisible());
    QVERIFY(!widget("panContainer")->isVisible());
    QCOMPARE(rows(d), QStringList());
    // A refused opening must leave the archive byte for byte as it was.
    QCOMPARE(readFile(m_path), before);
}

void TestTrovaPagina::listRowsLook()
{
    QList<QByteArray> pages;
    // Enough lines to make the list scroll and to show that the size and look hold for a long
    // result.
    for (int n = 1; n <= 300; ++n)
        pages << numberedPage(n);
    TfrmTrovaPagina *d = open(pages);
    search({});
    QListView *list = listOf(d);
    QCOMPARE(list->model()->rowCount(), 300);
    // With uniform sizes the view measures one item and uses it for all, so the hint of row 0
    // checked next speaks for the other 299.
    QVERIFY(list->uniformItemSizes());
    QCOMPARE(list->sizeHintForIndex(list->model()->index(0, 0)).width(), 1600);
    QCOMPARE(list->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(list->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // Rows 1600 wide in a window of 862 leave something to scroll sideways.
    QVERIFY(list->horizontalScrollBar()->maximum() > 0);
    const QModelIndex first = list->model()->index(0, 0);
    // Font and colour are read from the model's roles, not from the widget, so they must be
    // supplied there.
    QCOMPARE(first.data(Qt::FontRole).value<QFont>().family(), QStringLiteral("Courier New"));
    QCOMPARE(first.data(Qt::FontRole).value<QFont>().pixelSize(), 12);
    // Opaque black: the alpha byte comes first.
    QCOMPARE(first.data(Qt::ForegroundRole).value<QColor>().rgba(), 0xFF000000u);
}

void TestTrovaPagina::listFilterSteps()
{
    const QList<QByteArray> pages = searchPages();
    TfrmTrovaPagina *d = open(pages);
    search({});
    // -1 stands for no selection, from which the first press reaches row 0.
    QCOMPARE(selectedRow(d), -1);

    // Every line holds "  Note: ": each press moves one line, round the end.
    type(edit("txtTrova"), QStringLiteral("NOTE"));
    QList<int> walked;
    // Seven presses on five lines go past the end, so the last two land on rows 0 and 1 again.
    for (int press = 0; press < 7; ++press) {
        click(d, "btnTrova");
        walked << selectedRow(d);
    }
    QCOMPARE(walked, (QList<int>{0, 1, 2, 3, 4, 0, 1}));

    // A new text starts again from the top.
    edit("txtTrova")->clear();
    type(edit("txtTrova"), QStringLiteral("ufficio"));
    click(d, "btnTrova");
    // The walk above ended on row 1, and the next line with this text after it is row 3. Landing
    // on row 0 therefore proves that the search restarted.
    QCOMPARE(selectedRow(d), 0);
    // Page 2's addressee holds it, but the addressee is not in the line.
    click(d, "btnTrova");
    QCOMPARE(selectedRow(d), 3);

    // Found nowhere: the selection stays.
    edit("txtTrova")->clear();
    type(edit("txtTrova"), QStringLiteral("grandine"));
    click(d, "btnTrova");
    // A text that no line holds is passed over silently. The message belongs to the empty list, as
    // listFilterOnEmptyList() checks.
    QCOMPARE(selectedRow(d), 3);
    QCOMPARE(messages(), QList<Message>());
}

void TestTrovaPagina::listFilterOnEmptyList()
{
    TfrmTrovaPagina *d = open(searchPages());
    // No page has this note, so the search itself succeeds and leaves an empty list for Trova to
    // complain about.
    search({{"txtNote", QStringLiteral("grandine")}});
    QCOMPARE(rows(d), QStringList());
    click(d, "btnTrova");
    QCOMPARE(messages(), QList<Message>{plainBox(EmptyListMessage)});
}

// Enter in the filter edit only reaches Trova; Enter on Trova presses it.
// Enter in the list presses nothing while no line is selected, and recalls
// the selected line as a double click does.
void TestTrovaPagina::enterInListFilterMovesToTrova()
{
    TfrmTrovaPagina *d = open(searchPages());
    // QDialog hands an Enter that nobody takes to its default button. The spy would catch such a
    // stray press if it reached Stampa.
    QSignalSpy printed(d, &TfrmTrovaPagina::stampaRequested);
    search({});
    listOf(d)->setFocus();
    // Return and the keypad's Enter are different key codes in Qt, so both are tried.
    QTest::keyClick(listOf(d), Qt::Key_Return);
    QTest::keyClick(listOf(d), Qt::Key_Enter, Qt::KeypadModifier);
    QVERIFY(d->isVisible());
    QCOMPARE(selectedRow(d), -1);

    type(edit("txtTrova"), QStringLiteral("zeno"));
    QTest::keyClick(edit("txtTrova"), Qt::Key_Return);
    QVERIFY(widget("btnTrova")->hasFocus());
    QCOMPARE(selectedRow(d), -1); // not pressed
    QTest::keyClick(widget("btnTrova"), Qt::Key_Return);
    QCOMPARE(selectedRow(d), 4);
    QVERIFY(d->isVisible());
    QCOMPARE(printed.count(), 0);
    QCOMPARE(messages(), QList<Message>());

    listOf(d)->setFocus();
    QTest::keyClick(listOf(d), Qt::Key_Enter, Qt::KeypadModifier);
    QVERIFY(!d->isVisible());
    QCOMPARE(d->result(), int(QDialog::Accepted));
    // Page numbers count from 1 while rows count from 0: row 4 is page 5.
    QCOMPARE(numbersOf(d->RecalledPages()), QList<int>{5});
    // The recalled record is compared whole, so fields that the line does not show must come back
    // too.
    QCOMPARE(d->RecalledPages().first().second.bytes, recordOf(searchPages()[4]).bytes);
    QCOMPARE(printed.count(), 0);
    QCOMPARE(messages(), QList<Message>());
}

void TestTrovaPagina::recallBringsBackTheLaterOfEqualPages()
{
    // The two pages agree in author, title, date and note, and differ in place, reserved text and
    // the last field, which tells them apart after the recall.
    const QByteArray first = page({"Anna", "Gita", "01/01/2024", "Como", "primo", {}, "n", "No"});
    const QByteArray second = page({"Anna", "Gita", "01/01/2024", "Lecco", "secondo", {}, "n", "S\xEC"});
    TfrmTrovaPagina *d = open({numberedPage(1), first, numberedPage(3), second});
    search({{"txtAutore", QStringLiteral("anna")}});
    QCOMPARE(rows(d), (QStringList{lineOf(first), lineOf(second)}));
    clickRow(d, 0);
    doubleClickRow(d, 0);
    QVERIFY(!d->isVisible());
    QCOMPARE(d->result(), int(QDialog::Accepted));
    QVERIFY(!d->RecalledPages().isEmpty());
    // Row 0 was chosen, yet the last entry is page 4: the pages stand in the archive as 1, first,
    // 3, second. The place "Lecco" confirms that it is the second one.
    QCOMPARE(d->RecalledPages().last().first, 4);
    QCOMPARE(FieldText(d->RecalledPages().last().second, Field::Luogo), QStringLiteral("Lecco"));
    QCOMPARE(messages(), QList<Message>());
}

// The editor's way: the dialog lives on its stack and is read after open().
void TestTrovaPagina::recallThroughTheModalOpening()
{
    const QList<QByteArray> pages = searchPages();
    writeFile(m_path, archiveOf(pages));
    TfrmTrovaPagina dialog(m_path);
    dialog.setRecallsPages(true);
    // Installed before open(), because it runs while the dialog is opened modally and plays the
    // user there. The lambda looks inside the dialog it is given, since edit() and search() work
    // on m_dialog, which is null in this test.
    ModalDialog::setStandIn([&](QDialog &shown) {
        QCOMPARE(&shown, &dialog);
        type(find<QLineEdit>(&shown, "txtLuogo"), QStringLiteral("lecco"));
        click(&shown, "btnCerca");
        clickRow(&shown, 0);
        doubleClickRow(&shown, 0);
    });
    QCOMPARE(ModalDialog::open(dialog), int(QDialog::Accepted));
    // The recalled pages must outlive the closing of the dialog, as they are read only after
    // open() has returned.
    QCOMPARE(numbersOf(dialog.RecalledPages()), QList<int>{4});
    QCOMPARE(dialog.RecalledPages().first().second.bytes, recordOf(pages[3]).bytes);
}

void TestTrovaPagina::recallOnlyWhenAsked()
{
    TfrmTrovaPagina *d = open(searchPages());
    // Undoes what open() switched on. The double click must still close the dialog, but bring no
    // page back.
    d->setRecallsPages(false);
    search({});
    clickRow(d, 2);
    doubleClickRow(d, 2);
    QVERIFY(!d->isVisible());
    QVERIFY(d->RecalledPages().isEmpty());
}

void TestTrovaPagina::recallOfALineNoLongerInTheArchive()
{
    QList<QByteArray> pages = searchPages();
    TfrmTrovaPagina *d = open(pages);
    search({});
    // The archive changes while the list is on view: row 2 still shows the line found by the
    // search, but page 3 on disk no longer gives that line. The recall reads the archive again,
    // finds nothing and closes without a message.
    pages[2] = page({"Anna", "PERCH\xC8 no", "01/03/2015", {}, {}, {}, "vento forte", "No"});
    writeFile(m_path, archiveOf(pages));
    clickRow(d, 2);
    doubleClickRow(d, 2);
    QVERIFY(!d->isVisible());
    QVERIFY(d->RecalledPages().isEmpty());
    QCOMPARE(messages(), QList<Message>());
}

void TestTrovaPagina::recallWithoutSelection()
{
    TfrmTrovaPagina *d = open(searchPages());
    search({{"txtAutore", QStringLiteral("zeno")}});
    // A double click on the empty area closes the dialog even with no line selected, whereas Enter
    // in the list does nothing in that case.
    doubleClickBelowLines(d);
    QVERIFY(!d->isVisible());
    QVERIFY(d->RecalledPages().isEmpty());
    QCOMPARE(messages(), QList<Message>());
}

void TestTrovaPagina::recallOfUnreadableArchive()
{
    TfrmTrovaPagina *d = open(searchPages());
    search({});
    // Unlike a search, a recall that cannot read the archive shows no message: the dialog closes
    // and brings back no page.
    QVERIFY(QFile::remove(m_path));
    QVERIFY(QDir().mkpath(m_path));
    clickRow(d, 0);
    doubleClickRow(d, 0);
    QVERIFY(!d->isVisible());
    QVERIFY(d->RecalledPages().isEmpty());
    QCOMPARE(messages(), QList<Message>());
}

void TestTrovaPagina::stampaHandsOverTheLines()
{
    const QList<QByteArray> pages = searchPages();
    TfrmTrovaPagina *d = open(pages);
    QSignalSpy printed(d, &TfrmTrovaPagina::stampaRequested);
    search({{"txtData", QStringLiteral("/03/")}});
    // One line is selected first, to show that the selection does not narrow what is printed: both
    // lines found are handed over.
    clickRow(d, 1);
    click(d, "btnStampa");
    QCOMPARE(printed.count(), 1);
    QCOMPARE(printed.first().at(0).toString(), QStringLiteral("Riepilogo pagine diario"));
    QCOMPARE(printed.first().at(1).toStringList(), (QStringList{lineOf(pages[0]), lineOf(pages[2])}));
    // Asking for the print does not close the dialog, so the results stay available.
    QVERIFY(d->isVisible());
}

void TestTrovaPagina::closingEmptiesTheList()
{
    TfrmTrovaPagina *d = open(searchPages());
    search({});
    // Checked before closing, or the empty list afterwards would prove nothing.
    QCOMPARE(d->Lines().size(), 5);
    click(d, "btnChiudi");
    QVERIFY(!d->isVisible());
    QCOMPARE(d->result(), int(QDialog::Rejected));
    QCOMPARE(d->Lines(), QStringList());
    QVERIFY(d->RecalledPages().isEmpty());
}

// Filters and search without the mouse: the filters and their two buttons,
// then on the results the list filter, the list and the two buttons.
void TestTrovaPagina::keyboardOnly()
{
    TfrmTrovaPagina *d = open(searchPages());
    // The cycle holds only the controls of the filter panel, because Tab skips the hidden ones of
    // the results.
    QCOMPARE(tabCycle(edit("txtAutore")),
             (QStringList{u"txtAutore"_s, u"txtTitolo"_s, u"txtData"_s, u"txtLuogo"_s, u"txtDestinatario"_s,
                          u"txtNote"_s, u"btnCerca"_s, u"btnAnnulla"_s}));
    type(edit("txtTitolo"), QStringLiteral("gita al lago"));
    press(find<QAbstractButton>(d, "btnCerca"), Press::Enter);
    QVERIFY(widget("panContainer")->isVisible());
    QCOMPARE(rows(d), QStringList{lineOf(searchPages().first())});
    // The search moved the focus by itself, so the keyboard can go on from the list filter.
    QCOMPARE(d->focusWidget(), edit("txtTrova"));
    QCOMPARE(tabCycle(edit("txtTrova")),
             (QStringList{u"txtTrova"_s, u"btnTrova"_s, u"lstRecords"_s, u"btnStampa"_s, u"btnChiudi"_s}));
    QCOMPARE(messages(), QList<Message>());
}

void TestTrovaPagina::escapeIsTheCloseButtonOnView_data()
{
    QTest::addColumn<bool>("results");
    QTest::newRow("filters") << false;
    QTest::newRow("results") << true;
}

void TestTrovaPagina::escapeIsTheCloseButtonOnView()
{
    QFETCH(bool, results);
    TfrmTrovaPagina *d = open(searchPages());
    if (results)
        search({});
    // Each panel has its own close button and both carry Escape. Qt ignores the shortcut of a
    // hidden button, so the two do not clash.
    auto *close = find<QAbstractButton>(d, results ? "btnChiudi" : "btnAnnulla");
    // QDialog also rejects on Escape by itself, with the same result code. Counting the clicks
    // shows that the button did the closing.
    QSignalSpy clicked(close, &QAbstractButton::clicked);
    QCOMPARE(close->shortcut(), QKeySequence(Qt::Key_Escape));
    shortcut(d, Qt::Key_Escape);
    QCOMPARE(clicked.count(), 1);
    QVERIFY(!d->isVisible());
    QCOMPARE(d->result(), int(QDialog::Rejected));
    QVERIFY(d->Lines().isEmpty());
}

// The .moc include below is needed because a class with Q_OBJECT is defined in this source file
// and not in a header.
OMBRIVO_GUI_TEST_MAIN(TestTrovaPagina)
#include "tst_trovapagina.moc"
