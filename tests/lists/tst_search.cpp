/*
 * Checks the archive search and the list of pages still to complete against small archives written
 * to a temporary folder. Expected results are page numbers counted from 1, turned into summary
 * lines by the formatter under FormatSummaryLine, so these tests judge which pages are picked and
 * in what order, not how a line looks. The search rows are tried twice, first record by record in
 * memory and then through the file. The failure tests put a folder where the archive should be, or
 * shrink the file while it is being read, and look at what the caller still holds afterwards.
 */
#include "ListsFixture.h"

#include "lists/PageSearch.h"
#include "lists/SummaryLine.h"
#include "platform/IoError.h"

#include <QFile>
#include <QTest>

using namespace fixtures;

// Lets a QTest data column carry SearchFilters. The macro specialises a Qt template, so it has to
// stand at global scope, outside the anonymous namespace below.
Q_DECLARE_METATYPE(SearchFilters)

namespace {

// The numbers count from 1: {1, 4} formats pages[0] and pages[3]. Each must lie between 1 and
// pages.size(), as nothing here checks the index.
QStringList linesOfPages(const QList<QByteArray> &pages, const QList<int> &numbers)
{
    QStringList lines;
    for (int n : numbers)
        lines << FormatSummaryLine(recordOf(pages[n - 1]));
    return lines;
}

// Sets just the fields a row names and leaves the others as SearchFilters starts them. A field
// named twice keeps the last text. A field that cannot be searched stops the run, so a wrong row
// cannot pass as a search without filters.
SearchFilters filters(std::initializer_list<std::pair<Field, QString>> typed)
{
    SearchFilters f;
    for (const auto &[field, text] : typed) {
        switch (field) {
        case Field::Autore:
            f.Autore = text;
            break;
        case Field::Titolo:
            f.Titolo = text;
            break;
        case Field::Data:
            f.Data = text;
            break;
        case Field::Luogo:
            f.Luogo = text;
            break;
        case Field::Destinatario:
            f.Destinatario = text;
            break;
        case Field::Note:
            f.Note = text;
            break;
        default:
            qFatal("not a filter");
        }
    }
    return f;
}

} // namespace

// QTest runs a slot once for each row its _data namesake adds. m_dir belongs to the object, so the
// folder is shared by these runs.
class TestSearch : public QObject
{
    Q_OBJECT

private slots:
    void search_data();
    void search();
    void searchOfEmptyArchive();
    void searchFailsOnUnreadableArchive();

    void toComplete_data();
    void toComplete();
    void toCompleteKeepsFileOrder();
    void toCompleteKeepsLinesReadBeforeFailure();
    void toCompleteOfUnreadableArchive();

private:
    QTemporaryDir m_dir;
    QString archive(const QList<QByteArray> &pages)
    {
        // The path is the same for each call, so a test can work with one archive at a time.
        const QString path = m_dir.filePath(QStringLiteral("diario.dia"));
        writeFile(path, archiveOf(pages));
        return path;
    }
};

