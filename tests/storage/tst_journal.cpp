#include "support/Fixtures.h"
#include "support/LockedFolder.h"
#include "support/StandIns.h"

#include "CrashLog.h"
#include "platform/IoError.h"
#include "storage/Catalogue.h"
#include "storage/DiaryFiles.h"
#include "storage/Journal.h"
#include "storage/Page.h"
#include "support/SyncLog.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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

const QString Journal = u"diario.dia-journal"_s;

// The journal that a save over page `number` writes, as it went to the disk.
QByteArray journalOfSave(const QString &folder, const QString &path, int number, int version = 1)
{
    crashlog::Recorder recorder(folder);
    const standins::FileOpsStandIn recording(recorder);
    SavePage(path, recordOf(newPage(number, version)), number);
    for (const Op &op : std::as_const(recorder.log)) {
        if (op.kind == Op::Write && op.name == Journal)
            return op.bytes;
    }
    return {};
}

QStringList kindsOf(const QList<Op> &log)
{
    static const char *const Names[] = {"create",  "write", "sync",   "sync folder", "remove",
                                        "message", "lock",  "unlock", "rename",      "close"};
    QStringList kinds;
    for (const Op &op : log) {
        QString kind = QString::fromLatin1(Names[op.kind]);
        if (op.kind == Op::Lock)
            kind += op.offset == 1 ? u" exclusive"_s : u" shared"_s;
        kinds.append(op.name.isEmpty() ? kind : kind + u' ' + op.name);
    }
    return kinds;
}

// Collects what the user is told of while it lives.
struct Notices
{
    Notices()
    {
        SetJournalNoticeHandler([this](const QString &message) { said.append(message); });
    }
    ~Notices() { SetJournalNoticeHandler({}); }
    QStringList said;
};

// A disk that keeps no locks, as a network share or an older system may be:
// every lock fails.
class NoLocks final : public FileOps::Forwarding
{
public:
    NoLocks() { FileOps::setStandIn(this); }
    ~NoLocks() override { FileOps::setStandIn(nullptr); }
    NoLocks(const NoLocks &) = delete;
    NoLocks &operator=(const NoLocks &) = delete;
    FileOps::LockResult lock(FileOps::Handle, FileOps::Lock) override { return FileOps::LockResult::Failed; }
    FileOps::LockResult turn(FileOps::Handle, FileOps::Turn) override { return FileOps::LockResult::Failed; }
    QString errorString() const override { return qt_error_string(ENOLCK); }
};

// Puts a link to `target` in the journal's place once, just before the
// journal is opened to be read: another program may do so between the
// check of the name and its opening.
class LinkSwap final : public FileOps::Forwarding
{
public:
    LinkSwap(const QString &journal, const QString &target) : m_journal(journal), m_target(target)
    {
        FileOps::setStandIn(this);
    }
    ~LinkSwap() override { FileOps::setStandIn(nullptr); }
    LinkSwap(const LinkSwap &) = delete;
    LinkSwap &operator=(const LinkSwap &) = delete;
    FileOps::Handle open(const QString &path, FileOps::Open how, FileOps::Links links) override
    {
        if (!m_swapped && path == m_journal && how == FileOps::Open::ReadOnly) {
            m_swapped = true;
            if (!QFile::remove(m_journal) || !QFile::link(m_target, m_journal))
                qFatal("cannot put a link in place of %s", qPrintable(m_journal));
        }
        return Forwarding::open(path, how, links);
    }
    bool swapped() const { return m_swapped; }

private:
    QString m_journal;
    QString m_target;
    bool m_swapped = false;
};

