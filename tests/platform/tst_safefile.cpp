#include "support/FailDevice.h"
#include "support/FileSizeLimit.h"
#include "support/Fixtures.h"
#include "support/LockedFolder.h"

#include "platform/IoError.h"
#include "platform/SafeFile.h"
#include "support/SyncLog.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace fixtures;
using namespace Qt::StringLiterals;

namespace {

auto writing(const QByteArray &bytes)
{
    return [bytes](QIODevice &device) {
        if (device.write(bytes) != bytes.size())
            throw IoError(device.errorString());
    };
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Another account than the one running the test; only root can hand a file
// to it.
constexpr uid_t OtherAccount = 65534;

bool giveToOtherAccount(const QString &path)
{
    return ::geteuid() == 0 && ::chown(QFile::encodeName(path).constData(), OtherAccount, OtherAccount) == 0;
}

struct Owner
{
    uid_t uid = 0;
    mode_t mode = 0;
};

Owner ownerOf(const QString &path)
{
    struct stat status = {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return {uid_t(-1), 0};
    return {status.st_uid, mode_t(status.st_mode & 07777)};
}

} // namespace

class TestSafeFile : public QObject
{
    Q_OBJECT

private slots:
    void init() { synclog::events().clear(); }
    void cleanup()
    {
        synclog::failingPath().clear();
        synclog::failingRename().clear();
    }

    void failureKeepsOldFile_data();
    void failureKeepsOldFile();
    void replacesThenSyncsFolder();
    void folderSyncFailingAfterRenameStands();
    void rights_data();
    void rights();
    void linksNeverFollowed_data();
    void linksNeverFollowed();
    void lockedFolder_data();
    void lockedFolder();
    void readsOnlySmallRegularFiles();
};

void TestSafeFile::failureKeepsOldFile_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("writer throws half way") << u"throw"_s;
    QTest::newRow("disk full") << u"full"_s;
    // The new content is whole and synced; only its final rename fails.
    QTest::newRow("rename refused") << u"rename"_s;
}

// Whatever goes wrong before the new file is whole, the old one stays and
// no temporary file is left beside it.
void TestSafeFile::failureKeepsOldFile()
{
    QFETCH(QString, how);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"a.txt"_s);
    const QByteArray old = "contenuto precedente";
    writeFile(path, old);
    const QByteArray big(256 * 1024, 'x');
    bool threw = false;
    try {
        if (how == u"throw") {
            SafeFile::replaceFile(path, [&big](QIODevice &file) {
                FailDevice device(1000);
                device.open(QIODevice::WriteOnly);
                device.write(big);
                file.write(device.data());
                throw IoError(u"interrotto"_s);
            });
        } else if (how == u"rename") {
            synclog::failingRename() = u"a.txt"_s;
            SafeFile::replaceFile(path, writing(big));
        } else {
            const FileSizeLimit limit(4096);
            QVERIFY(limit.set());
            SafeFile::replaceFile(path, writing(big));
        }
    } catch (const IoError &) {
        threw = true;
    }
    QVERIFY(threw);
    QCOMPARE(readFile(path), old);
    QCOMPARE(filesIn(dir.path()), QStringList{u"a.txt"_s});
}

// The new file reaches the disk before it gets the name, and the folder
// holding the name after.
void TestSafeFile::replacesThenSyncsFolder()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"a.txt"_s);
    writeFile(path, "vecchio");
    SafeFile::replaceFile(path, writing("nuovo"));
    QCOMPARE(readFile(path), QByteArray("nuovo"));
    const QStringList events = synclog::events();
    const qsizetype renamed = events.indexOf(u"rename a.txt"_s);
    QVERIFY2(renamed > 0, qPrintable(events.join(u'\n')));
    // The new content (an unnamed file, where the system makes one) is synced
    // before it takes the name.
    const QString folder = QFileInfo(dir.path()).canonicalFilePath();
    QVERIFY2(events.first().startsWith(u"sync "_s + folder + u'/'), qPrintable(events.join(u'\n')));
    QCOMPARE(events.sliced(renamed).count(u"sync "_s + folder), 1);
}

// Once renamed, the new file is the one every reader sees: a folder that
// then fails to sync does not make the replacement a failure.
void TestSafeFile::folderSyncFailingAfterRenameStands()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"a.txt"_s);
    writeFile(path, "vecchio");
    synclog::failingPath() = QFileInfo(dir.path()).canonicalFilePath();
    SafeFile::replaceFile(path, writing("nuovo"));
    QCOMPARE(readFile(path), QByteArray("nuovo"));
    QVERIFY(synclog::events().contains(u"sync "_s + synclog::failingPath()));
    QVERIFY(!SafeFile::syncFolderOf(path).isEmpty());
}

void TestSafeFile::rights_data()
{
    QTest::addColumn<QString>("before"); // "none", "own" or "other"
    QTest::addColumn<int>("oldMode");
    QTest::addColumn<int>("newMode");
    QTest::newRow("new file") << u"none"_s << 0 << 0600;
    // The user's own choice stands: never widened, never narrowed.
    QTest::newRow("own file, group may read") << u"own"_s << 0640 << 0640;
    QTest::newRow("own file, all may read and write") << u"own"_s << 0666 << 0666;
    // Planted by someone else: its rights are not the user's choice, and
    // what the user writes now is the user's alone.
    QTest::newRow("another account's file, all may read and write") << u"other"_s << 0666 << 0600;
}

