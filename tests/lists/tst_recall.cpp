/*
 * Checks which pages a recall returns when several pages of a diary share one summary line. The
 * tests write an archive to a temporary folder, recall by the line of one of its pages, and
 * compare the page numbers and records that come back. The measure is the editor's final state:
 * showing only the kept pages must end like showing every matching page in order. Diaries that
 * cannot be read or reached are covered too.
 */
#include "ListsFixture.h"
#include "support/UnreachableDiary.h"

#include "lists/Recall.h"
#include "lists/SummaryLine.h"
#include "storage/Page.h"

#include <QTest>

using namespace fixtures;

namespace {

QByteArray sharedLinePage(int n, const QByteArray &flag)
{
    // Equal lines, told apart by the place.
    return page({"Anna", "Gita", "01/01/2024", "Luogo " + QByteArray::number(n), {}, {}, "n", flag});
}

// What the editor ends with after showing pages one after the other: the
// page number of the last and the state of its check box, which a flag that
// is neither "Sì" nor "No" leaves as it was.
std::pair<int, bool> shownAfter(const QList<std::pair<int, TScheda>> &pages, bool checkedBefore)
{
    // Page number 0 stands for nothing shown yet, as pages count from 1.
    std::pair<int, bool> shown{0, checkedBefore};
    for (const auto &[number, record] : pages) {
        shown.first = number;
        const CompletedState state = CompletedStateOf(FieldText(record, Field::Completato));
        if (state != CompletedState::Unknown)
            shown.second = state == CompletedState::Yes;
    }
    return shown;
}

} // namespace

class TestRecall : public QObject
{
    Q_OBJECT

private slots:
    void keepsWhatTheEditorShows_data();
    void keepsWhatTheEditorShows();
    void manyEqualPagesKeepOne();
    void unreadableArchiveRecallsNothing();
    void unreachableDiaryThrows_data();
    void unreachableDiaryThrows();

private:
    // Shared by all the tests, so each uses its own file name; the data rows of one test write the
    // same file again.
    QTemporaryDir m_dir;
};

void TestRecall::keepsWhatTheEditorShows_data()
{
    QTest::addColumn<QList<QByteArray>>("flags"); // of pages 2, 3, ... sharing one line
    QTest::addColumn<QList<int>>("kept");
    QTest::newRow("two to complete: the later") << QList<QByteArray>{"No", "No"} << QList<int>{3};
    QTest::newRow("completed later: the completed") << QList<QByteArray>{"No", "S\xEC"} << QList<int>{3};
    // Pages 2, 3 and 4 share the line. Page 4 is shown last but leaves the check box alone, so
    // page 3, the last with a clear flag, is needed too.
    QTest::newRow("unknown flag last keeps the flag before")
        << QList<QByteArray>{"S\xEC", "No", "xx"} << QList<int>{3, 4};
    QTest::newRow("unknown flags only: the last") << QList<QByteArray>{"", "xx"} << QList<int>{3};
    // Page 5 is both the last page and the last with a clear flag, so it alone is enough.
    QTest::newRow("unknown then decided: the decided") << QList<QByteArray>{"xx", "No", "", "S\xEC"} << QList<int>{5};
    QTest::newRow("one page") << QList<QByteArray>{"No"} << QList<int>{2};
}

void TestRecall::keepsWhatTheEditorShows()
{
    QFETCH(QList<QByteArray>, flags);
    QFETCH(QList<int>, kept);

    // Page 1 and the page added after the loop are there to have other lines, so the matching
    // pages are neither first nor last in the file.
    QList<QByteArray> pages{numberedPage(1)};
    QList<int> found;
    for (const QByteArray &flag : flags) {
        pages << sharedLinePage(int(pages.size()) + 1, flag);
        // After the append the size is the new page's own number: the first flag gives page 2,
        // held at index 1.
        found << int(pages.size());
    }
    pages << numberedPage(int(pages.size()) + 1);
    const QString path = m_dir.filePath(QStringLiteral("diario.dia"));
    writeFile(path, archiveOf(pages));

    const QList<RecalledPage> recalled = RecallPages(path, FormatSummaryLine(recordOf(pages[1])));
    QList<int> numbers;
    for (const auto &[number, record] : recalled) {
        numbers << number;
        QCOMPARE(record.bytes, recordOf(pages[number - 1]).bytes);
    }
    QCOMPARE(numbers, kept);

    // Showing the kept pages ends where showing every page found ends.
    QList<std::pair<int, TScheda>> every;
    for (int n : found)
        every.append({n, recordOf(pages[n - 1])});
    // Both starting states are needed: when no flag is clear, as with "" and "xx", the starting
    // state shows through to the end.
    for (bool checkedBefore : {false, true})
        QCOMPARE(shownAfter(recalled, checkedBefore), shownAfter(every, checkedBefore));
}

void TestRecall::manyEqualPagesKeepOne()
{
    // Every page says "No", so the last one settles both the page number and the check box, and
    // one record out of 2000 comes back.
    QList<QByteArray> pages;
    for (int n = 1; n <= 2000; ++n)
        pages << page({"Anna", "Gita", "01/01/2024", {}, {}, {}, "n", "No"});
    const QString path = m_dir.filePath(QStringLiteral("uguali.dia"));
    writeFile(path, archiveOf(pages));
    const QList<RecalledPage> recalled = RecallPages(path, FormatSummaryLine(recordOf(pages[0])));
    QCOMPARE(recalled.size(), 1);
    QCOMPARE(recalled.first().first, 2000);
}

void TestRecall::unreadableArchiveRecallsNothing()
{
    // A folder bearing the diary's name cannot be read as a file. This gives an empty recall, not
    // the exception expected of an unreachable diary.
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("cartella.dia")));
    QVERIFY(RecallPages(m_dir.filePath(QStringLiteral("cartella.dia")), QStringLiteral("Data: ")).isEmpty());
}

void TestRecall::unreachableDiaryThrows_data()
{
    QTest::addColumn<Unreachable>("cause");
    QTest::newRow("held by another copy") << Unreachable::HeldByAnotherCopy;
    QTest::newRow("gone") << Unreachable::Gone;
}

// Not an empty recall, as if no page had the line: the window is to say why.
void TestRecall::unreachableDiaryThrows()
{
    QFETCH(Unreachable, cause);
    const QString path = m_dir.filePath(QStringLiteral("irraggiungibile.dia"));
    writeFile(path, archiveOf({numberedPage(1)}));
    // The archive is written first, while its path can still be reached. The object stays in scope
    // during the recall and supplies the expected message.
    const UnreachableDiary unreachable(path, cause);
    try {
        RecallPages(path, FormatSummaryLine(recordOf(numberedPage(1))));
        QFAIL("the recall went on as if it had read the diary");
    } catch (const ArchiveBlocked &blocked) {
        QCOMPARE(blocked.description(), unreachable.message());
    }
}

QTEST_MAIN(TestRecall)
#include "tst_recall.moc"