QStringList asideNames(const QString &folder)
{
    return QDir(folder).entryList({Journal + u"-*"_s}, QDir::AllEntries | QDir::System | QDir::Hidden);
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
    void noLocksNoWrites_data();
    void noLocksNoWrites();
    void deleteAndCreateTakeTheJournal();
    void twoSavesKeepTheSecondText();
    void foreignJournalIsSetAside_data();
    void foreignJournalIsSetAside();
    void anotherCopyNeverUndoesASave_data();
    void anotherCopyNeverUndoesASave();
    void heldLockSaysTheDiaryIsBusy();
    void everyCrashStateOfRecoveryIsOld();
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
    {
        const standins::FileOpsStandIn recording(recorder);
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
    }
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
            if (QFileInfo::exists(DiaryFiles::journalPathOf(copy)))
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
    const standins::FileOpsStandIn recording(recorder);
    SavePage(path, recordOf(newPage(2, 1)), 2);
    // The exclusive lock is held from before the journal is written until
    // after it is gone.
    QCOMPARE(kindsOf(recorder.log),
             (QStringList{u"lock exclusive "_s + Diary, u"create "_s + Journal, u"write "_s + Journal,
                          u"sync "_s + Journal, u"sync folder"_s, u"write "_s + Diary, u"sync "_s + Diary,
                          u"remove "_s + Journal, u"sync folder"_s, u"unlock "_s + Diary}));
    QCOMPARE(recorder.log[2].bytes.mid(20, RecordSize), numberedPage(2));

    recorder.log.clear();
    SavePage(path, recordOf(newPage(3, 1)), 0);
    QCOMPARE(kindsOf(recorder.log), (QStringList{u"lock exclusive "_s + Diary, u"write "_s + Diary, u"sync "_s + Diary,
                                                 u"unlock "_s + Diary}));

    // Every reader holds the shared lock while it reads.
    recorder.log.clear();
    pagesOf(path);
    QCOMPARE(kindsOf(recorder.log),
             (QStringList{u"lock shared "_s + Diary, u"unlock "_s + Diary, u"lock shared "_s + Diary,
                          u"unlock "_s + Diary, u"lock shared "_s + Diary, u"unlock "_s + Diary,
                          u"lock shared "_s + Diary, u"unlock "_s + Diary}));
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
    QTest::newRow("close of the page") << int(Op::Message) << Diary << true << 2;
    QTest::newRow("added page write") << int(Op::Write) << Diary << false << 0;
    QTest::newRow("added page sync") << int(Op::SyncFile) << Diary << false << 0;
    QTest::newRow("added page close") << int(Op::Message) << Diary << true << 0;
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
        const standins::FileOpsStandIn recording(recorder);
        recorder.failing = Op::Kind(kind);
        recorder.failingName = name;
        recorder.failClose = failClose;
        QVERIFY_THROWS_EXCEPTION(IoError, SavePage(path, recordOf(newPage(2, 1)), number));
    }
    QCOMPARE(pagesOf(path), (QList<QByteArray>{numberedPage(1), numberedPage(2)}));
    QVERIFY(!QFileInfo::exists(DiaryFiles::journalPathOf(path)));
    // Saved again, the page is there once.
    QCOMPARE(SavePage(path, recordOf(newPage(2, 1)), number), number == 0 ? 3 : 2);
    QCOMPARE(pagesOf(path), number == 0 ? (QList<QByteArray>{numberedPage(1), numberedPage(2), newPage(2, 1)})
                                        : (QList<QByteArray>{numberedPage(1), newPage(2, 1)}));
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
    writeFile(DiaryFiles::journalPathOf(path), journal);
    QCOMPARE(pagesOf(path), QList<QByteArray>{numberedPage(1)});
    for (const qsizetype cut : {qsizetype(0), qsizetype(7), qsizetype(512), journal.size() - 1}) {
        writeFile(path, newPage(1, 1));
        writeFile(DiaryFiles::journalPathOf(path), journal.first(cut));
        QCOMPARE(pagesOf(path), QList<QByteArray>{newPage(1, 1)});
        QVERIFY(!QFileInfo::exists(DiaryFiles::journalPathOf(path)));
    }
    QByteArray changed = journal;
    changed[100] = char(changed[100] ^ 1);
    writeFile(DiaryFiles::journalPathOf(path), changed);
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
    writeFile(DiaryFiles::journalPathOf(path), journalOfSave(dir.path(), path, 2));
    {
        LockedFolder lock(dir.path());
        if (!lock.available())
            QSKIP("This file system cannot lock a folder.");
        QCOMPARE(pagesOf(path), (QList<QByteArray>{numberedPage(1), numberedPage(2)}));
        QVERIFY(QFileInfo::exists(DiaryFiles::journalPathOf(path)));
        // Adding a page waits for the journal too, and the user learns why.
        for (const int number : {2, 0}) {
            try {
                SavePage(path, recordOf(newPage(2, 2)), number);
                QFAIL("saved while a crash's journal stayed");
            } catch (const ArchiveBlocked &blocked) {
                QCOMPARE(blocked.description(),
                         u"Nella cartella del diario \"diario\" è rimasto il giornale di un salvataggio interrotto "
                         u"(diario.dia-journal): per completare il ripristino il programma deve eliminarlo, ma la "
                         u"cartella non consente la scrittura. Finché il giornale resta, nel diario non si salvano "
                         u"né si aggiungono pagine.\r\n\r\nSpostare il diario, insieme a quel file, in una "
                         u"cartella propria in cui si possa scrivere, quindi riprovare."_s);
            }
        }
        QCOMPARE(pagesOf(path), (QList<QByteArray>{numberedPage(1), numberedPage(2)}));
    }
    QCOMPARE(pagesOf(path), (QList<QByteArray>{numberedPage(1), numberedPage(2)}));
    QVERIFY(!QFileInfo::exists(DiaryFiles::journalPathOf(path)));
}

