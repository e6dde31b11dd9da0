/*
 * Drives the window that lists the pages still to complete through its real widgets: clicks,
 * double clicks, keys and focus. Each test writes an archive, opens the dialog on it and compares
 * the rows, the message boxes, the recalled pages or the print signal with values worked out from
 * the same page bytes. The dialog stays owned by the test after it closes, which is what allows
 * its result and its recalled pages to be read then. Opening it again replaces the object, so
 * pointers to the earlier dialog end there.
 */
#include "ListsGui.h"
#include "support/UnreachableDiary.h"

#include "lists/Segnalati.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

using namespace fixtures;
using namespace Qt::StringLiterals;
using namespace listsgui;

// init and cleanup surround each data row as well as each plain test, so neither a dialog nor an
// archive carries over from one row to the next.
class TestSegnalati : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void listsThePagesToCompleteOnShow();
    void eachOpeningReadsTheArchiveAfresh();
    void nothingToComplete_data();
    void nothingToComplete();
    void unreadableArchive();
    void unreachableDiarySaysWhy_data();
    void unreachableDiarySaysWhy();
    // Both tests need the same causes, so the rows are borrowed rather than written twice.
    void recallOfUnreachableDiarySaysWhy_data() { unreachableDiarySaysWhy_data(); }
    void recallOfUnreachableDiarySaysWhy();
    void listFilterSteps();
    void enterInListRecallsTheSelectedLine_data();
    void enterInListRecallsTheSelectedLine();
    void recallIgnoresTheFlag();
    void recallWithoutSelection();
    void stampaHandsOverTheLines();
    void closingEmptiesTheList();
    void keyboardOnly();

private:
    // Declared before the dialog so that, even without cleanup, members are destroyed in reverse
    // order and the dialog goes first.
    std::unique_ptr<GuiSeams> m_seams;
    std::unique_ptr<TfrmSegnalati> m_dialog;
    QString m_path;

    TfrmSegnalati *open(const QList<QByteArray> &pages);
    TfrmSegnalati *reopen();
    QLineEdit *edit(const char *name) { return find<QLineEdit>(m_dialog.get(), name); }
};

void TestSegnalati::init()
{
    m_seams = std::make_unique<GuiSeams>();
    // Only names the archive. Nothing exists there until a test writes it, which leaves
    // unreadableArchive free to make a folder at this path.
    m_path = m_seams->folder.file(QStringLiteral("Viaggi.dia"));
}

void TestSegnalati::cleanup()
{
    // The dialog works on a path inside the seams' folder, so it has to go while the seams are
    // still there.
    m_dialog.reset();
    m_seams.reset();
}

TfrmSegnalati *TestSegnalati::open(const QList<QByteArray> &pages)
{
    writeFile(m_path, archiveOf(pages));
    return reopen();
}

TfrmSegnalati *TestSegnalati::reopen()
{
    // The new dialog is built before the old one is destroyed by the assignment. A pointer from an
    // earlier open() or reopen() dangles after this line.
    m_dialog = std::make_unique<TfrmSegnalati>(m_path);
    m_dialog->show();
    m_dialog->activateWindow();
    // On failure QVERIFY executes a bare return, which a function returning a pointer cannot
    // contain, hence the lambda. The failure is recorded but only the lambda is left: the dialog
    // is still returned and the test goes on.
    [&] { QVERIFY(QTest::qWaitForWindowActive(m_dialog.get())); }();
    return m_dialog.get();
}

void TestSegnalati::listsThePagesToCompleteOnShow()
{
    // Pages 1, 3, 6 and 9 read "No" once outer blanks and control characters are gone. The others
    // differ in case, in letters or by being empty.
    const QList<QByteArray> pages = {
        numberedPage(1, "No"), numberedPage(2, "S\xEC"), numberedPage(3, " No"),
        numberedPage(4, "no"), numberedPage(5, ""),      numberedPage(6, "No "),
        numberedPage(7, "NO"), numberedPage(8, "Si"),    numberedPage(9, "\tNo"),
    };
    TfrmSegnalati *d = open(pages);
    QCOMPARE(d->windowTitle(), QStringLiteral(" Elenco pagine da completare"));
    QCOMPARE(d->size(), QSize(862, 560));
    QCOMPARE(rows(d), (QStringList{lineOf(pages[0]), lineOf(pages[2]), lineOf(pages[5]), lineOf(pages[8])}));
    QVERIFY(edit("txtTrova")->hasFocus());
    QCOMPARE(find<QLabel>(d, "lblRigo03")->text(),
             QStringLiteral("Fare doppio clic su una voce in elenco per richiamare la scheda"));
    QCOMPARE(find<QPushButton>(d, "btnTrova")->text(), QStringLiteral("Trova"));
    QCOMPARE(find<QPushButton>(d, "btnChiudi")->text(), QStringLiteral("Chiudi"));
    QCOMPARE(find<QPushButton>(d, "btnStampa")->text(), QStringLiteral("Stampa"));
    // A row asks for 1600 pixels in a window 862 wide, leaving room for lines longer than the
    // window.
    QCOMPARE(listOf(d)->sizeHintForIndex(listOf(d)->model()->index(0, 0)).width(), 1600);
    for (const char *picture : {"imgLogo", "icoIstruzioni", "imgLente"}) {
        const QString source = find<QWidget>(d, picture)->property("source").toString();
        QVERIFY2(QFile::exists(source), picture);
    }
    QCOMPARE(messages(), QList<Message>());
}