// A new file, and one another account left, become the user's alone; the
// user's own file keeps the rights it has.
void TestSafeFile::rights()
{
    QFETCH(QString, before);
    QFETCH(int, oldMode);
    QFETCH(int, newMode);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"a.txt"_s);
    if (before != u"none") {
        writeFile(path, "x");
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(oldMode)), 0);
    }
    if (before == u"other" && !giveToOtherAccount(path))
        QSKIP("only root can hand a file to another account");
    SafeFile::replaceFile(path, writing("y"));
    QCOMPARE(readFile(path), QByteArray("y"));
    QCOMPARE(ownerOf(path).uid, ::geteuid());
    QCOMPARE(int(ownerOf(path).mode), newMode);
}

void TestSafeFile::linksNeverFollowed_data()
{
    QTest::addColumn<QString>("how"); // "replace", "in place" or "read"
    QTest::addColumn<bool>("dangling");
    QTest::newRow("replace, link to a file") << u"replace"_s << false;
    QTest::newRow("replace, dangling link") << u"replace"_s << true;
    QTest::newRow("in place, link to a file") << u"in place"_s << false;
    QTest::newRow("read, link to a file") << u"read"_s << false;
    QTest::newRow("read, dangling link") << u"read"_s << true;
}

// A link in a file's place is neither read nor written through, whatever it
// points to: the file it names is left as it was (or not made at all), and
// the link stays.
void TestSafeFile::linksNeverFollowed()
{
    QFETCH(QString, how);
    QFETCH(bool, dangling);
    QTemporaryDir here;
    QTemporaryDir there;
    const QString target = there.filePath(u"vero.txt"_s);
    if (!dangling)
        writeFile(target, "[S]\nK=v\n");
    const QString link = here.filePath(u"collegamento.txt"_s);
    QVERIFY(QFile::link(target, link));

    if (how == u"read") {
        QByteArray data;
        QCOMPARE(SafeFile::readSmallRegularFile(link, 100, data), SafeFile::ReadResult::Unreadable);
        QCOMPARE(data, QByteArray());
    } else {
        std::unique_ptr<LockedFolder> lock;
        if (how == u"in place") {
            lock = std::make_unique<LockedFolder>(here.path());
            if (!lock->available())
                QSKIP("This file system cannot lock a folder.");
        }
        try {
            SafeFile::replaceFile(link, writing("nuovo"), SafeFile::InPlace::Allowed);
            QFAIL("written through a link");
        } catch (const IoError &error) {
            QVERIFY2(error.description().contains(u"collegamento"_s), qPrintable(error.description()));
        }
    }
    QVERIFY(QFileInfo(link).isSymLink());
    if (dangling)
        QVERIFY(!QFileInfo::exists(target));
    else
        QCOMPARE(readFile(target), QByteArray("[S]\nK=v\n"));
    QCOMPARE(filesIn(there.path()), dangling ? QStringList() : QStringList{u"vero.txt"_s});
}

void TestSafeFile::lockedFolder_data()
{
    QTest::addColumn<bool>("inPlaceAllowed");
    QTest::addColumn<bool>("othersFile");
    QTest::addColumn<bool>("written");
    QTest::newRow("in place refused") << false << false << false;
    QTest::newRow("in place allowed") << true << false << true;
    // Rewritten where it lies, it would keep its owner and its rights: the
    // other account would read what the user wrote.
    QTest::newRow("in place allowed, another account's file") << true << true << false;
}

// A folder that cannot take a temporary file: the file itself, still
// writable, is rewritten where it lies only when that is allowed, and only
// when it is the user's own.
void TestSafeFile::lockedFolder()
{
    QFETCH(bool, inPlaceAllowed);
    QFETCH(bool, othersFile);
    QFETCH(bool, written);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"a.txt"_s);
    writeFile(path, "vecchio contenuto, più lungo");
    if (othersFile) {
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0666), 0);
        if (!giveToOtherAccount(path))
            QSKIP("only root can hand a file to another account");
    }
    LockedFolder lock(dir.path());
    if (!lock.available())
        QSKIP("This file system cannot lock a folder.");
    const auto inPlace = inPlaceAllowed ? SafeFile::InPlace::Allowed : SafeFile::InPlace::Refused;
    if (written) {
        SafeFile::replaceFile(path, writing("nuovo"), inPlace);
        QCOMPARE(readFile(path), QByteArray("nuovo"));
    } else {
        QVERIFY_THROWS_EXCEPTION(IoError, SafeFile::replaceFile(path, writing("nuovo"), inPlace));
        QCOMPARE(readFile(path), QByteArray("vecchio contenuto, più lungo"));
    }
}

void TestSafeFile::readsOnlySmallRegularFiles()
{
    QTemporaryDir dir;
    QByteArray data;
    using SafeFile::ReadResult;
    QCOMPARE(SafeFile::readSmallRegularFile(dir.filePath(u"manca"_s), 10, data), ReadResult::Missing);
    QCOMPARE(SafeFile::readSmallRegularFile(dir.path(), 10, data), ReadResult::Unreadable);
    writeFile(dir.filePath(u"dieci"_s), "0123456789");
    QCOMPARE(SafeFile::readSmallRegularFile(dir.filePath(u"dieci"_s), 9, data), ReadResult::Unreadable);
    QCOMPARE(SafeFile::readSmallRegularFile(dir.filePath(u"dieci"_s), 10, data), ReadResult::Read);
    QCOMPARE(data, QByteArray("0123456789"));
}

QTEST_GUILESS_MAIN(TestSafeFile)
#include "tst_safefile.moc"