void TestJournal::noLocksNoWrites_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("save over a page") << u"save"_s;
    QTest::newRow("add a page") << u"add"_s;
    QTest::newRow("delete the diary") << u"delete"_s;
    QTest::newRow("read beside a journal") << u"read"_s;
}

// Where the disk keeps no locks nothing keeps two copies' saves apart, nor
// tells a crash's journal from the one of a save under way: nothing is
// written and the user is told why; the diary is read as it is.
void TestJournal::noLocksNoWrites()
{
    QFETCH(QString, action);
    QTemporaryDir dir;
    const QString path = dir.filePath(Diary);
    writeFile(path, numberedPage(1) + numberedPage(2));
    const QByteArray journal = journalOfSave(dir.path(), path, 2);
    const QList<QByteArray> onDisk{numberedPage(1), newPage(2, 1)};
    if (action == u"read")
        writeFile(DiaryFiles::journalPathOf(path), journal);
    Notices notices;
    NoLocks noLocks;
    if (action != u"read") {
        try {
            if (action == u"save")
                SavePage(path, recordOf(newPage(1, 2)), 1);
            else if (action == u"add")
                SavePage(path, recordOf(newPage(3, 2)), 0);
            else
                Catalogue::deleteArchive(path);
            QFAIL("written where the disk keeps no locks");
        } catch (const ArchiveBlocked &blocked) {
            QCOMPARE(blocked.description(),
                     u"Il diario \"diario\" si trova su un disco che non gestisce i blocchi dei file (%1): il "
                     u"programma non può assicurarsi che nessun'altra copia scriva nel diario nello stesso "
                     u"momento, perciò non vi salva e non lo elimina.\r\n\r\nSpostare il diario in una cartella "
                     u"locale di questo computer, quindi riprovare."_s.arg(qt_error_string(ENOLCK)));
        }
    }
    QCOMPARE(pagesOf(path), onDisk);
    QCOMPARE(readFile(path), joined(onDisk));
    QCOMPARE(QFileInfo::exists(DiaryFiles::journalPathOf(path)), action == u"read");
    QCOMPARE(asideNames(dir.path()), QStringList());
    QCOMPARE(notices.said, QStringList());
}