// Completing a page and saving it takes it off the next opening's list.
void TestSegnalati::eachOpeningReadsTheArchiveAfresh()
{
    QList<QByteArray> pages = {numberedPage(1), numberedPage(2), numberedPage(3)};
    TfrmSegnalati *d = open(pages);
    QCOMPARE(rows(d).size(), 3);
    d->close();
    // Only the flag changes, so page 2 can leave the list only if the new dialog reads the file
    // again.
    pages[1] = numberedPage(2, "S\xEC");
    writeFile(m_path, archiveOf(pages));
    d = reopen();
    QCOMPARE(rows(d), (QStringList{lineOf(pages[0]), lineOf(pages[2])}));
}

void TestSegnalati::nothingToComplete_data()
{
    QTest::addColumn<QList<QByteArray>>("pages");
    QTest::newRow("empty archive") << QList<QByteArray>{};
    QTest::newRow("every page completed") << QList<QByteArray>{numberedPage(1, "S\xEC"), numberedPage(2, "S\xEC")};
}

void TestSegnalati::nothingToComplete()
{
    QFETCH(QList<QByteArray>, pages);
    TfrmSegnalati *d = open(pages);
    QCOMPARE(rows(d), QStringList());
    // A filter text is typed first, so the message can only be about the empty list and not about
    // an empty filter.
    type(edit("txtTrova"), QStringLiteral("note"));
    click(d, "btnTrova");
    QCOMPARE(messages(), QList<Message>{plainBox(EmptyListMessage)});
}

void TestSegnalati::unreadableArchive()
{
    // This case stays silent and shows an empty list, unlike the causes in
    // unreachableDiarySaysWhy, which must bring up a warning.
    QVERIFY(QDir().mkpath(m_path)); // a folder in place of the archive
    TfrmSegnalati *d = reopen();
    QCOMPARE(rows(d), QStringList());
    QCOMPARE(messages(), QList<Message>());
    QVERIFY(d->isVisible());
}

void TestSegnalati::unreachableDiarySaysWhy_data()
{
    QTest::addColumn<Unreachable>("cause");
    QTest::newRow("held by another copy") << Unreachable::HeldByAnotherCopy;
    QTest::newRow("gone") << Unreachable::Gone;
}

// An empty list would read as nothing left to complete: the window says why
// the diary could not be read.
void TestSegnalati::unreachableDiarySaysWhy()
{
    QFETCH(Unreachable, cause);
    writeFile(m_path, archiveOf({numberedPage(1), numberedPage(2)}));
    // The diary is out of reach for as long as this object lives, so it has to be created before
    // the dialog opens and reads.
    const UnreachableDiary unreachable(m_path, cause);
    TfrmSegnalati *d = reopen();
    QCOMPARE(messages(), QList<Message>{warningBox(unreachable.message())});
    QCOMPARE(rows(d), QStringList());
}

// A recall that cannot read the diary says why and recalls nothing; the list
// stays open, and once the other copy lets go the line recalls its page.
void TestSegnalati::recallOfUnreachableDiarySaysWhy()
{
    QFETCH(Unreachable, cause);
    TfrmSegnalati *d = open({numberedPage(1), numberedPage(2)});
    clickRow(d, 1);
    {
        // The block limits the time the diary is out of reach. It must close before the second
        // double click, which expects to read the page.
        const UnreachableDiary unreachable(m_path, cause);
        doubleClickRow(d, 1);
        QCOMPARE(messages(), QList<Message>{warningBox(unreachable.message())});
    }
    QVERIFY(d->isVisible());
    QVERIFY(d->RecalledPages().isEmpty());
    // The second recall is tried only for a diary that another copy has released.
    if (cause == Unreachable::Gone)
        return;
    doubleClickRow(d, 1);
    QVERIFY(!d->isVisible());
    QCOMPARE(numbersOf(d->RecalledPages()), QList<int>{2});
}