// Pages of searchPages():
//  1 "Ufficio tecnico"   "Gita al lago"   "05/03/2014" "Como  " to "Maria"            note "pioggia"
//  2 "Mario Rossi"       "Caffè e città"  "12/11/2013" "Milano" to "Ufficio tecnico"  note "sole e pioggia"
//  3 "Anna"              "PERCHÈ no"      "01/03/2015"                                note "vento"
//  4 "Il nostro ufficio" "Senzaspazi"     "2014"       "Lecco"
//  5 "Zeno"              "Solo"           "31/12/1999"                                note "neve"
void TestSearch::search_data()
{
    QTest::addColumn<SearchFilters>("typed");
    QTest::addColumn<int>("filled");
    QTest::addColumn<QList<int>>("listed");

    QTest::newRow("no filter: every page") << filters({}) << 0 << QList<int>{1, 2, 3, 4, 5};
    QTest::newRow("capitals fold onto small letters")
        << filters({{Field::Autore, QStringLiteral("UFFICIO")}}) << 1 << QList<int>{1, 4};
    QTest::newRow("small letters find capitals")
        << filters({{Field::Titolo, QStringLiteral("perch")}}) << 1 << QList<int>{3};
    // Case folding covers the unaccented letters only. Page 3 holds "PERCHÈ": "perch" finds it,
    // while a small è stays different from the capital one.
    QTest::newRow("small \u00E8 does not find capital \u00C8")
        << filters({{Field::Titolo, QStringLiteral("perch\u00E8")}}) << 1 << QList<int>{};
    QTest::newRow("capital \u00C8 finds itself")
        << filters({{Field::Titolo, QStringLiteral("Perch\u00C8")}}) << 1 << QList<int>{3};
    QTest::newRow("small \u00E8 finds itself")
        << filters({{Field::Titolo, QStringLiteral("CAFF\u00E8")}}) << 1 << QList<int>{2};
    QTest::newRow("date as text") << filters({{Field::Data, QStringLiteral("2014")}}) << 1 << QList<int>{1, 4};
    QTest::newRow("date: any March") << filters({{Field::Data, QStringLiteral("/03/")}}) << 1 << QList<int>{1, 3};
    // Page 1 has both texts. Page 4 has only the author and page 2 only the note, so neither may
    // appear.
    QTest::newRow("two filters: both must occur")
        << filters({{Field::Autore, QStringLiteral("ufficio")}, {Field::Note, QStringLiteral("pioggia")}}) << 2
        << QList<int>{1};
    QTest::newRow("filter matched against its own field only")
        << filters({{Field::Destinatario, QStringLiteral("ufficio")}}) << 1 << QList<int>{2};
    // The blank is part of the text sought: it precedes "ufficio" in "Il nostro ufficio", but page
    // 1 begins with the word and has no blank before it.
    QTest::newRow("leading blank kept and counted")
        << filters({{Field::Autore, QStringLiteral(" ufficio")}}) << 1 << QList<int>{4};
    QTest::newRow("trailing blank kept") << filters({{Field::Autore, QStringLiteral("ufficio ")}}) << 1
                                         << QList<int>{1};
    QTest::newRow("field blanks kept") << filters({{Field::Luogo, QStringLiteral("como  ")}}) << 1 << QList<int>{1};
    // The blank title does not raise the filled count, which stays 1, but it can still supply a
    // hit. Page 5 has its one hit from "Zeno"; pages 1, 2 and 3 have theirs from a blank inside
    // the title. Page 4, "Senzaspazi", has neither and drops out.
    QTest::newRow("blank-only filter is not filled, yet hits")
        << filters({{Field::Autore, QStringLiteral("zeno")}, {Field::Titolo, QStringLiteral(" ")}}) << 1
        << QList<int>{1, 2, 3, 5};
    QTest::newRow("blank-only filters alone: every page")
        << filters({{Field::Titolo, QStringLiteral("   ")}, {Field::Note, QStringLiteral("\t")}}) << 0
        << QList<int>{1, 2, 3, 4, 5};
    QTest::newRow("all six filters") << filters({{Field::Autore, QStringLiteral("ufficio")},
                                                 {Field::Titolo, QStringLiteral("gita")},
                                                 {Field::Data, QStringLiteral("2014")},
                                                 {Field::Luogo, QStringLiteral("COMO")},
                                                 {Field::Destinatario, QStringLiteral("maria")},
                                                 {Field::Note, QStringLiteral("piogg")}})
                                     << 6 << QList<int>{1};
    // The character has no Windows-1252 byte. Were it dropped in conversion, the filter would
    // become "ufficio" and wrongly list pages 1 and 4.
    QTest::newRow("character outside the code page never hits")
        << filters({{Field::Autore, QStringLiteral("ufficio\u4E2D")}}) << 1 << QList<int>{};
    QTest::newRow("text found nowhere") << filters({{Field::Note, QStringLiteral("grandine")}}) << 1 << QList<int>{};
}

void TestSearch::search()
{
    QFETCH(SearchFilters, typed);
    QFETCH(int, filled);
    QFETCH(QList<int>, listed);

    const QList<QByteArray> pages = searchPages();
    // The rule is tried on bare records before the archive, so a wrong choice of pages shows up
    // apart from a fault in reading the file.
    const PageSearch rule(typed);
    QCOMPARE(rule.FilledCount(), filled);
    QList<int> listedByRule;
    for (int n = 1; n <= pages.size(); ++n) {
        if (rule.Lists(recordOf(pages[n - 1]).view()))
            listedByRule << n;
    }
    QCOMPARE(listedByRule, listed);
    QCOMPARE(SearchArchive(archive(pages), rule).toStringList(), linesOfPages(pages, listed));
}

void TestSearch::searchOfEmptyArchive()
{
    QCOMPARE(SearchArchive(archive({}), PageSearch(SearchFilters())).size(), 0);
}