// A journal belongs to its diary: deleting the diary takes it, and a new
// diary of the same name never gets the page of the one that went.
void TestJournal::deleteAndCreateTakeTheJournal()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(Diary);
    writeFile(path, numberedPage(1));
    const QByteArray journal = journalOfSave(dir.path(), path, 1);

    writeFile(DiaryFiles::journalPathOf(path), journal);
    QVERIFY(Catalogue::deleteArchive(path));
    QVERIFY(!QFileInfo::exists(DiaryFiles::journalPathOf(path)));

    writeFile(DiaryFiles::journalPathOf(path), journal);
    Catalogue::createEmptyArchive(path);
    QVERIFY(!QFileInfo::exists(DiaryFiles::journalPathOf(path)));
    QCOMPARE(pagesOf(path), QList<QByteArray>{});
    QCOMPARE(QFileInfo(path).permissions() & QFileDevice::Permissions(0x7077),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QCOMPARE(Catalogue::listArchives(dir.path() + u'/'), QStringList{Diary});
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

void TestJournal::foreignJournalIsSetAside_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("applied");
    QTest::newRow("its own, whole") << u"own"_s << true;
    QTest::newRow("its own, read-only") << u"read-only"_s << true;
    QTest::newRow("an older backup restored under the name") << u"backup"_s << false;
    QTest::newRow("its own page but for the first sector") << u"first sector"_s << false;
    QTest::newRow("its own page but for the last sector") << u"last sector"_s << false;
    QTest::newRow("a shorter backup: the page lies past the end") << u"shorter"_s << false;
    QTest::newRow("a longer backup") << u"longer"_s << false;
    QTest::newRow("one byte too long") << u"long"_s << false;
    QTest::newRow("an older program's journal") << u"version 1"_s << false;
    QTest::newRow("a folder") << u"folder"_s << false;
    QTest::newRow("a link") << u"link"_s << false;
    QTest::newRow("a link to nowhere") << u"dangling link"_s << false;
    QTest::newRow("another user's") << u"another user's"_s << false;
    QTest::newRow("a link put in its place as it is read") << u"swapped for a link"_s << false;
    QTest::newRow("a FIFO") << u"fifo"_s << false;
}

// A journal puts a page back only into the archive whose save wrote it,
// torn by that very save; anything else at its name is kept aside, the user
// is told, and the diary is read and saved as it is.
void TestJournal::foreignJournalIsSetAside()
{
    QFETCH(QString, kind);
    QFETCH(bool, applied);
    QTemporaryDir dir;
    const QString path = dir.filePath(Diary);
    const QString journal = DiaryFiles::journalPathOf(path);
    const QList<QByteArray> old{numberedPage(1), numberedPage(2), numberedPage(3)};
    writeFile(path, joined(old));
    QByteArray bytes = journalOfSave(dir.path(), path, 2);
    QList<QByteArray> onDisk{numberedPage(1), newPage(2, 1), numberedPage(3)};
    // Torn as a crash would leave it: the first sectors of the new page.
    QByteArray torn = numberedPage(2);
    torn.replace(0, 1024 - 5610 % 512, newPage(2, 1).first(1024 - 5610 % 512));
    onDisk[1] = torn;
    if (kind == u"backup")
        onDisk[1] = newPage(2, 7);
    else if (kind == u"first sector") // a piece of the new page's sector, changed
        onDisk[1][0] = char(onDisk[1][0] ^ 1);
    else if (kind == u"last sector") // of the old page's
        onDisk[1][RecordSize - 1] = char(onDisk[1][RecordSize - 1] ^ 1);
    else if (kind == u"shorter")
        onDisk.removeLast(), onDisk.removeLast();
    else if (kind == u"longer")
        onDisk.append(numberedPage(4));
    writeFile(path, joined(onDisk));
    if (kind == u"long")
        bytes += '\0';
    if (kind == u"version 1")
        bytes[7] = '1';
    if (kind == u"folder") {
        QVERIFY(QDir(dir.path()).mkdir(Journal));
    } else if (kind == u"link") {
        writeFile(dir.filePath(u"altro"_s), bytes);
        QVERIFY(QFile::link(dir.filePath(u"altro"_s), journal));
    } else if (kind == u"dangling link") {
        QVERIFY(QFile::link(dir.filePath(u"manca"_s), journal));
    } else if (kind == u"fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(journal).constData(), 0600), 0);
    } else if (kind == u"another user's") {
        if (::geteuid() != 0)
            QSKIP("only root can give a file to another user; run as root to check this case");
        writeFile(journal, bytes);
        QCOMPARE(::chown(QFile::encodeName(journal).constData(), 65534, 65534), 0);
    } else {
        writeFile(journal, bytes);
    }
    if (kind == u"read-only")
        QVERIFY(QFile::setPermissions(journal, QFileDevice::ReadOwner));
    std::optional<LinkSwap> swap;
    if (kind == u"swapped for a link") {
        writeFile(dir.filePath(u"altro"_s), bytes);
        swap.emplace(journal, dir.filePath(u"altro"_s));
    }

    Notices notices;
    const QList<QByteArray> expected = applied ? old : onDisk;
    QCOMPARE(pagesOf(path).size(), expected.size());
    QVERIFY(pagesOf(path) == expected);
    QCOMPARE(QFileInfo(path).size(), joined(expected).size()); // never a page past the end
    QVERIFY(!QFileInfo(journal).exists() && !QFileInfo(journal).isSymLink());
    QVERIFY(!swap || swap->swapped());
    if (applied) {
        QCOMPARE(notices.said, QStringList());
        QCOMPARE(asideNames(dir.path()), QStringList());
    } else {
        QCOMPARE(asideNames(dir.path()).size(), 1);
        const QString aside = asideNames(dir.path()).constFirst();
        QCOMPARE(notices.said.size(), 1);
        QCOMPARE(notices.said.constFirst(),
                 u"Un file rimasto da un'interruzione precedente (diario.dia-journal) non apparteneva a questo "
                 u"diario ed è stato messo da parte come %1."_s.arg(aside));
        if (kind != u"folder" && kind != u"fifo" && kind != u"dangling link")
            QCOMPARE(readFile(dir.filePath(aside)), bytes); // kept, not lost
    }
    // The diary saves over a page as usual afterwards, and nobody is told
    // twice.
    QCOMPARE(SavePage(path, recordOf(newPage(1, 3)), 1), 1);
    QCOMPARE(pagesOf(path).constFirst(), newPage(1, 3));
    QCOMPARE(notices.said.size(), applied ? 0 : 1);
}