void TestSegnalati::listFilterSteps()
{
    const QList<QByteArray> pages = {numberedPage(1), numberedPage(2), numberedPage(3)};
    TfrmSegnalati *d = open(pages);
    type(edit("txtTrova"), QStringLiteral("autore"));
    QList<int> walked;
    // Each of the three lines contains the text, so every press moves on by one and the fourth
    // wraps round to the first.
    for (int press = 0; press < 4; ++press) {
        click(d, "btnTrova");
        walked << selectedRow(d);
    }
    QCOMPARE(walked, (QList<int>{0, 1, 2, 0}));
    // Return only moves the focus to Trova. Had it pressed the button too, the selection would
    // have gone on from row 0 to row 1.
    QTest::keyClick(edit("txtTrova"), Qt::Key_Return);
    QVERIFY(find<QWidget>(d, "btnTrova")->hasFocus());
    QCOMPARE(selectedRow(d), 0);
}

// The recall looks only at the line: a completed page that shares it and
// lies later in the file is the one brought back.
void TestSegnalati::recallIgnoresTheFlag()
{
    // The two pages agree in author, title, date and note, which make up the line, and differ in
    // place, reserved text and flag. The bytes compared at the end therefore tell which one came
    // back.
    const QByteArray toComplete = page({"Anna", "Gita", "01/01/2024", "Como", "primo", {}, "n", "No"});
    const QByteArray completed = page({"Anna", "Gita", "01/01/2024", "Lecco", "secondo", {}, "n", "S\xEC"});
    TfrmSegnalati *d = open({numberedPage(1, "S\xEC"), toComplete, completed});
    QCOMPARE(rows(d), QStringList{lineOf(toComplete)});
    clickRow(d, 0);
    doubleClickRow(d, 0);
    QVERIFY(!d->isVisible());
    QCOMPARE(d->RecalledPages().last().first, 3);
    QCOMPARE(d->RecalledPages().last().second.bytes, recordOf(completed).bytes);
}

void TestSegnalati::enterInListRecallsTheSelectedLine_data()
{
    QTest::addColumn<int>("pages");
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("three lines") << 3 << Qt::Key_Return << Qt::KeyboardModifiers();
    // The keypad's Enter is a key of its own in Qt and arrives with the keypad modifier, so it has
    // to be tried apart from Return.
    QTest::newRow("three lines, keypad") << 3 << Qt::Key_Enter << Qt::KeyboardModifiers(Qt::KeypadModifier);
    QTest::newRow("empty list") << 0 << Qt::Key_Return << Qt::KeyboardModifiers();
}

