/*
 * Checks a fixed-size page record and the archive file that holds such records end to end. Text
 * goes from Windows-1252 bytes to a Page and back, and the tests pin what the trip may change: the
 * completed flag is normalised and line breaks in the reserved text become CR LF. Browsing is
 * checked first as arithmetic on a typed position and a page count, then against a real file,
 * where the record returned must be the page that arithmetic chose. The tests share no state:
 * those that need a file make their own folder, and the table-driven ones take their rows from the
 * slot of the same name ending in _data.
 */
#include "support/Fixtures.h"

#include "platform/CodePage.h"
#include "platform/IoError.h"
#include "storage/Page.h"

#include <QTest>

using namespace fixtures;

// The page type's rules, without any screen.
class TestPage : public QObject
{
    Q_OBJECT

private slots:
    void recordRoundTrip();
    void completedState_data();
    void completedState();
    void fieldLimitsCountStoredBytes();
    void browse_data();
    void browse();
    void saveInPlaceOrAppendNeverPastTheEnd();
    void completedFlagWritten_data();
    void completedFlagWritten();
    void reservedTextBreaks_data();
    void reservedTextBreaks();
    void pageNumberOf_data();
    void pageNumberOf();
    void browseArchiveReadsThePage();
};

void TestPage::recordRoundTrip()
{
    const QByteArray bytes =
        page({"  Anna ", "Gita", "05/03/2024", "Citt\xE0", "riga\r\nriga", "Bea", "nota", " S\xEC"});
    TScheda record;
    // The copy is bounded only by its source, so page() must not yield more bytes than the record
    // holds.
    std::copy(bytes.begin(), bytes.end(), record.bytes.begin());
    const Page p = Page::FromRecord(record);
    QCOMPARE(p.Autore, QStringLiteral("  Anna "));
    QCOMPARE(p.Luogo, QStringLiteral("Città"));
    QCOMPARE(p.Testo, QStringLiteral("riga\r\nriga"));
    QCOMPARE(p.Completato, QStringLiteral(" Sì")); // three bytes, no terminator
    QCOMPARE(int(CompletedStateOf(p.Completato)), int(CompletedState::Yes));
    const TScheda again = p.ToRecord();
    // The explicit length brings the zero bytes into the comparison. Only the flag may differ from
    // the input: its leading blank is gone, while the blanks around the author's name stay.
    QCOMPARE(QByteArray(again.bytes.data(), RecordSize),
             page({"  Anna ", "Gita", "05/03/2024", "Citt\xE0", "riga\r\nriga", "Bea", "nota", "S\xEC"}));
}

void TestPage::completedState_data()
{
    QTest::addColumn<QString>("flag");
    QTest::addColumn<int>("state");
    QTest::newRow("Sì") << QStringLiteral("Sì") << int(CompletedState::Yes);
    QTest::newRow("No with blanks") << QStringLiteral(" No\t") << int(CompletedState::No);
    // Blanks around the flag are ignored, but case and accent count: "no" and "Si" are neither
    // answer.
    QTest::newRow("no") << QStringLiteral("no") << int(CompletedState::Unknown);
    QTest::newRow("Si") << QStringLiteral("Si") << int(CompletedState::Unknown);
    QTest::newRow("empty") << QString() << int(CompletedState::Unknown);
}

void TestPage::completedState()
{
    QFETCH(QString, flag);
    QFETCH(int, state);
    QCOMPARE(int(CompletedStateOf(flag)), state);
}

void TestPage::fieldLimitsCountStoredBytes()
{
    // Limits are in stored bytes, without the terminator: the reserved text takes 5000 of its 5001
    // bytes.
    const int expected[] = {50, 120, 10, 50, 5000, 120, 250};
    for (int i = 0; i < 7; ++i)
        QCOMPARE(FieldLimit(TextFields[i]), expected[i]);
    QCOMPARE(StoredSize(QStringLiteral("a\r\nb")), 4);
    // Both characters exist in Windows-1252 and take one byte each; in UTF-8 they would take two
    // and three.
    QCOMPARE(StoredSize(QStringLiteral("è€")), 2);
    // The character is two UTF-16 units in the QString, so counting units would give 2.
    QCOMPARE(StoredSize(QStringLiteral("\U0001F600")), 1); // one question mark
}