void TestSearch::searchFailsOnUnreadableArchive()
{
    // The folder has a name of its own, because at the path used by archive() it would block the
    // archives of other tests.
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("cartella.dia")));
    QVERIFY_THROWS_EXCEPTION(
        IoError, SearchArchive(m_dir.filePath(QStringLiteral("cartella.dia")), PageSearch(SearchFilters())));
}

void TestSearch::toComplete_data()
{
    QTest::addColumn<QByteArray>("flag");
    QTest::addColumn<bool>("listed");
    QTest::newRow("No") << QByteArray("No") << true;
    // Three characters fill the flag field, leaving no room for a terminator. The blank must be
    // trimmed all the same, without reading on into the next bytes.
    QTest::newRow("leading blank, no terminator") << QByteArray(" No") << true;
    QTest::newRow("trailing blank, no terminator") << QByteArray("No ") << true;
    QTest::newRow("control characters around") << QByteArray("\tNo") << true;
    QTest::newRow("no") << QByteArray("no") << false;
    QTest::newRow("NO") << QByteArray("NO") << false;
    QTest::newRow("S\u00EC") << QByteArray("S\xEC") << false;
    QTest::newRow("Si without accent") << QByteArray("Si") << false;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("N only") << QByteArray("N") << false;
    // Comparing just the first two characters would take this for "No".
    QTest::newRow("No and a letter, no terminator") << QByteArray("Not") << false;
}

void TestSearch::toComplete()
{
    QFETCH(QByteArray, flag);
    QFETCH(bool, listed);
    // The flag is the eighth value, after author, title, date, place, reserved text, addressee and
    // note.
    const QByteArray p = page({"A", "B", "C", {}, {}, {}, "D", flag});
    QCOMPARE(IsToComplete(recordOf(p).view()), listed);
    SummaryLines lines;
    ListToComplete(archive({p}), lines);
    QCOMPARE(lines.size(), listed ? 1 : 0);
}

void TestSearch::toCompleteKeepsFileOrder()
{
    const QList<QByteArray> pages = searchPages();
    SummaryLines lines;
    ListToComplete(archive(pages), lines);
    QCOMPARE(lines.toStringList(), linesOfPages(pages, {1, 3, 4}));
}

// The file shrinks while the list is built: the lines read so far stay and
// the failure still reaches the screen.
void TestSearch::toCompleteKeepsLinesReadBeforeFailure()
{
    QList<QByteArray> pages;
    // The author carries the page number, so a skipped or repeated page would change the lines
    // compared at the end.
    for (int n = 1; n <= 300; ++n)
        pages << page({"Autore " + QByteArray::number(n), {}, {}, {}, {}, {}, {}, "No"});
    const QString path = archive(pages);
    SummaryLines lines;
    bool shrunk = false;
    QVERIFY_THROWS_EXCEPTION(IoError, CollectSummaryLines(
                                          path,
                                          [&](RecordView record) {
                                              // Cuts the file at the first record: 280 whole
                                              // records and 7 bytes of the next remain of the 300.
                                              // If the resize fails, shrunk stays false and the
                                              // next record tries again.
                                              if (!shrunk)
                                                  shrunk = QFile::resize(path, qint64(RecordSize) * 280 + 7);
                                              return IsToComplete(record);
                                          },
                                          lines));
    QVERIFY(shrunk);
    // How many lines arrive depends on how far ahead the reader had got, so only bounds are fixed.
    // The first record was already in hand when the file shrank, and no more than 280 whole ones
    // were left.
    QVERIFY(lines.size() >= 1);
    QVERIFY(lines.size() < 281);
    QList<int> firstPages;
    for (int n = 1; n <= lines.size(); ++n)
        firstPages << n;
    QCOMPARE(lines.toStringList(), linesOfPages(pages, firstPages));
}

void TestSearch::toCompleteOfUnreadableArchive()
{
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("cartella.dia")));
    SummaryLines lines;
    // A line put in beforehand shows that a failed listing neither clears the caller's list nor
    // adds to it.
    lines.append(QStringLiteral("riga precedente"));
    QVERIFY_THROWS_EXCEPTION(IoError, ListToComplete(m_dir.filePath(QStringLiteral("cartella.dia")), lines));
    QCOMPARE(lines.toStringList(), QStringList{QStringLiteral("riga precedente")});
}

QTEST_MAIN(TestSearch)
#include "tst_search.moc"
