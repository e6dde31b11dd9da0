#include "CrashLog.h"
#include "support/Deadline.h"
#include "support/Fixtures.h"
#include "support/StandIns.h"

#include "access/DiaryKey.h"
#include "access/Sodium.h"
#include "platform/FileOps.h"
#include "platform/IniFile.h"
#include "storage/Backup.h"
#include "storage/BackupKeep.h"
#include "storage/Catalogue.h"
#include "storage/Journal.h"
#include "storage/Page.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QThread>

#include <sodium.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// Backups: sets of whole, verified diaries, a crash that never leaves half
// a copy, the keep rules, and a restore that only adds.
class TestBackup : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        FileOps::setStandIn(nullptr);
        Backup::setFreeRoomStandIn(-1);
        Backup::setSetLockWait(Backup::DefaultSetLockWait);
    }
    void aSetHoldsEveryDiaryAndItsList();
    void anUnchangedDiaryIsLinked();
    void setsBeyondTheKeepRulesGo();
    void due_data();
    void due();
    void aCrashLeavesNoSetOrAWholeOne();
    void aFlippedByteFailsTheSet();
    void aCrashInARestoreLeavesNoDiaryOrAWholeOne_data();
    void aCrashInARestoreLeavesNoDiaryOrAWholeOne();
    void keepRules_data();
    void keepRules();
    void restoreAddsUnderANewName_data();
    void restoreAddsUnderANewName();
    void aLongNameIsShortenedToFit();
    void aDamagedCopyIsNotRestored_data();
    void aDamagedCopyIsNotRestored();
    void refusedFolders_data();
    void refusedFolders();
    void noRoom_data();
    void noRoom();
    void aSetBesideASavingCopyHoldsWholePages();
    void aSlowSetBesideASavingCopyHoldsEveryPageWhole();
    void commandLine();
    void aSecondSetInTheSameSecond();
    void oneSetAtATime_data();
    void oneSetAtATime();
    void setsOfTwoCopiesAtOnce();

private:
    const standins::CostsStandIn m_cheapCosts{Sodium::minimumCosts()};
    // A program folder with a plain diary of three pages and an encrypted
    // one of two, and files that are no diary.
    static void makeDiaries(const fixtures::ProgramFolderFixture &folder)
    {
        Catalogue::createEmptyArchive(folder.file(u"Viaggi.dia"_s));
        append(folder.file(u"Viaggi.dia"_s), {1, 2, 3});
        Catalogue::createEncryptedArchive(folder.file(u"Segreto.dia"_s), u"forma uno"_s);
        append(folder.file(u"Segreto.dia"_s), {4, 5});
        fixtures::writeFile(folder.file(u"Viaggi.dia-journal"_s), "resto");
        fixtures::writeFile(folder.file(u"appunti.txt"_s), "altro");
    }
    static void append(const QString &path, const QList<int> &pages)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::Append));
        for (const int n : pages)
            QCOMPARE(file.write(fixtures::numberedPage(n)), fixtures::PageSize);
    }
    // Sets the file's time back, as for a diary last saved long ago.
    static void age(const QString &path)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    }
    static QByteArray blake2b(const QByteArray &bytes)
    {
        QByteArray sum(crypto_generichash_BYTES, '\0');
        crypto_generichash(reinterpret_cast<unsigned char *>(sum.data()), size_t(sum.size()),
                           reinterpret_cast<const unsigned char *>(bytes.constData()), size_t(bytes.size()), nullptr,
                           0);
        return sum;
    }
    static QStringList filesIn(const QString &folder)
    {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    static const QDateTime &when()
    {
        static const QDateTime time(QDate(2026, 12, 18), QTime(21, 30, 5));
        return time;
    }
};

void TestBackup::aSetHoldsEveryDiaryAndItsList()
{
    const fixtures::ProgramFolderFixture folder;
    makeDiaries(folder);
    const Backup::Made made = Backup::makeSet(folder.path(), when(), true);

    QVERIFY(made.made);
    QCOMPARE(made.setPath, folder.file(u"Copie/2026-12-18 21.30.05"_s));
    struct stat copies = {};
    QCOMPARE(::stat(QFile::encodeName(folder.file(u"Copie"_s)).constData(), &copies), 0);
    QCOMPARE(copies.st_mode & 07777, mode_t(0700));
    QCOMPARE(filesIn(made.setPath),
             (QStringList{u"Segreto.dia"_s, u"Segreto.dia-key"_s, u"Viaggi.dia"_s, u"elenco.ini"_s}));
    for (const QString &name : {u"Segreto.dia"_s, u"Segreto.dia-key"_s, u"Viaggi.dia"_s})
        QCOMPARE(fixtures::readFile(made.setPath + u'/' + name), fixtures::readFile(folder.file(name)));

    const IniFile list = IniFile::load(made.setPath + u"/elenco.ini"_s);
    QCOMPARE(list.value(u"Copia"_s, u"Diari"_s), u"2"_s);
    const QByteArray secret = fixtures::readFile(folder.file(u"Segreto.dia"_s));
    const QByteArray plain = fixtures::readFile(folder.file(u"Viaggi.dia"_s));
    const QByteArray key = fixtures::readFile(folder.file(u"Segreto.dia-key"_s));
    QCOMPARE(list.value(u"Diario 1"_s, u"Nome"_s), u"Segreto.dia"_s);
    QCOMPARE(list.value(u"Diario 1"_s, u"Pagine"_s), u"2"_s);
    QCOMPARE(list.value(u"Diario 1"_s, u"Dimensione"_s), QString::number(secret.size()));
    QCOMPARE(list.value(u"Diario 1"_s, u"Controllo"_s), QString::fromLatin1(blake2b(secret).toHex()));
    QCOMPARE(list.value(u"Diario 1"_s, u"Cifrato"_s), u"sì"_s);
    QCOMPARE(list.value(u"Diario 1"_s, u"ControlloChiave"_s), QString::fromLatin1(blake2b(key).toHex()));
    QCOMPARE(list.value(u"Diario 2"_s, u"Nome"_s), u"Viaggi.dia"_s);
    QCOMPARE(list.value(u"Diario 2"_s, u"Pagine"_s), u"3"_s);
    QCOMPARE(list.value(u"Diario 2"_s, u"Controllo"_s), QString::fromLatin1(blake2b(plain).toHex()));
    QCOMPARE(list.value(u"Diario 2"_s, u"Cifrato"_s), u"no"_s);

    const QList<Backup::Set> sets = Backup::listSets(folder.file(u"Copie"_s));
    QCOMPARE(sets.size(), 1);
    QCOMPARE(sets[0].made, when());
    QCOMPARE(sets[0].diaries.size(), 2);
    QCOMPARE(sets[0].diaries[1].pages, 3);
    QVERIFY(sets[0].diaries[0].encrypted);
}