void TestPage::browse_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("position");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("empty");
    QTest::addColumn<bool>("cleared");
    const int first = int(BrowseCommand::First), previous = int(BrowseCommand::Previous),
              next = int(BrowseCommand::Next), last = int(BrowseCommand::Last);
    // Page 0 in the results means there is no page to go to; the two flags tell apart the reasons.
    // An empty position stands for a new page not yet saved.
    QTest::newRow("first") << first << QStringLiteral("2") << 3 << 1 << false << false;
    QTest::newRow("first, empty") << first << QString() << 0 << 0 << true << false;
    QTest::newRow("last") << last << QString() << 3 << 3 << false << false;
    QTest::newRow("last, empty") << last << QStringLiteral("2") << 0 << 0 << true << false;
    QTest::newRow("next from new") << next << QString() << 3 << 1 << false << false;
    QTest::newRow("next") << next << QStringLiteral(" 2 ") << 3 << 3 << false << false;
    QTest::newRow("next on last") << next << QStringLiteral("3") << 3 << 0 << false << false;
    // Of the four commands on an empty archive, only Next also asks for the position to be
    // cleared.
    QTest::newRow("next, empty") << next << QStringLiteral("2") << 0 << 0 << true << true;
    // Position 1 is settled before the count is looked at: even with 0 pages the archive is not
    // reported empty, unlike Previous from 3 below.
    QTest::newRow("previous on 1") << previous << QStringLiteral("1") << 0 << 0 << false << false;
    // Previous from a new page goes to page 1, not to the last one.
    QTest::newRow("previous from new") << previous << QString() << 3 << 1 << false << false;
    QTest::newRow("previous") << previous << QStringLiteral("3") << 3 << 2 << false << false;
    QTest::newRow("previous, empty") << previous << QStringLiteral("3") << 0 << 0 << true << false;
}

void TestPage::browse()
{
    QFETCH(int, command);
    QFETCH(QString, position);
    QFETCH(int, count);
    QFETCH(int, page);
    QFETCH(bool, empty);
    QFETCH(bool, cleared);
    const BrowseStep step = Browse(BrowseCommand(command), position, count);
    QCOMPARE(step.page, page);
    QCOMPARE(step.emptyArchive, empty);
    QCOMPARE(step.clearPosition, cleared);
}

void TestPage::saveInPlaceOrAppendNeverPastTheEnd()
{
    ProgramFolderFixture folder;
    const QString path = folder.file(QStringLiteral("d.dia"));
    writeFile(path, numberedPage(1) + numberedPage(2));
    TScheda record;
    SetFieldText(record, Field::Autore, QStringLiteral("Nuovo"));
    // Number 0 appends: the file has two pages, so the new one is 3. A number from 1 to the count
    // overwrites in place, and count + 1 also appends.
    QCOMPARE(SavePage(path, record, 0), 3);
    QCOMPARE(SavePage(path, record, 1), 1);
    QCOMPARE(SavePage(path, record, 4), 4); // right after the last page
    // The file now has four pages; writing the sixth would leave a gap where the fifth belongs.
    QVERIFY_THROWS_EXCEPTION(IoError, SavePage(path, record, 6));
    const QByteArray bytes = readFile(path);
    // Still four pages, so the refused save added nothing, and page 2 is intact although page 1
    // before it was rewritten.
    QCOMPARE(bytes.size(), 4 * PageSize);
    QCOMPARE(bytes.mid(PageSize, PageSize), numberedPage(2));
    QCOMPARE(FieldText(ReadPage(path, 3), Field::Autore), QStringLiteral("Nuovo"));
    // Page 5 is the one number a save would accept here and a read must not.
    QVERIFY_THROWS_EXCEPTION(IoError, ReadPage(path, 5));
}

void TestPage::completedFlagWritten_data()
{
    QTest::addColumn<QString>("flag");
    QTest::addColumn<QByteArray>("stored");
    // The length is given because a QByteArray built from the literal alone would stop at the zero
    // byte.
    QTest::newRow("Sì") << QStringLiteral("Sì") << QByteArray("S\xEC\0", 3);
    QTest::newRow("Sì with blanks") << QStringLiteral(" Sì ") << QByteArray("S\xEC\0", 3);
    QTest::newRow("No") << QStringLiteral("No") << QByteArray("No\0", 3);
    // A flag that is neither answer does not survive a save: it is stored as "No".
    QTest::newRow("anything else") << QStringLiteral("\x01Si") << QByteArray("No\0", 3);
}

