#include "support/Fixtures.h"
#include "support/LockedFolder.h"

#include "CrashLog.h"
#include "platform/IoError.h"
#include "platform/SyncLog.h"
#include "storage/Catalogue.h"
#include "storage/Journal.h"
#include "storage/Page.h"

#include <QTemporaryDir>
#include <QTest>

using namespace fixtures;
using namespace Qt::StringLiterals;
using crashlog::Op;

namespace {

const QString Diary = u"diario.dia"_s;

TScheda recordOf(const QByteArray &bytes)
{
    TScheda record;
    std::copy(bytes.begin(), bytes.end(), record.bytes.begin());
    return record;
}

// A page whose every sector differs from the numbered page's, so that a page
// torn anywhere is neither.
QByteArray newPage(int n, int version)
{
    const QByteArray k = QByteArray::number(n) + '.' + QByteArray::number(version);
    return page({"Nuovo " + k, "Titolo nuovo " + k, "01/02/2025", "Luogo " + k,
                 QByteArray(4990, char('a' + version % 26)), "Dest " + k, QByteArray(240, char('A' + version % 26)),
                 "S\xEC"});
}

// The pages every reader sees: whole pages only, through the scan that the
// search, the lists and the export use, and one by one as the editor does.
QList<QByteArray> pagesOf(const QString &path)
{
    QList<QByteArray> pages;
    ScanArchive(path, [&pages](int, RecordView record) {
        pages.append(QByteArray(record.bytes(), RecordSize));
        return true;
    });
    for (int n = 1; n <= pages.size(); ++n) {
        const TScheda one = ReadPage(path, n);
        if (QByteArray(one.bytes.data(), RecordSize) != pages[n - 1])
            return {};
    }
    return pages;
}

QByteArray joined(const QList<QByteArray> &pages)
{
    QByteArray bytes;
    for (const QByteArray &one : pages)
        bytes += one;
    return bytes;
}

// The journal that a save over page `number` writes, as it went to the disk.
QByteArray journalOfSave(const QString &folder, const QString &path, int number)
{
    crashlog::Recorder recorder(folder);
    recorder.install();
    SavePage(path, recordOf(newPage(number, 1)), number);
    return recorder.log[1].bytes;
}

int statesChecked = 0;

} // namespace

class TestJournal : public QObject
{
    Q_OBJECT

private slots:
    void init() { synclog::events().clear(); }
    void cleanup() { synclog::failingPath().clear(); }
    void cleanupTestCase() { qInfo("crash states checked: %d", statesChecked); }

    void everyCrashStateIsOldOrNew_data();
    void everyCrashStateIsOldOrNew();
    void orderOfASave();
    void saveReachesTheDisk();
    void failingStepFailsTheSave_data();
    void failingStepFailsTheSave();
    void tornAppendIgnoredThenOverwritten();
    void tornJournalIsDropped();
    void readOnlyFolderReadsAsIs();
    void deleteAndCreateTakeTheJournal();
    void twoSavesKeepTheSecondText();
};

void TestJournal::everyCrashStateIsOldOrNew_data()
{
    QTest::addColumn<int>("pages");
    QTest::addColumn<QList<int>>("saves"); // page numbers; 0 adds a page
    QTest::newRow("in place") << 3 << QList<int>{2};
    QTest::newRow("append") << 3 << QList<int>{0};
    QTest::newRow("last page in place") << 3 << QList<int>{3};
    QTest::newRow("first page of one") << 1 << QList<int>{1};
    QTest::newRow("two saves in a row") << 3 << QList<int>{2, 2};
    QTest::newRow("append then save over it") << 2 << QList<int>{0, 3};
}

// Replays every prefix of the saves' operations as every crash could leave
// it; after recovery each reader sees the pages before a save or after it,
// and after it whenever the save was reported done.
void TestJournal::everyCrashStateIsOldOrNew()
{
    QFETCH(int, pages);
    QFETCH(QList<int>, saves);
    QTemporaryDir dir;
    const QString path = dir.filePath(Diary);
    QList<QList<QByteArray>> expected{{}};
    for (int n = 1; n <= pages; ++n)
        expected[0].append(numberedPage(n));
    writeFile(path, joined(expected[0]));
    const crashlog::Files original = crashlog::readFolder(dir.path());

    crashlog::Recorder recorder(dir.path());
    recorder.install();
    for (int i = 0; i < saves.size(); ++i) {
        QList<QByteArray> after = expected.last();
        const int number = saves[i] == 0 ? int(after.size()) + 1 : saves[i];
        const QByteArray bytes = newPage(number, i + 1);
        QCOMPARE(SavePage(path, recordOf(bytes), saves[i]), number);
        recorder.message();
        if (number > after.size())
            after.append(bytes);
        else
            after[number - 1] = bytes;
        expected.append(after);
    }
    FileOps::setForTesting(nullptr);
    QCOMPARE(pagesOf(path), expected.last());

    int states = 0;
    for (qsizetype prefix = 0; prefix <= recorder.log.size(); ++prefix) {
        const qsizetype done = std::count_if(recorder.log.cbegin(), recorder.log.cbegin() + prefix,
                                             [](const Op &op) { return op.kind == Op::Message; });
        crashlog::forEachCrashState(original, recorder.log, prefix, [&](const crashlog::Files &state) {
            if (QTest::currentTestFailed())
                return;
            ++states;
            QTemporaryDir crashed;
            crashlog::writeFolder(crashed.path(), state);
            const QString copy = crashed.filePath(Diary);
            const QList<QByteArray> seen = pagesOf(copy);
            const bool before = seen == expected[done];
            const bool after = done + 1 < expected.size() && seen == expected[done + 1];
            if (!before && !after)
                QFAIL(qPrintable(
                    u"after %1 operations: neither the old pages nor the new ones (%2 pages read)"_s.arg(prefix).arg(
                        seen.size())));
            if (QFileInfo::exists(JournalPathOf(copy)))
                QFAIL(qPrintable(u"after %1 operations: the journal stays after recovery"_s.arg(prefix)));
        });
        if (QTest::currentTestFailed())
            return;
    }
    QVERIFY(states > recorder.log.size());
    statesChecked += states;
}