void TestBackup::anUnchangedDiaryIsLinked()
{
    const fixtures::ProgramFolderFixture folder;
    makeDiaries(folder);
    const Backup::Made first = Backup::makeSet(folder.path(), when(), true);
    append(folder.file(u"Viaggi.dia"_s), {9});
    const Backup::Made second = Backup::makeSet(folder.path(), when().addDays(2), true);

    QCOMPARE(second.linked, 1);
    QCOMPARE(second.copied, 1);
    const auto inode = [](const QString &path) {
        struct stat status = {};
        return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
    };
    QCOMPARE(inode(second.setPath + u"/Segreto.dia"_s), inode(first.setPath + u"/Segreto.dia"_s));
    QVERIFY(inode(second.setPath + u"/Viaggi.dia"_s) != inode(first.setPath + u"/Viaggi.dia"_s));
    QCOMPARE(fixtures::readFile(second.setPath + u"/Viaggi.dia"_s), fixtures::readFile(folder.file(u"Viaggi.dia"_s)));
    const QList<Backup::Set> sets = Backup::listSets(folder.file(u"Copie"_s));
    QCOMPARE(sets.size(), 2);
    for (const Backup::Entry &entry : sets[0].diaries)
        QCOMPARE(Backup::checkCopy(sets[0], entry), QString());
}

void TestBackup::setsBeyondTheKeepRulesGo()
{
    const fixtures::ProgramFolderFixture folder;
    makeDiaries(folder);
    const QString copies = folder.file(u"Copie"_s);
    QVERIFY(QDir().mkpath(copies + u"/2026-12-17 08.00.00"_s));
    fixtures::writeFile(copies + u"/2026-12-17 08.00.00/mie.txt"_s, "dell'utente");
    fixtures::writeFile(copies + u"/2026-12-17 08.00.00/Viaggi.dia.parziale"_s, "resto");
    QVERIFY(QDir().mkpath(copies + u"/vecchie"_s));
    const Backup::Made morning = Backup::makeSet(folder.path(), when().addSecs(-3600), true);
    const Backup::Made evening = Backup::makeSet(folder.path(), when(), true);

    // The same day: the newer set stays, and only it.
    QVERIFY(!QFileInfo::exists(morning.setPath));
    const QList<Backup::Set> sets = Backup::listSets(copies);
    QCOMPARE(sets.size(), 1);
    QCOMPARE(sets[0].path, evening.setPath);
    QCOMPARE(filesIn(copies + u"/2026-12-17 08.00.00"_s), QStringList{u"mie.txt"_s});
    QVERIFY(QFileInfo(copies + u"/vecchie"_s).isDir());
}

void TestBackup::due_data()
{
    QTest::addColumn<bool>("firstSet");  // a set made, the diaries unchanged since long before
    QTest::addColumn<int>("hoursLater"); // when the program asks
    QTest::addColumn<QString>("change"); // what changed meanwhile
    QTest::addColumn<bool>("due");
    QTest::newRow("no set yet") << false << 0 << QString() << true;
    QTest::newRow("nothing changed") << true << 48 << QString() << false;
    QTest::newRow("a page added, two days on") << true << 48 << u"page"_s << true;
    QTest::newRow("a page added, an hour on, the same day") << true << 1 << u"page"_s << false;
    QTest::newRow("a page added, the next morning") << true << 12 << u"page"_s << true;
    QTest::newRow("a new diary") << true << 48 << u"diary"_s << true;
    QTest::newRow("a page rewritten, same size") << true << 48 << u"rewrite"_s << true;
    QTest::newRow("a page added, the set dated a month ahead") << true << -30 * 24 << u"page"_s << true;
    QTest::newRow("nothing changed, the set dated a month ahead") << true << -30 * 24 << QString() << false;
}

void TestBackup::due()
{
    QFETCH(bool, firstSet);
    QFETCH(int, hoursLater);
    QFETCH(QString, change);
    QFETCH(bool, due);
    const fixtures::ProgramFolderFixture folder;
    QVERIFY(!Backup::due(folder.path(), when())); // no diary, nothing to copy
    makeDiaries(folder);
    age(folder.file(u"Viaggi.dia"_s));
    age(folder.file(u"Segreto.dia"_s));
    if (firstSet)
        Backup::makeSet(folder.path(), when(), true);
    if (change == u"page")
        append(folder.file(u"Viaggi.dia"_s), {7});
    if (change == u"diary")
        Catalogue::createEmptyArchive(folder.file(u"Nuovo.dia"_s));
    if (change == u"rewrite") {
        QFile file(folder.file(u"Viaggi.dia"_s));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QCOMPARE(file.write(fixtures::numberedPage(8)), fixtures::PageSize);
    }
    QCOMPARE(Backup::due(folder.path(), when().addSecs(hoursLater * 3600)), due);
    const Backup::Made made = Backup::makeSet(folder.path(), when().addSecs(hoursLater * 3600), false);
    QCOMPARE(made.made, due);
}