void TestJournal::anotherCopyNeverUndoesASave_data()
{
    QTest::addColumn<int>("number");    // the page saved; 0 adds one
    QTest::addColumn<QString>("other"); // what the other copy does
    QTest::newRow("save over a page, other reads") << 2 << u"read"_s;
    QTest::newRow("save over a page, other saves") << 2 << u"save"_s;
    QTest::newRow("added page, other adds one") << 0 << u"add"_s;
    QTest::newRow("added page, other reads") << 0 << u"read"_s;
}

// Another copy of the program, acting at each instant of a save, never sees
// a half-written page, never puts the journal of the live save back over the
// new page, and never adds a page into the slot being written: the save's
// lock keeps it out until the save is over.
void TestJournal::anotherCopyNeverUndoesASave()
{
    QFETCH(int, number);
    QFETCH(QString, other);
    QTemporaryDir dir;
    const QString path = dir.filePath(Diary);
    const QList<QByteArray> old{numberedPage(1), numberedPage(2), numberedPage(3)};
    const QByteArray mine = number == 0 ? newPage(4, 1) : newPage(number, 1);
    QList<QByteArray> saved = old;
    if (number == 0)
        saved.append(mine);
    else
        saved[number - 1] = mine;
    standins::LockWaitStandIn wait(0);
    int instants = 0;
    int kept = 0;
    for (int at = 0;; ++at) {
        writeFile(path, joined(old));
        crashlog::Recorder recorder(dir.path());
        int count = 0;
        bool acted = false;
        recorder.before = [&](const Op &) {
            if (count++ != at)
                return;
            acted = true;
            const standins::FileOpsStandIn anotherCopy(FileOps::system());
            try {
                if (other == u"read") {
                    const QList<QByteArray> seen = pagesOf(path);
                    QVERIFY2(seen == old || seen == saved, "the other copy read a page being written");
                } else if (other == u"save") {
                    SavePage(path, recordOf(newPage(number, 2)), number);
                    QFAIL("the other copy saved while the save held the lock");
                } else {
                    SavePage(path, recordOf(newPage(9, 9)), 0);
                    QFAIL("the other copy added a page while the save held the lock");
                }
            } catch (const ArchiveBlocked &) {
                ++kept;
            }
        };
        {
            const standins::FileOpsStandIn recording(recorder);
            QCOMPARE(SavePage(path, recordOf(mine), number), number == 0 ? 4 : number);
        }
        // The other copy's work went around the recording, and the save's
        // own was recorded to its end.
        QVERIFY2(!recorder.log.isEmpty() && recorder.log.last().kind == Op::Unlock,
                 qPrintable(u"other copy at operation %1: the recording stopped"_s.arg(at)));
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(pagesOf(path) == saved, qPrintable(u"other copy at operation %1 undid the save"_s.arg(at)));
        QVERIFY(!QFileInfo::exists(DiaryFiles::journalPathOf(path)));
        if (!acted)
            break;
        ++instants;
    }
    QVERIFY(instants >= 3);
    QVERIFY(kept > 0);
}