// A save over a page keeps the old bytes on the disk, name included, before
// touching the archive, and drops them only once the new page is there.
void TestJournal::orderOfASave()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(Diary);
    writeFile(path, numberedPage(1) + numberedPage(2));
    crashlog::Recorder recorder(dir.path());
    recorder.install();
    SavePage(path, recordOf(newPage(2, 1)), 2);
    QStringList kinds;
    for (const Op &op : std::as_const(recorder.log))
        kinds.append(QString::number(op.kind) + u' ' + op.name);
    const QString journal = u"diario.dia-journal"_s;
    QCOMPARE(kinds, (QStringList{u"0 "_s + journal, u"1 "_s + journal, u"2 "_s + journal, u"3 "_s, u"1 diario.dia"_s,
                                 u"2 diario.dia"_s, u"4 "_s + journal, u"3 "_s}));
    QCOMPARE(recorder.log[1].bytes.mid(20, RecordSize), numberedPage(2));

    recorder.log.clear();
    SavePage(path, recordOf(newPage(3, 1)), 0);
    kinds.clear();
    for (const Op &op : std::as_const(recorder.log))
        kinds.append(QString::number(op.kind) + u' ' + op.name);
    QCOMPARE(kinds, (QStringList{u"1 diario.dia"_s, u"2 diario.dia"_s}));
}

// Below the stand-ins: the system really syncs the archive and the journal.
void TestJournal::saveReachesTheDisk()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(Diary);
    writeFile(path, numberedPage(1));
    const QString canonical = QFileInfo(path).canonicalFilePath();
    SavePage(path, recordOf(newPage(1, 1)), 1);
    const QStringList events = synclog::events();
    QVERIFY2(events.contains(u"sync "_s + canonical + u"-journal"), qPrintable(events.join(u'\n')));
    QVERIFY(events.indexOf(u"sync "_s + canonical + u"-journal") < events.indexOf(u"sync "_s + canonical));

    synclog::events().clear();
    SavePage(path, recordOf(newPage(2, 1)), 0);
    QCOMPARE(synclog::events(), QStringList{u"sync "_s + canonical});

    synclog::failingPath() = canonical;
    QVERIFY_THROWS_EXCEPTION(IoError, SavePage(path, recordOf(newPage(3, 1)), 0));
    QVERIFY_THROWS_EXCEPTION(IoError, SavePage(path, recordOf(newPage(1, 2)), 1));
    synclog::failingPath().clear();
    QCOMPARE(ReadPage(path, 1).bytes, recordOf(newPage(1, 1)).bytes);
}

void TestJournal::failingStepFailsTheSave_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("failClose");
    QTest::addColumn<int>("number");
    const QString journal = u"diario.dia-journal"_s;
    QTest::newRow("journal write") << int(Op::Write) << journal << false << 2;
    QTest::newRow("journal sync") << int(Op::SyncFile) << journal << false << 2;
    QTest::newRow("folder sync before the page") << int(Op::SyncFolder) << journal << false << 2;
    QTest::newRow("page write") << int(Op::Write) << Diary << false << 2;
    QTest::newRow("page sync") << int(Op::SyncFile) << Diary << false << 2;
    QTest::newRow("journal removal") << int(Op::Remove) << journal << false << 2;
    QTest::newRow("close") << int(Op::Message) << QString() << true << 2;
    QTest::newRow("added page write") << int(Op::Write) << Diary << false << 0;
    QTest::newRow("added page sync") << int(Op::SyncFile) << Diary << false << 0;
}

// Any step of a save that fails makes the save fail, and the pages read
// afterwards are the old ones: no page reported unsaved shows up.
void TestJournal::failingStepFailsTheSave()
{
    QFETCH(int, kind);
    QFETCH(QString, name);
    QFETCH(bool, failClose);
    QFETCH(int, number);
    QTemporaryDir dir;
    const QString path = dir.filePath(Diary);
    writeFile(path, numberedPage(1) + numberedPage(2));
    {
        crashlog::Recorder recorder(dir.path());
        recorder.install();
        recorder.failing = Op::Kind(kind);
        recorder.failingName = name;
        recorder.failClose = failClose;
        QVERIFY_THROWS_EXCEPTION(IoError, SavePage(path, recordOf(newPage(2, 1)), number));
    }
    QCOMPARE(pagesOf(path), (QList<QByteArray>{numberedPage(1), numberedPage(2)}));
    QVERIFY(!QFileInfo::exists(JournalPathOf(path)));
}