void TestBackup::aCrashLeavesNoSetOrAWholeOne()
{
    const fixtures::ProgramFolderFixture folder;
    Catalogue::createEmptyArchive(folder.file(u"Viaggi.dia"_s));
    append(folder.file(u"Viaggi.dia"_s), {1});
    Catalogue::createEncryptedArchive(folder.file(u"Segreto.dia"_s), u"forma uno"_s);
    append(folder.file(u"Segreto.dia"_s), {2});
    const crashlog::Files original = crashlog::readFolder(folder.path());
    QVERIFY(QDir().mkdir(folder.file(u"Copie"_s), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    crashlog::Recorder recorder(folder.path());
    {
        const standins::FileOpsStandIn recording(recorder);
        Backup::makeSet(folder.path(), when(), true);
    }
    const QList<crashlog::Op> log = recorder.log;

    // The recorder replays a rename as a new file and the old name's
    // removal; the instants between those steps never happen on a disk.
    QSet<qsizetype> insideARename;
    for (qsizetype i = 0; i + 3 < log.size(); ++i) {
        if (log[i].kind == crashlog::Op::Create && log[i + 1].kind == crashlog::Op::Write &&
            log[i + 2].kind == crashlog::Op::SyncFile && log[i + 3].kind == crashlog::Op::Remove &&
            log[i + 3].name == log[i].name + u".parziale"_s)
            insideARename << i + 1 << i + 2 << i + 3;
    }
    int states = 0;
    for (qsizetype prefix = 0; prefix <= log.size(); ++prefix) {
        if (insideARename.contains(prefix))
            continue;
        crashlog::forEachCrashState(original, log, prefix, [&](const crashlog::Files &state) {
            ++states;
            QTemporaryDir after;
            const QString copies = after.filePath(u"Copie"_s);
            QDir().mkdir(copies, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            for (auto it = state.cbegin(); it != state.cend(); ++it) {
                QDir().mkpath(QFileInfo(after.filePath(it.key())).absolutePath());
                fixtures::writeFile(after.filePath(it.key()), it.value());
            }
            for (auto it = original.cbegin(); it != original.cend(); ++it)
                QVERIFY2(state.value(it.key()) == it.value(), qPrintable(it.key()));

            Backup::removeUnfinishedSets(copies);
            QStringList left = QDir(copies).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
            const QList<Backup::Set> sets = Backup::listSets(copies);
            QVERIFY2(left.size() == sets.size(), qPrintable(QStringList(state.keys()).join(u", ")));
            // Once the set was reported done, it is on the disk.
            if (prefix == log.size())
                QCOMPARE(sets.size(), 1);
            for (const Backup::Set &set : sets) {
                QCOMPARE(set.diaries.size(), 2);
                for (const Backup::Entry &entry : set.diaries)
                    QVERIFY2(Backup::checkCopy(set, entry).isEmpty(), qPrintable(Backup::checkCopy(set, entry)));
            }
        });
        if (QTest::currentTestFailed()) {
            qWarning("crash after %lld of %lld operations", qlonglong(prefix), qlonglong(log.size()));
            return;
        }
    }
    QVERIFY(states > log.size());
}

// A crash at any point of a restore leaves the diary whole, with its key
// when it has one, or nothing a later restore finds in its way.
void TestBackup::aCrashInARestoreLeavesNoDiaryOrAWholeOne_data()
{
    QTest::addColumn<QString>("diary");
    QTest::newRow("plain") << u"Viaggi.dia"_s;
    QTest::newRow("encrypted") << u"Segreto.dia"_s;
}

void TestBackup::aCrashInARestoreLeavesNoDiaryOrAWholeOne()
{
    QFETCH(QString, diary);

    const fixtures::ProgramFolderFixture folder;
    makeDiaries(folder);
    Backup::makeSet(folder.path(), when(), true);
    const Backup::Set set = Backup::listSets(folder.file(u"Copie"_s)).value(0);
    const auto found = std::find_if(set.diaries.cbegin(), set.diaries.cend(),
                                    [&](const Backup::Entry &entry) { return entry.fileName == diary; });
    QVERIFY(found != set.diaries.cend());
    const Backup::Entry entry = *found;
    const QByteArray bytes = fixtures::readFile(QDir(set.path).filePath(diary));
    const QByteArray key =
        entry.encrypted ? fixtures::readFile(DiaryKey::keyPathOf(QDir(set.path).filePath(diary))) : QByteArray();
    const crashlog::Files original = crashlog::readFolder(folder.path());

    crashlog::Recorder recorder(folder.path());
    Backup::Restored restored;
    {
        const standins::FileOpsStandIn recording(recorder);
        restored = Backup::restore(folder.path(), set, entry);
    }
    const QList<crashlog::Op> log = recorder.log;
    const QString name = QFileInfo(restored.archivePath).fileName();
    const QString second = Catalogue::diaryNameOf(name) + u" 2"_s + Catalogue::extension();
    // The recorder replays a rename as a new file and the old name's
    // removal; the instants between those steps never happen on a disk.
    QSet<qsizetype> insideARename;
    for (qsizetype i = 0; i + 3 < log.size(); ++i) {
        if (log[i].kind == crashlog::Op::Create && log[i + 3].kind == crashlog::Op::Remove &&
            log[i + 3].name == log[i].name + u".ripristino"_s)
            insideARename << i + 1 << i + 2 << i + 3;
    }

    for (qsizetype prefix = 0; prefix <= log.size(); ++prefix) {
        if (insideARename.contains(prefix))
            continue;
        crashlog::forEachCrashState(original, log, prefix, [&](const crashlog::Files &state) {
            for (auto it = original.cbegin(); it != original.cend(); ++it)
                QVERIFY2(state.value(it.key()) == it.value(), qPrintable(it.key()));
            const bool whole = state.contains(name);
            if (whole) {
                QVERIFY(state.value(name) == bytes);
                QCOMPARE(state.contains(DiaryKey::keyPathOf(name)), entry.encrypted);
                QVERIFY(state.value(DiaryKey::keyPathOf(name)) == key);
            }
            // Once the restore said it was done, the diary is there.
            if (prefix == log.size())
                QVERIFY(whole);

            // The next restore takes away what this one left half done.
            QTemporaryDir after;
            crashlog::writeFolder(after.path(), state);
            const Backup::Restored again = Backup::restore(after.path() + u'/', set, entry);
            QCOMPARE(QFileInfo(again.archivePath).fileName(), whole ? second : name);
            QStringList expected = original.keys();
            expected << name << (whole ? QStringList{second} : QStringList());
            if (entry.encrypted)
                expected << DiaryKey::keyPathOf(name)
                         << (whole ? QStringList{DiaryKey::keyPathOf(second)} : QStringList());
            expected.sort();
            QCOMPARE(crashlog::readFolder(after.path()).keys(), expected);
        });
        if (QTest::currentTestFailed()) {
            qWarning("crash after %lld of %lld operations", qlonglong(prefix), qlonglong(log.size()));
            return;
        }
    }
}

void TestBackup::aFlippedByteFailsTheSet()
{
    // Passes every write on, but one byte of a diary's copy changes on its
    // way to the disk.
    class Flipping final : public FileOps::Forwarding
    {
    public:
        FileOps::Handle open(const QString &path, FileOps::Open how, FileOps::Links links) override
        {
            const FileOps::Handle handle = Forwarding::open(path, how, links);
            if (handle >= 0 && path.endsWith(u"Viaggi.dia.parziale"_s))
                m_copy = handle;
            return handle;
        }
        bool writeAt(FileOps::Handle file, qint64 offset, QByteArrayView bytes) override
        {
            if (file != m_copy)
                return Forwarding::writeAt(file, offset, bytes);
            QByteArray flipped = bytes.toByteArray();
            flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x01);
            return Forwarding::writeAt(file, offset, flipped);
        }

    private:
        FileOps::Handle m_copy = -1;
    } flipping;
    const fixtures::ProgramFolderFixture folder;
    makeDiaries(folder);
    FileOps::setStandIn(&flipping);
    try {
        Backup::makeSet(folder.path(), when(), true);
        QFAIL("a copy that differs from its diary made a set");
    } catch (const IoError &error) {
        QVERIFY2(error.description().contains(u"Viaggi.dia"_s), qPrintable(error.description()));
    }
    FileOps::setStandIn(nullptr);
    QVERIFY(Backup::listSets(folder.file(u"Copie"_s)).isEmpty());
    QCOMPARE(QDir(folder.file(u"Copie"_s)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void TestBackup::keepRules_data()
{
    // Times as "yyyy-MM-ddThh" separated by blanks.
    QTest::addColumn<QString>("sets");
    QTest::addColumn<QString>("kept");
    QTest::newRow("none") << QString() << QString();
    QTest::newRow("one") << u"2026-12-18T10"_s << u"2026-12-18T10"_s;
    QTest::newRow("the newest of each day")
        << u"2026-12-18T09 2026-12-18T20 2026-12-17T08 2026-12-17T23"_s << u"2026-12-18T20 2026-12-17T23"_s;
    // Eight days in a row (Thursday 10th to Thursday 17th December): the
    // 10th shares its ISO week with the 13th and its month with the 17th.
    QTest::newRow("eight days") << u"2026-12-10T12 2026-12-11T12 2026-12-12T12 2026-12-13T12 2026-12-14T12 "
                                   "2026-12-15T12 2026-12-16T12 2026-12-17T12"_s
                                << u"2026-12-17T12 2026-12-16T12 2026-12-15T12 2026-12-14T12 2026-12-13T12 "
                                   "2026-12-12T12 2026-12-11T12"_s;
    // Days with no set do not count: of eight sets a week apart the days
    // keep seven, and October's month the eighth.
    QTest::newRow("days without a set do not count")
        << u"2026-10-29T12 2026-11-05T12 2026-11-12T12 2026-11-19T12 2026-11-26T12 2026-12-03T12 2026-12-10T12 "
           "2026-12-17T12"_s
        << u"2026-12-17T12 2026-12-10T12 2026-12-03T12 2026-11-26T12 2026-11-19T12 2026-11-12T12 2026-11-05T12 "
           "2026-10-29T12"_s;
    // Past the seven days (1st to 7th December), the newest set of each of
    // the last four ISO weeks with a set: Tuesday 24th November, not the
    // Monday before it, and the 16th; the week of the 9th and 10th is the
    // fifth, and November's month is kept by the 24th.
    QTest::newRow("weeks beyond the days")
        << u"2026-11-09T12 2026-11-10T12 2026-11-16T12 2026-11-23T12 2026-11-24T12 2026-12-01T12 2026-12-02T12 "
           "2026-12-03T12 2026-12-04T12 2026-12-05T12 2026-12-06T12 2026-12-07T12"_s
        << u"2026-12-07T12 2026-12-06T12 2026-12-05T12 2026-12-04T12 2026-12-03T12 2026-12-02T12 2026-12-01T12 "
           "2026-11-24T12 2026-11-16T12"_s;
    // ISO week 53 of 2026 runs from Monday 28th December to Sunday 3rd
    // January 2027: one week, whose newest set the days keep already; then
    // the Sundays of the three weeks before (not the Saturday 26th).
    QTest::newRow("a week across the new year")
        << u"2026-12-13T12 2026-12-20T12 2026-12-26T12 2026-12-27T12 2026-12-28T12 2026-12-29T12 2026-12-30T12 "
           "2026-12-31T12 2027-01-01T12 2027-01-02T12 2027-01-03T12"_s
        << u"2027-01-03T12 2027-01-02T12 2027-01-01T12 2026-12-31T12 2026-12-30T12 2026-12-29T12 2026-12-28T12 "
           "2026-12-27T12 2026-12-20T12 2026-12-13T12"_s;
    // Fourteen months, one set each: twelve months are kept.
    QTest::newRow("a year of months") << u"2025-11-15T12 2025-12-15T12 2026-01-15T12 2026-02-15T12 2026-03-15T12 "
                                         "2026-04-15T12 2026-05-15T12 2026-06-15T12 2026-07-15T12 2026-08-15T12 "
                                         "2026-09-15T12 2026-10-15T12 2026-11-15T12 2026-12-15T12"_s
                                      << u"2026-12-15T12 2026-11-15T12 2026-10-15T12 2026-09-15T12 2026-08-15T12 "
                                         "2026-07-15T12 2026-06-15T12 2026-05-15T12 2026-04-15T12 2026-03-15T12 "
                                         "2026-02-15T12 2026-01-15T12"_s;
}

void TestBackup::keepRules()
{
    QFETCH(QString, sets);
    QFETCH(QString, kept);
    const auto times = [](const QString &text) {
        QList<QDateTime> list;
        for (const QString &each : text.split(u' ', Qt::SkipEmptyParts))
            list.append(QDateTime::fromString(each, u"yyyy-MM-ddThh"_s));
        return list;
    };
    QCOMPARE(BackupKeep::kept(times(sets)), times(kept));
}

void TestBackup::restoreAddsUnderANewName_data()
{
    QTest::addColumn<QString>("diary");
    QTest::addColumn<QString>("password"); // the current one's form, when asked
    QTest::addColumn<bool>("otherPassword");
    QTest::newRow("plain") << u"Viaggi"_s << QString() << false;
    QTest::newRow("encrypted, the same password") << u"Segreto"_s << u"forma uno"_s << false;
    QTest::newRow("encrypted, the password changed") << u"Segreto"_s << u"forma due"_s << true;
}

void TestBackup::restoreAddsUnderANewName()
{
    QFETCH(QString, diary);
    QFETCH(QString, password);
    QFETCH(bool, otherPassword);
    const fixtures::ProgramFolderFixture folder;
    makeDiaries(folder);
    Backup::makeSet(folder.path(), when(), true);
    const QByteArray bytes = fixtures::readFile(folder.file(diary + u".dia"_s));
    const QByteArray key = fixtures::readFile(folder.file(diary + u".dia-key"_s));
    QVERIFY(Catalogue::deleteArchive(folder.file(diary + u".dia"_s)));
    const Backup::Set set = Backup::listSets(folder.file(u"Copie"_s)).constFirst();
    const Backup::Entry &entry = set.diaries[diary == u"Segreto" ? 0 : 1];

    const Backup::Restored first = Backup::restore(folder.path(), set, entry, password);
    QCOMPARE(first.diaryName, diary + u" (copia del 18-12-2026)"_s);
    QCOMPARE(first.archivePath, folder.file(first.diaryName + u".dia"_s));
    QCOMPARE(fixtures::readFile(first.archivePath), bytes);
    QCOMPARE(fixtures::readFile(DiaryKey::keyPathOf(first.archivePath)), key);
    QCOMPARE(first.keyOfAnotherPassword, otherPassword);
    // Never over a diary: the next one takes a number.
    const Backup::Restored second = Backup::restore(folder.path(), set, entry, password);
    QCOMPARE(second.diaryName, diary + u" (copia del 18-12-2026) 2"_s);
    QCOMPARE(fixtures::readFile(first.archivePath), bytes);
    QCOMPARE(fixtures::readFile(second.archivePath), bytes);
    QVERIFY(QDir(folder.path()).entryList({u"*.ripristino"_s}, QDir::Files | QDir::Hidden).isEmpty());
}

// A diary named as long as the create screen allows comes back under a name
// shortened just enough for the suffix, the count included, that the create
// screen would take too.
void TestBackup::aLongNameIsShortenedToFit()
{
    const fixtures::ProgramFolderFixture folder;
    const QString program = folder.path() + u'/';
    QString longest = u"L"_s;
    while (Catalogue::nameRefusal(program, longest + u'L').isEmpty())
        longest += u'L';
    const QString path = Catalogue::archivePathOf(program, longest);
    Catalogue::createEmptyArchive(path);
    append(path, {1, 2});
    const QByteArray bytes = fixtures::readFile(path);
    Backup::makeSet(folder.path(), when(), true);
    QVERIFY(Catalogue::deleteArchive(path));
    const Backup::Set set = Backup::listSets(folder.file(u"Copie"_s)).constFirst();

    for (const QString &suffix : {u" (copia del 18-12-2026)"_s, u" (copia del 18-12-2026) 2"_s}) {
        const Backup::Restored restored = Backup::restore(folder.path(), set, set.diaries[0]);
        QVERIFY2(restored.diaryName.endsWith(suffix), qPrintable(restored.diaryName));
        const QString base = restored.diaryName.chopped(suffix.size());
        QVERIFY2(base.size() < longest.size() && longest.startsWith(base), qPrintable(base));
        QVERIFY(!Catalogue::nameRefusal(program, base + u'L' + suffix).isEmpty()); // no shorter than needed
        QCOMPARE(Catalogue::nameRefusal(program, restored.diaryName), QString());
        QCOMPARE(fixtures::readFile(restored.archivePath), bytes);
    }
}

void TestBackup::aDamagedCopyIsNotRestored_data()
{
    QTest::addColumn<QString>("file"); // of the set
    QTest::addColumn<QString>("damage");
    QTest::newRow("a byte changed") << u"Viaggi.dia"_s << u"flip"_s;
    QTest::newRow("cut short") << u"Viaggi.dia"_s << u"cut"_s;
    QTest::newRow("the key file changed") << u"Segreto.dia-key"_s << u"flip"_s;
}

void TestBackup::aDamagedCopyIsNotRestored()
{
    QFETCH(QString, file);
    QFETCH(QString, damage);
    const fixtures::ProgramFolderFixture folder;
    makeDiaries(folder);
    const Backup::Made made = Backup::makeSet(folder.path(), when(), true);
    const QString copy = made.setPath + u'/' + file;
    QByteArray bytes = fixtures::readFile(copy);
    if (damage == u"flip")
        bytes[bytes.size() - 3] = char(bytes[bytes.size() - 3] ^ 0x20);
    else
        bytes.chop(1);
    fixtures::writeFile(copy, bytes);
    const QStringList before = filesIn(folder.path());

    const Backup::Set set = Backup::listSets(folder.file(u"Copie"_s)).constFirst();
    const Backup::Entry &entry = set.diaries[file.startsWith(u"Segreto") ? 0 : 1];
    QVERIFY(!Backup::checkCopy(set, entry).isEmpty());
    try {
        Backup::restore(folder.path(), set, entry);
        QFAIL("a damaged copy was restored");
    } catch (const IoError &error) {
        QVERIFY2(error.description().contains(u"non corrisponde al suo elenco"_s), qPrintable(error.description()));
    }
    QCOMPARE(filesIn(folder.path()), before);
}

void TestBackup::refusedFolders_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("cause");
    QTest::newRow("a link") << u"link"_s << u"è un collegamento ad altra cartella"_s;
    QTest::newRow("writable by the group") << u"group"_s << u"può essere modificata anche da altri utenti"_s;
    QTest::newRow("another user's") << u"owner"_s << u"appartiene a un altro utente"_s;
    QTest::newRow("gone (a disk unplugged)") << u"gone"_s << u"non si trova"_s;
}

void TestBackup::refusedFolders()
{
    QFETCH(QString, kind);
    QFETCH(QString, cause);
    if (kind == u"owner" && ::geteuid() != 0)
        QSKIP("only root can give a folder to another user");
    const fixtures::ProgramFolderFixture folder;
    makeDiaries(folder);
    QTemporaryDir elsewhere;
    const QString chosen = elsewhere.filePath(u"copie"_s);
    QVERIFY(QDir().mkdir(chosen, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    Backup::choose(folder.path(), chosen);
    QCOMPARE(Backup::folderOf(folder.path()), chosen);
    if (kind == u"link") {
        QVERIFY(QDir().rename(chosen, elsewhere.filePath(u"vera"_s)));
        QVERIFY(QFile::link(elsewhere.filePath(u"vera"_s), chosen));
    } else if (kind == u"group") {
        QVERIFY(::chmod(QFile::encodeName(chosen).constData(), 0770) == 0);
    } else if (kind == u"owner") {
        QVERIFY(::chown(QFile::encodeName(chosen).constData(), 65534, 65534) == 0);
    } else {
        QVERIFY(QDir().rmdir(chosen));
    }

    for (const bool choosing : {false, true}) {
        try {
            if (choosing)
                Backup::choose(folder.path(), chosen);
            else
                Backup::makeSet(folder.path(), when(), true);
            QFAIL("a refused folder was used");
        } catch (const IoError &error) {
            QVERIFY2(error.description().contains(cause), qPrintable(error.description()));
        }
    }
    QCOMPARE(Backup::chosenFolder(folder.path()), chosen);
    QVERIFY(!QFileInfo::exists(folder.file(u"Copie"_s)));
    QVERIFY(QDir(elsewhere.filePath(u"vera"_s)).isEmpty());
}

void TestBackup::noRoom_data()
{
    QTest::addColumn<bool>("failingWrite"); // the disk fills while writing, or the room is known short before
    QTest::newRow("the disk fills up") << true;
    QTest::newRow("too little room to start") << false;
}

void TestBackup::noRoom()
{
    QFETCH(bool, failingWrite);
    class Full final : public FileOps::Forwarding
    {
    public:
        bool writeAt(FileOps::Handle, qint64, QByteArrayView) override { return false; }
        QString errorString() const override { return qt_error_string(ENOSPC); }
    } full;
    const fixtures::ProgramFolderFixture folder;
    makeDiaries(folder);
    if (failingWrite)
        FileOps::setStandIn(&full);
    else
        Backup::setFreeRoomStandIn(20000);
    try {
        Backup::makeSet(folder.path(), when(), true);
        QFAIL("a set was made on a full disk");
    } catch (const IoError &error) {
        const QString cause = failingWrite ? qt_error_string(ENOSPC) : u"Non c'è spazio"_s;
        QVERIFY2(error.description().contains(cause), qPrintable(error.description()));
    }
    FileOps::setStandIn(nullptr);
    QCOMPARE(QDir(folder.file(u"Copie"_s)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

namespace {

// A diary whose first page holds "nota 0", and its text that note a hundred
// times: the saving copy writes "nota N" and its text so, and a page torn
// between two saves shows a note and a text that do not match.
void writeFirstPage(const QString &path)
{
    Catalogue::createEmptyArchive(path);
    Page first;
    first.Note = u"nota 0"_s;
    first.Testo = first.Note.repeated(100);
    SavePage(path, first.ToRecord(), 1);
}

// The first page of a diary's copy is whole: one save's or another's.
void checkFirstPageWhole(const QByteArray &copy)
{
    TScheda record;
    std::copy(copy.cbegin(), copy.cbegin() + RecordSize, record.bytes.begin());
    const Page page = Page::FromRecord(record);
    QVERIFY2(page.Note.startsWith(u"nota "_s), qPrintable(page.Note));
    QCOMPARE(page.Testo, page.Note.repeated(100));
}

// Makes sets of the program folder one after another while another process
// saves the diary's first page `saves` times, handing each set's copy of the
// diary to `check`: more than one set in all, and the saving copy ends well.
void setsBesideASavingCopy(const QString &folder, const QString &path, int saves, QDateTime time, const char *what,
                           const std::function<void(const QByteArray &copy)> &check)
{
    QProcess saver;
    saver.start(QStringLiteral(OMBRIVO_COPY_WORKER), {u"save"_s, path, QString::number(saves)});
    QVERIFY2(saver.waitForStarted(10000), qPrintable(saver.errorString()));
    const deadline::Watchdog watchdog(std::chrono::seconds(120), what);
    int sets = 0;
    while (saver.state() != QProcess::NotRunning || sets == 0) {
        time = time.addSecs(1);
        Backup::Made made;
        try {
            made = Backup::makeSet(folder, time, true);
        } catch (const ArchiveBlocked &) {
            continue; // the saves kept the diary past the wait: no set, and it says so
        }
        ++sets;
        check(fixtures::readFile(made.setPath + QFileInfo(path).fileName().prepend(u'/')));
        if (QTest::currentTestFailed())
            return;
        saver.waitForFinished(5);
    }
    QCOMPARE(saver.exitStatus(), QProcess::NormalExit);
    QCOMPARE(QString::fromUtf8(saver.readAllStandardOutput()).trimmed(), u"fatto %1 0"_s.arg(saves));
    QVERIFY(sets > 1);
}

} // namespace

void TestBackup::aSetBesideASavingCopyHoldsWholePages()
{
    const fixtures::ProgramFolderFixture folder;
    const QString path = folder.file(u"diario.dia"_s);
    writeFirstPage(path);
    setsBesideASavingCopy(folder.path(), path, 300, when(), "the sets beside a saving copy",
                          [](const QByteArray &copy) {
                              QCOMPARE(copy.size(), RecordSize);
                              checkFirstPageWhole(copy);
                          });
}

// The disk of the copies reads slowly, a piece at a time, so that a save of
// the other copy would land in the middle of a page were the diary read
// without its shared lock. Every page of every set is whole: the one being
// saved old or new, the others as they were.
void TestBackup::aSlowSetBesideASavingCopyHoldsEveryPageWhole()
{
    struct SlowReads : FileOps::Forwarding
    {
        qint64 readAt(FileOps::Handle file, qint64 offset, char *data, qint64 size) override
        {
            constexpr qint64 Piece = 512;
            for (qint64 done = 0; done < size; done += Piece) {
                const qint64 piece = std::min(Piece, size - done);
                if (Forwarding::readAt(file, offset + done, data + done, piece) != piece)
                    return -1;
                QThread::usleep(200);
            }
            return size;
        }
    };

    const fixtures::ProgramFolderFixture folder;
    const QString path = folder.file(u"diario.dia"_s);
    writeFirstPage(path);
    append(path, {2, 3, 4, 5, 6});
    const QByteArray others = fixtures::readFile(path).mid(RecordSize);
    SlowReads slow;
    const standins::FileOpsStandIn slowly(slow);
    setsBesideASavingCopy(folder.path(), path, 200, when(), "the slow sets beside a saving copy",
                          [&others](const QByteArray &copy) {
                              QCOMPARE(copy.size(), 6 * RecordSize);
                              checkFirstPageWhole(copy);
                              QVERIFY(copy.mid(RecordSize) == others);
                          });
}

void TestBackup::commandLine()
{
    const fixtures::ProgramFolderFixture folder;
    QString printed;
    QString errors;
    QTextStream out(&printed);
    QTextStream err(&errors);
    // Nothing to copy yet: said, and no set stands for a copy.
    QCOMPARE(Backup::backupFromCommandLine(folder.path(), out, err), 0);
    QCOMPARE(printed, u"Nessun diario da copiare: nessuna copia di sicurezza fatta.\n"_s);
    QCOMPARE(QDir(folder.file(u"Copie"_s)).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
    printed.clear();

    makeDiaries(folder);
    QCOMPARE(Backup::backupFromCommandLine(folder.path(), out, err), 0);
    const QList<Backup::Set> sets = Backup::listSets(folder.file(u"Copie"_s));
    QCOMPARE(sets.size(), 1);
    QCOMPARE(printed.count(u'\n'), 1);
    QVERIFY2(printed.contains(sets[0].path), qPrintable(printed));
    QCOMPARE(errors, QString());

    IniFile settings = IniFile::load(folder.file(u"Impostazioni.ini"_s));
    settings.setValue(u"Copie"_s, u"Cartella"_s, folder.file(u"staccato"_s));
    settings.save(folder.file(u"Impostazioni.ini"_s));
    printed.clear();
    QVERIFY(Backup::backupFromCommandLine(folder.path(), out, err) != 0);
    QCOMPARE(printed, QString());
    QVERIFY2(errors.contains(u"non si trova"_s), qPrintable(errors));
}

// "Copia adesso" again within a second: each set is named a second after
// the one before, so the names keep the order they were made in, and the
// keep rules leave the last one made.
void TestBackup::aSecondSetInTheSameSecond()
{
    const fixtures::ProgramFolderFixture folder;
    makeDiaries(folder);
    Backup::Made made;
    for (int n = 0; n < 3; ++n) {
        made = Backup::makeSet(folder.path(), when(), true);
        QVERIFY(made.made);
        QCOMPARE(QFileInfo(made.setPath).fileName(), Backup::setNameOf(when().addSecs(n)));
    }
    QList<Backup::Set> sets = Backup::listSets(folder.file(u"Copie"_s));
    QCOMPARE(sets.size(), 1);
    QCOMPARE(sets[0].path, made.setPath);

    // A set named a month ahead (made while the clock was wrong) leaves the
    // name of the next one alone.
    const QDateTime ahead = when().addDays(30);
    QVERIFY(Backup::makeSet(folder.path(), ahead, true).made);
    made = Backup::makeSet(folder.path(), when().addSecs(10), true);
    QCOMPARE(QFileInfo(made.setPath).fileName(), Backup::setNameOf(when().addSecs(10)));
    sets = Backup::listSets(folder.file(u"Copie"_s));
    QCOMPARE(sets.size(), 2);
    QCOMPARE(sets[0].diaries.size(), 2);
    for (const Backup::Entry &entry : sets[0].diaries)
        QVERIFY2(Backup::checkCopy(sets[0], entry).isEmpty(), qPrintable(Backup::checkCopy(sets[0], entry)));
}

void TestBackup::oneSetAtATime_data()
{
    QTest::addColumn<bool>("restoring");
    QTest::newRow("a set") << false;
    QTest::newRow("a restore") << true;
}

// While another copy of the program holds the copies folder (making a set),
// a set waits for it and a restore too, then gives up saying why, and
// nothing is made. Once it is free they go ahead.
void TestBackup::oneSetAtATime()
{
    QFETCH(bool, restoring);
    const fixtures::ProgramFolderFixture folder;
    makeDiaries(folder);
    const Backup::Made made = Backup::makeSet(folder.path(), when(), true);
    const Backup::Set set = Backup::listSets(folder.file(u"Copie"_s)).constFirst();
    const QStringList before = QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    FileOps::Operations &system = FileOps::system();
    const QString lock = folder.file(u"Copie/.ombrivo-copie.lock"_s);
    FileOps::Handle other = system.open(lock, FileOps::Open::ReadWrite, FileOps::Links::Refuse);
    if (other < 0)
        other = system.open(lock, FileOps::Open::CreateNew, FileOps::Links::Refuse);
    QVERIFY(other >= 0);
    QCOMPARE(system.lock(other, FileOps::Lock::Exclusive), FileOps::LockResult::Taken);
    Backup::setSetLockWait(300);
    QElapsedTimer waited;
    waited.start();
    try {
        if (restoring)
            Backup::restore(folder.path(), set, set.diaries[0]);
        else
            Backup::makeSet(folder.path(), when().addDays(1), true);
        QFAIL("made beside the other copy's set");
    } catch (const IoError &error) {
        QVERIFY2(error.description().contains(u"Un'altra copia di Ombrivo sta facendo una copia di sicurezza"_s),
                 qPrintable(error.description()));
    }
    QVERIFY(waited.elapsed() >= 300);
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    QCOMPARE(Backup::listSets(folder.file(u"Copie"_s)).size(), 1);
    QVERIFY(QFileInfo::exists(made.setPath));

    QVERIFY(system.close(other));
    if (restoring)
        QVERIFY(QFileInfo::exists(Backup::restore(folder.path(), set, set.diaries[0]).archivePath));
    else
        QVERIFY(Backup::makeSet(folder.path(), when().addDays(1), true).made);
}

// Two copies of the program make sets of the same folder at once (a timer's
// "ombrivo --copia" beside "Copia adesso"): neither takes the other's set
// being made for a crash's leftover, both succeed, and every set is whole.
void TestBackup::setsOfTwoCopiesAtOnce()
{
    const fixtures::ProgramFolderFixture folder;
    makeDiaries(folder);
    QProcess other;
    other.start(QStringLiteral(OMBRIVO_COPY_WORKER), {u"sets"_s, folder.path(), u"60"_s});
    QVERIFY2(other.waitForStarted(10000), qPrintable(other.errorString()));
    const deadline::Watchdog watchdog(std::chrono::seconds(120), "the sets of two copies");
    int made = 0;
    while (other.state() != QProcess::NotRunning || made < 5) {
        try {
            QVERIFY(Backup::makeSet(folder.path(), QDateTime::currentDateTime(), true).made);
        } catch (const IoError &error) {
            QFAIL(qPrintable(error.description()));
        }
        ++made;
        other.waitForFinished(1);
    }
    QCOMPARE(other.exitStatus(), QProcess::NormalExit);
    QCOMPARE(QString::fromUtf8(other.readAllStandardOutput()).trimmed(), u"fatto 60 0"_s);
    const QList<Backup::Set> sets = Backup::listSets(folder.file(u"Copie"_s));
    QVERIFY(!sets.isEmpty());
    for (const Backup::Set &set : sets) {
        QCOMPARE(set.diaries.size(), 2);
        for (const Backup::Entry &entry : set.diaries)
            QVERIFY2(Backup::checkCopy(set, entry).isEmpty(), qPrintable(Backup::checkCopy(set, entry)));
    }
    QCOMPARE(QDir(folder.file(u"Copie"_s)).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), sets.size());
}

QTEST_GUILESS_MAIN(TestBackup)
#include "tst_backup.moc"