// Enter in the filter edit only reaches Trova; Enter on Trova presses it.
// Enter in the list recalls the selected line exactly as a double click
// does; with no line selected it presses nothing: it neither moves the
// selection nor speaks of an empty list, recalls or prints.
void TestSegnalati::enterInListRecallsTheSelectedLine()
{
    QFETCH(int, pages);
    QFETCH(Qt::Key, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QList<QByteArray> archive;
    for (int n = 1; n <= pages; ++n)
        archive << numberedPage(n);
    TfrmSegnalati *d = open(archive);
    QSignalSpy printed(d, &TfrmSegnalati::stampaRequested);
    // A filter text is typed but Trova not pressed: pressing it would move
    // the selection to the third line.
    type(edit("txtTrova"), QStringLiteral("autore 3"));
    QCOMPARE(selectedRow(d), -1);
    // First step: the list has the focus but no line is selected.
    listOf(d)->setFocus();
    QTest::keyClick(listOf(d), key, modifiers);
    QVERIFY(d->isVisible());
    QCOMPARE(selectedRow(d), -1);
    QVERIFY(d->RecalledPages().isEmpty());
    QCOMPARE(printed.count(), 0);
    QCOMPARE(messages(), QList<Message>());

    edit("txtTrova")->setFocus();
    QTest::keyClick(edit("txtTrova"), key, modifiers);
    QVERIFY(find<QWidget>(d, "btnTrova")->hasFocus());
    QCOMPARE(selectedRow(d), -1); // not pressed
    QCOMPARE(messages(), QList<Message>());
    // Third step: now Trova is really pressed. With three pages "autore 3" leads to row 2, and
    // with none the empty list is reported.
    QTest::keyClick(find<QWidget>(d, "btnTrova"), key, modifiers);
    if (pages == 0) {
        QCOMPARE(messages(), QList<Message>{plainBox(EmptyListMessage)});
        return;
    }
    QCOMPARE(selectedRow(d), 2);
    QCOMPARE(messages(), QList<Message>());

    listOf(d)->setFocus();
    QTest::keyClick(listOf(d), key, modifiers);
    QVERIFY(!d->isVisible());
    QCOMPARE(d->result(), int(QDialog::Accepted));
    // Copied, because reopen() below destroys the dialog it came from. The signal spy on that
    // dialog is also read for the last time before then.
    const QList<RecalledPage> byKey = d->RecalledPages();
    QCOMPARE(numbersOf(byKey), QList<int>{3});
    QCOMPARE(printed.count(), 0);

    // The same line is recalled by double click in a fresh window, and result, page number and
    // bytes must all match those obtained by key.
    TfrmSegnalati *again = reopen();
    clickRow(again, 2);
    doubleClickRow(again, 2);
    QCOMPARE(again->result(), int(QDialog::Accepted));
    QCOMPARE(numbersOf(again->RecalledPages()), numbersOf(byKey));
    QCOMPARE(again->RecalledPages().first().second.bytes, byKey.first().second.bytes);
    QCOMPARE(messages(), QList<Message>());
}

void TestSegnalati::recallWithoutSelection()
{
    TfrmSegnalati *d = open({numberedPage(1)});
    // A double click off the lines still closes the window, though it recalls nothing. Enter
    // without a selection, by contrast, leaves it open.
    doubleClickBelowLines(d);
    QVERIFY(!d->isVisible());
    QVERIFY(d->RecalledPages().isEmpty());
    QCOMPARE(messages(), QList<Message>());
}

void TestSegnalati::stampaHandsOverTheLines()
{
    const QList<QByteArray> pages = {numberedPage(1), numberedPage(2, "S\xEC"), numberedPage(3)};
    TfrmSegnalati *d = open(pages);
    QSignalSpy printed(d, &TfrmSegnalati::stampaRequested);
    click(d, "btnStampa");
    QCOMPARE(printed.count(), 1);
    // The title handed over lacks the leading blank that the window title has.
    QCOMPARE(printed.first().at(0).toString(), QStringLiteral("Elenco pagine da completare"));
    QCOMPARE(printed.first().at(1).toStringList(), (QStringList{lineOf(pages[0]), lineOf(pages[2])}));
}

void TestSegnalati::closingEmptiesTheList()
{
    TfrmSegnalati *d = open({numberedPage(1)});
    QCOMPARE(d->Lines().size(), 1);
    // Chiudi hides the dialog without destroying it, so Lines() can still be asked afterwards.
    click(d, "btnChiudi");
    QVERIFY(!d->isVisible());
    QCOMPARE(d->Lines(), QStringList());
}

// The list filter, the list and the two buttons; Escape is Chiudi.
void TestSegnalati::keyboardOnly()
{
    TfrmSegnalati *d = open({numberedPage(1), numberedPage(2, "S\xEC"), numberedPage(3)});
    QCOMPARE(d->focusWidget(), edit("txtTrova"));
    QCOMPARE(tabCycle(edit("txtTrova")),
             (QStringList{u"txtTrova"_s, u"btnTrova"_s, u"lstRecords"_s, u"btnStampa"_s, u"btnChiudi"_s}));
    auto *close = find<QAbstractButton>(d, "btnChiudi");
    // Escape has to arrive as a click on Chiudi. QDialog closes on Escape by itself, so a hidden
    // window alone would not prove that the button's own path was taken.
    QSignalSpy clicked(close, &QAbstractButton::clicked);
    QCOMPARE(close->toolTip(),
             QStringLiteral("Chiudi (%1)").arg(QKeySequence(Qt::Key_Escape).toString(QKeySequence::NativeText)));
    shortcut(d, Qt::Key_Escape);
    QCOMPARE(clicked.count(), 1);
    QVERIFY(!d->isVisible());
    QVERIFY(d->RecalledPages().isEmpty());
    QCOMPARE(messages(), QList<Message>());
}

OMBRIVO_GUI_TEST_MAIN(TestSegnalati)
#include "tst_segnalati.moc"