// A crash while adding a page leaves part of it at the end: no reader sees
// it, and the next page added takes its place.
void TestJournal::tornAppendIgnoredThenOverwritten()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(Diary);
    const QByteArray torn = newPage(3, 1).first(3000);
    writeFile(path, numberedPage(1) + numberedPage(2) + torn);
    QCOMPARE(pagesOf(path), (QList<QByteArray>{numberedPage(1), numberedPage(2)}));
    QCOMPARE(Archive::OpenArchive(path).RecordCount(), 2);
    QCOMPARE(SavePage(path, recordOf(newPage(3, 2)), 0), 3);
    QCOMPARE(readFile(path), numberedPage(1) + numberedPage(2) + newPage(3, 2));
}

void TestJournal::tornJournalIsDropped()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(Diary);
    writeFile(path, numberedPage(1));
    const QByteArray journal = journalOfSave(dir.path(), path, 1);
    // Whole, it puts the old page back; torn anywhere, or changed in any
    // byte, it only goes.
    writeFile(JournalPathOf(path), journal);
    QCOMPARE(pagesOf(path), QList<QByteArray>{numberedPage(1)});
    for (const qsizetype cut : {qsizetype(0), qsizetype(7), qsizetype(512), journal.size() - 1}) {
        writeFile(path, newPage(1, 1));
        writeFile(JournalPathOf(path), journal.first(cut));
        QCOMPARE(pagesOf(path), QList<QByteArray>{newPage(1, 1)});
        QVERIFY(!QFileInfo::exists(JournalPathOf(path)));
    }
    QByteArray changed = journal;
    changed[100] = char(changed[100] ^ 1);
    writeFile(JournalPathOf(path), changed);
    QCOMPARE(pagesOf(path), QList<QByteArray>{newPage(1, 1)});
}

// Where the journal cannot go (a locked folder), the old page is put back
// all the same, the journal stays, and no save over a page is made until it
// can go: nothing is lost further.
void TestJournal::readOnlyFolderReadsAsIs()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(Diary);
    writeFile(path, numberedPage(1) + numberedPage(2));
    writeFile(JournalPathOf(path), journalOfSave(dir.path(), path, 2));
    {
        LockedFolder lock(dir.path());
        if (!lock.available())
            QSKIP("This file system cannot lock a folder.");
        QCOMPARE(pagesOf(path), (QList<QByteArray>{numberedPage(1), numberedPage(2)}));
        QVERIFY(QFileInfo::exists(JournalPathOf(path)));
        QVERIFY_THROWS_EXCEPTION(IoError, SavePage(path, recordOf(newPage(2, 2)), 2));
        QCOMPARE(pagesOf(path), (QList<QByteArray>{numberedPage(1), numberedPage(2)}));
    }
    QCOMPARE(pagesOf(path), (QList<QByteArray>{numberedPage(1), numberedPage(2)}));
    QVERIFY(!QFileInfo::exists(JournalPathOf(path)));
}

// A journal belongs to its diary: deleting the diary takes it, and a new
// diary of the same name never gets the page of the one that went.
void TestJournal::deleteAndCreateTakeTheJournal()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(Diary);
    writeFile(path, numberedPage(1));
    const QByteArray journal = journalOfSave(dir.path(), path, 1);

    writeFile(JournalPathOf(path), journal);
    QVERIFY(Catalogue::DeleteArchive(path));
    QVERIFY(!QFileInfo::exists(JournalPathOf(path)));

    writeFile(JournalPathOf(path), journal);
    Catalogue::CreateEmptyArchive(path);
    QVERIFY(!QFileInfo::exists(JournalPathOf(path)));
    QCOMPARE(pagesOf(path), QList<QByteArray>{});
    QCOMPARE(QFileInfo(path).permissions() & QFileDevice::Permissions(0x7077),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QCOMPARE(Catalogue::ListArchives(dir.path() + u'/'), QStringList{Diary});
}

// The second of two saves in a row writes what it is given, reserved text
// included, not what the first one stored.
void TestJournal::twoSavesKeepTheSecondText()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(Diary);
    writeFile(path, numberedPage(1));
    Page page = Page::FromRecord(ReadPage(path, 1));
    page.Testo = u"primo testo"_s;
    SavePage(path, page.ToRecord(), 1);
    page.Note = u"nota cambiata"_s;
    page.Testo = u"secondo testo"_s;
    SavePage(path, page.ToRecord(), 1);
    const Page stored = Page::FromRecord(ReadPage(path, 1));
    QCOMPARE(stored.Testo, u"secondo testo"_s);
    QCOMPARE(stored.Note, u"nota cambiata"_s);
}

QTEST_GUILESS_MAIN(TestJournal)
#include "tst_journal.moc"