// A page has one flag: its text. What is written is "Sì" or "No".
void TestPage::completedFlagWritten()
{
    QFETCH(QString, flag);
    QFETCH(QByteArray, stored);
    Page page;
    page.Completato = flag;
    // The flag follows seven texts, each with one terminator: 51 + 121 + 11 + 51 + 5001 + 121 +
    // 251 = 5607.
    QCOMPARE(QByteArray(page.ToRecord().bytes.data() + 5607, 3), stored);
    page.setCompleted(true);
    QCOMPARE(int(CompletedStateOf(page.Completato)), int(CompletedState::Yes));
    page.setCompleted(false);
    QCOMPARE(int(CompletedStateOf(page.Completato)), int(CompletedState::No));
}

void TestPage::reservedTextBreaks_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("edited");
    QTest::addColumn<QByteArray>("storedAgain");
    QTest::newRow("CR LF") << QByteArray("a\r\nb") << QStringLiteral("a\nb") << QByteArray("a\r\nb");
    QTest::newRow("bare LF") << QByteArray("a\nb") << QStringLiteral("a\nb") << QByteArray("a\r\nb");
    QTest::newRow("bare CR") << QByteArray("a\rb") << QStringLiteral("a\nb") << QByteArray("a\r\nb");
    // The first CR is a break by itself and the CR LF after it is another, so four breaks' worth
    // of bytes is not expected: two breaks, six bytes with the letters.
    QTest::newRow("CR CR LF") << QByteArray("a\r\r\nb") << QStringLiteral("a\n\nb") << QByteArray("a\r\n\r\nb");
    QTest::newRow("accented, no break") << QByteArray("citt\xE0") << QStringLiteral("città") << QByteArray("citt\xE0");
}

// The edit shows every kind of break as one; stored, each is CR LF and
// counts two bytes.
void TestPage::reservedTextBreaks()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, edited);
    QFETCH(QByteArray, storedAgain);
    QCOMPARE(ReservedTextForEditing(stored), edited);
    QCOMPARE(CodePage::toCp1252(ReservedTextToStore(edited)), storedAgain);
    // The size is taken from the edited text, where "a\nb" has three characters but needs four
    // bytes.
    QCOMPARE(StoredReservedSize(edited), storedAgain.size());
}

void TestPage::pageNumberOf_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("number");
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("blanks") << QStringLiteral("  ") << 0;
    QTest::newRow("number") << QStringLiteral("12") << 12;
    QTest::newRow("number with blanks") << QStringLiteral(" 3 ") << 3;
    // A typed 0 is refused with -1, so it cannot be confused with an empty position, which gives
    // 0.
    QTest::newRow("zero") << QStringLiteral("0") << -1;
    QTest::newRow("negative") << QStringLiteral("-2") << -1;
    QTest::newRow("text") << QStringLiteral("tre") << -1;
}

void TestPage::pageNumberOf()
{
    QFETCH(QString, text);
    QFETCH(int, number);
    QCOMPARE(PageNumberOf(text), number);
}

void TestPage::browseArchiveReadsThePage()
{
    ProgramFolderFixture folder;
    const QString path = folder.file(QStringLiteral("d.dia"));
    writeFile(path, numberedPage(1) + numberedPage(2) + numberedPage(3));
    const BrowseResult last = BrowseArchive(path, BrowseCommand::Last, QString());
    QCOMPARE(last.step.page, 3);
    QCOMPARE(QByteArray(last.record.bytes.data(), RecordSize), numberedPage(3));
    const BrowseResult previous = BrowseArchive(path, BrowseCommand::Previous, QStringLiteral("3"));
    QCOMPARE(QByteArray(previous.record.bytes.data(), RecordSize), numberedPage(2));
    // Already on the first page: no page is chosen, and the call returns normally instead of
    // failing.
    QCOMPARE(BrowseArchive(path, BrowseCommand::Previous, QStringLiteral("1")).step.page, 0);
    writeFile(path, QByteArray());
    QVERIFY(BrowseArchive(path, BrowseCommand::First, QString()).step.emptyArchive);
}

// Runs the slots under a QCoreApplication, so no display is needed. The moc include below is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestPage)
#include "tst_page.moc"
