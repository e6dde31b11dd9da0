#include "support/FailDevice.h"
#include "support/Fixtures.h"
#include "support/LockedFolder.h"

#include "SyncLog.h"
#include "platform/IoError.h"
#include "platform/SafeFile.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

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

// A write that fails only when the data goes down to the file: a file size
// limit stands in for a full disk.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = m_saved;
        small.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }

private:
    rlimit m_saved{};
    void (*m_handler)(int) = nullptr;
};

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

} // namespace

class TestSafeFile : public QObject
{
    Q_OBJECT

private slots:
    void init() { synclog::events().clear(); }
    void cleanup() { synclog::failingPath().clear(); }

    void failureKeepsOldFile_data();
    void failureKeepsOldFile();
    void replacesThenSyncsFolder();
    void folderSyncFailingAfterRenameStands();
    void rights();
    void throughLink();
    void lockedFolder_data();
    void lockedFolder();
    void readsOnlySmallRegularFiles();
};

void TestSafeFile::failureKeepsOldFile_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("writer throws half way") << u"throw"_s;
    QTest::newRow("disk full") << u"full"_s;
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
        } else {
            const FileSizeLimit limit(4096);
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

// A new file is its owner's alone; an existing one keeps the rights it has,
// neither widened nor narrowed.
void TestSafeFile::rights()
{
    QTemporaryDir dir;
    const QString fresh = dir.filePath(u"nuovo.txt"_s);
    SafeFile::replaceFile(fresh, writing("x"));
    QCOMPARE(QFileInfo(fresh).permissions() & QFileDevice::Permissions(0x7077),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    const QString shared = dir.filePath(u"condiviso.txt"_s);
    writeFile(shared, "x");
    const auto groupRead = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    QVERIFY(QFile::setPermissions(shared, groupRead));
    SafeFile::replaceFile(shared, writing("y"));
    QCOMPARE(QFileInfo(shared).permissions() & QFileDevice::Permissions(0x7077), groupRead);
}

// Through a link, the target is replaced, the link stays a link, and the
// folder synced is the one where the rename happened: the target's.
void TestSafeFile::throughLink()
{
    QTemporaryDir here;
    QTemporaryDir there;
    const QString target = there.filePath(u"vero.txt"_s);
    writeFile(target, "vecchio");
    const QString link = here.filePath(u"collegamento.txt"_s);
    QVERIFY(QFile::link(target, link));
    SafeFile::replaceFile(link, writing("nuovo"));
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(readFile(target), QByteArray("nuovo"));
    const QStringList events = synclog::events();
    const qsizetype renamed = events.indexOf(u"rename vero.txt"_s);
    QVERIFY2(renamed >= 0, qPrintable(events.join(u'\n')));
    QVERIFY2(events.sliced(renamed).contains(u"sync "_s + QFileInfo(there.path()).canonicalFilePath()),
             qPrintable(events.join(u'\n')));
}

void TestSafeFile::lockedFolder_data()
{
    QTest::addColumn<bool>("inPlaceAllowed");
    QTest::newRow("in place refused") << false;
    QTest::newRow("in place allowed") << true;
}

// A folder that cannot take a temporary file: the file itself, still
// writable, is rewritten where it lies only when that is allowed.
void TestSafeFile::lockedFolder()
{
    QFETCH(bool, inPlaceAllowed);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"a.txt"_s);
    writeFile(path, "vecchio contenuto, più lungo");
    LockedFolder lock(dir.path());
    if (!lock.available())
        QSKIP("This file system cannot lock a folder.");
    const auto inPlace = inPlaceAllowed ? SafeFile::InPlace::Allowed : SafeFile::InPlace::Refused;
    if (inPlaceAllowed) {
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