// A copy that keeps the lock past the wait gets a message naming the
// cause; nothing is written, and once it lets go the save goes through.
void TestJournal::heldLockSaysTheDiaryIsBusy()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(Diary);
    writeFile(path, numberedPage(1));
    standins::LockWaitStandIn wait(50);
    QList<bool> waits;
    SetLockWaitIndicator([&waits](bool waiting) { waits.append(waiting); });
    FileOps::Operations &files = FileOps::system();
    const FileOps::Handle holder = files.open(path, FileOps::Open::ReadWrite, FileOps::Links::Follow);
    // A copy waiting to save has its turn: readers that come after it wait.
    QCOMPARE(files.turn(holder, FileOps::Turn::Claim), FileOps::LockResult::Taken);
    QVERIFY_THROWS_EXCEPTION(ArchiveBlocked, pagesOf(path));
    QCOMPARE(files.turn(holder, FileOps::Turn::GiveUp), FileOps::LockResult::Taken);
    waits.clear();
    QCOMPARE(files.lock(holder, FileOps::Lock::Shared), FileOps::LockResult::Taken);
    // Readers share; a save waits, then says why it could not be done.
    QCOMPARE(pagesOf(path), QList<QByteArray>{numberedPage(1)});
    try {
        SavePage(path, recordOf(newPage(2, 1)), 0);
        QFAIL("saved while another copy held the diary");
    } catch (const ArchiveBlocked &busy) {
        QCOMPARE(busy.description(), u"Il diario \"diario\" è in uso in un'altra copia del programma, aperta in "
                                     u"questo momento: riprovare fra qualche istante."_s);
    }
    QCOMPARE(waits, (QList<bool>{true, false}));
    QCOMPARE(files.lock(holder, FileOps::Lock::Exclusive), FileOps::LockResult::Taken);
    QVERIFY_THROWS_EXCEPTION(ArchiveBlocked, pagesOf(path));
    QVERIFY_THROWS_EXCEPTION(ArchiveBlocked, Catalogue::deleteArchive(path));
    QCOMPARE(readFile(path), numberedPage(1));
    QVERIFY(files.close(holder));
    SetLockWaitIndicator({});
    QCOMPARE(SavePage(path, recordOf(newPage(2, 1)), 0), 2);
}

// Recovery is a writer too: a second crash at any instant of it still
// leaves the old page, whole, or the journal that puts it back.
void TestJournal::everyCrashStateOfRecoveryIsOld()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(Diary);
    const QList<QByteArray> old{numberedPage(1), numberedPage(2)};
    writeFile(path, joined(old));
    const QByteArray journal = journalOfSave(dir.path(), path, 2);
    // Torn at a sector of the disk: the new page's start, the old one's end.
    constexpr qsizetype Cut = 2 * 5120 - RecordSize;
    QByteArray torn = newPage(2, 1);
    torn.replace(Cut, RecordSize - Cut, numberedPage(2).sliced(Cut));
    writeFile(path, numberedPage(1) + torn);
    writeFile(DiaryFiles::journalPathOf(path), journal);
    const crashlog::Files original = crashlog::readFolder(dir.path());

    crashlog::Recorder recorder(dir.path());
    {
        const standins::FileOpsStandIn recording(recorder);
        Archive::OpenArchive(path, ArchiveAccess::Write).CloseArchive(); // what recovery does at any opening
    }
    QVERIFY(kindsOf(recorder.log).contains(u"write "_s + Diary));
    int states = 0;
    for (qsizetype prefix = 0; prefix <= recorder.log.size(); ++prefix) {
        crashlog::forEachCrashState(original, recorder.log, prefix, [&](const crashlog::Files &state) {
            if (QTest::currentTestFailed())
                return;
            ++states;
            QTemporaryDir crashed;
            crashlog::writeFolder(crashed.path(), state);
            if (pagesOf(crashed.filePath(Diary)) != old)
                QFAIL(qPrintable(u"a crash after %1 operations of recovery loses the old page"_s.arg(prefix)));
        });
        if (QTest::currentTestFailed())
            return;
    }
    statesChecked += states;
}

QTEST_GUILESS_MAIN(TestJournal)
#include "tst_journal.moc"
