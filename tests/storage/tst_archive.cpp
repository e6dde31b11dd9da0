/*
 * Checks the diary archive byte by byte: a file is a run of 5610-byte pages, and a page is a row
 * of fixed-width text fields in Windows-1252. The first tests work on a single record in memory.
 * The later ones build a file in a fixture folder of their own, act on it through Archive, the
 * journaled writers or ScanArchive, and then mostly compare the raw bytes on disk, so an error
 * shared by reader and writer cannot hide. Page numbers given or returned by the page functions
 * start at 1, while SeekRecord counts from 0.
 */
#include "support/Fixtures.h"

#include "platform/FileOps.h"
#include "platform/IoError.h"
#include "storage/Archive.h"
#include "storage/Journal.h"
#include "storage/Page.h"

#include <QDir>
#include <QScopeGuard>
#include <QTest>

#include <cstdio>
#include <unistd.h>

using namespace fixtures;
using namespace Qt::StringLiterals;

namespace {

// Puts another file in the diary's place once, at the instant the diary's
// lock is asked for: what another copy's conversion does while this one
// waits for the lock.
class ReplacedAtLock final : public FileOps::Forwarding
{
public:
    // The replacement must already exist under its own name when the first lock is asked for,
    // because the rename uses it up.
    ReplacedAtLock(const QString &replacement, const QString &diary) : m_replacement(replacement), m_diary(diary) {}

    FileOps::LockResult lock(FileOps::Handle file, FileOps::Lock how) override
    {
        // A release of the lock also comes through here and must not set off the swap. The flag
        // lets one swap happen at most: after the rename the replacement's name is gone, so a
        // second try, when the reopened diary is locked in its turn, would end in qFatal.
        if (!m_replaced && how != FileOps::Lock::Unlocked) {
            m_replaced = true;
            // A rename within one folder changes the name in a single step. The handle opened
            // before keeps referring to the old file, which is the state the code under test has
            // to notice.
            if (std::rename(QFile::encodeName(m_replacement).constData(), QFile::encodeName(m_diary).constData()) != 0)
                qFatal("cannot rename %s", qPrintable(m_replacement));
        }
        // The real lock is taken after the swap, so it succeeds on a file that no longer has the
        // diary's name.
        return Forwarding::lock(file, how);
    }

private:
    QString m_replacement;
    QString m_diary;
    bool m_replaced = false;
};

} // namespace

// Qt Test calls the private slots in the order of their declaration. A slot ending in _data runs
// before the test it is named after and gives it rows; the test then runs once per row, fetching
// the values by column name.
class TestArchive : public QObject
{
    Q_OBJECT

private slots:
    void fieldLayout_data();
    void fieldLayout();
    void cutAtWidth();
    void fieldWithoutTerminator();
    void bytesAfterTerminatorUntouched();
    void completedFlag_data();
    void completedFlag();
    void windows1252RoundTrip();
    void blanksKept();
    void recordCountIgnoresRemainder();
    void appendOverwritesRemainder();
    void overwriteLeavesNeighboursIntact();
    void readPastEndFails();
    void lastPossiblePage();
    void openOfMissingFileMakesNone();
    void openTrimsPath();
    void openFailsWhenNeitherWorks();
    void readOnlyFileFailsAndStaysUntouched();
    void writeFailureReported();
    void tooLongPathFails();
    void pathAtTheLimit_data();
    void pathAtTheLimit();
    void scanReadsEveryPageInOrder();
    void scanOfEmptyAndMissingArchive();
    void scanOfShrinkingArchive();
    void fileReplacedWhileLockingIsReopened_data();
    void fileReplacedWhileLockingIsReopened();
    void diaryThroughLink_data();
    void diaryThroughLink();

private:
    ProgramFolderFixture *m_folder = nullptr;
};

// Each offset is the previous offset plus the previous width, for example 51 + 121 = 172 for Data.
// Note ends at 5356 + 251 = 5607, where the three bytes of the completed flag begin; completedFlag
// covers those.
void TestArchive::fieldLayout_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("width");
    QTest::newRow("Autore") << int(Field::Autore) << 0 << 51;
    QTest::newRow("Titolo") << int(Field::Titolo) << 51 << 121;
    QTest::newRow("Data") << int(Field::Data) << 172 << 11;
    QTest::newRow("Luogo") << int(Field::Luogo) << 183 << 51;
    QTest::newRow("Testo") << int(Field::Testo) << 234 << 5001;
    QTest::newRow("Destinatario") << int(Field::Destinatario) << 5235 << 121;
    QTest::newRow("Note") << int(Field::Note) << 5356 << 251;
}

// Filling a field to its limit writes exactly width-1 bytes and the zero at
// the field's own offset, nothing outside it.
void TestArchive::fieldLayout()
{
    QFETCH(int, field);
    QFETCH(int, offset);
    QFETCH(int, width);
    TScheda record;
    // A filler that is neither 'x' nor zero makes a byte that was never written distinguishable
    // from one written by mistake.
    record.bytes.fill('\x7F');
    // The text is 20 characters longer than the field's whole width, so a missing cut would spill
    // into the next field and show up there.
    SetFieldText(record, Field(field), QString(width + 20, u'x'));
    for (int i = 0; i < RecordSize; ++i) {
        // For Autore this expects 'x' in bytes 0 to 49, zero in byte 50 and the filler from byte
        // 51 on.
        const char expected = (i >= offset && i < offset + width - 1) ? 'x' : (i == offset + width - 1 ? '\0' : '\x7F');
        QVERIFY2(record.bytes[size_t(i)] == expected, qPrintable(QStringLiteral("byte %1").arg(i)));
    }
    QCOMPARE(FieldText(record, Field(field)), QString(width - 1, u'x'));
}

void TestArchive::cutAtWidth()
{
    TScheda record;
    // Autore is 51 bytes wide: 50 characters fit whole, with the zero in the last byte, index 50.
    // The 60 characters tried next lose the ten c's.
    SetFieldText(record, Field::Autore, QString(50, u'a'));
    QCOMPARE(record.bytes[50], '\0');
    QCOMPARE(FieldText(record, Field::Autore), QString(50, u'a'));
    SetFieldText(record, Field::Autore, QString(50, u'b') + QString(10, u'c'));
    QCOMPARE(FieldText(record, Field::Autore), QString(50, u'b'));
    // The cut counts bytes of the code page, one per character.
    SetFieldText(record, Field::Data, QStringLiteral("05/03/2024 ore 10"));
    QCOMPARE(FieldText(record, Field::Data), QStringLiteral("05/03/2024"));
}

// A field filled to its last byte with no zero is still readable: the width ends the text, so all
// 51 z's come back and the 'T' that belongs to Titolo does not.
void TestArchive::fieldWithoutTerminator()
{
    TScheda record;
    std::fill_n(record.bytes.begin(), 51, 'z');
    record.bytes[51] = 'T';
    record.bytes[52] = 0;
    QCOMPARE(FieldText(record, Field::Autore), QString(51, u'z'));
    QCOMPARE(FieldText(record, Field::Titolo), QStringLiteral("T"));
}

// Setting a shorter text writes the text and its zero, and leaves the rest of the field as it was.
// "Pisa" and its zero take the five bytes of "Roma ", so "Capitale" stays behind them in the file
// while reading stops at the zero.
void TestArchive::bytesAfterTerminatorUntouched()
{
    TScheda record;
    SetFieldText(record, Field::Luogo, QStringLiteral("Roma Capitale"));
    SetFieldText(record, Field::Luogo, QStringLiteral("Pisa"));
    QCOMPARE(FieldText(record, Field::Luogo), QStringLiteral("Pisa"));
    QCOMPARE(QByteArray(record.bytes.data() + 183, 14), QByteArray("Pisa\0Capitale\0", 14));
}

void TestArchive::completedFlag_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    // The lengths are given explicitly because the zero byte belongs to the value; without them
    // the array would end before it.
    QTest::newRow("si") << QByteArray("\x53\xEC\x00", 3) << QStringLiteral("S\u00EC");
    QTest::newRow("no") << QByteArray("\x4E\x6F\x00", 3) << QStringLiteral("No");
    QTest::newRow("zeros") << QByteArray(3, '\0') << QString();
    // Reading hands back whatever text the flag holds, without turning it into one of the two
    // standard values.
    QTest::newRow("Si without accent") << QByteArray("Si\0", 3) << QStringLiteral("Si");
    QTest::newRow("no terminator") << QByteArray("Noo", 3) << QStringLiteral("Noo");
}

void TestArchive::completedFlag()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    TScheda record;
    // The bytes are placed directly, not through SetCompleted, so that values which that function
    // does not write can be read too.
    std::copy(bytes.begin(), bytes.end(), record.bytes.begin() + 5607);
    QCOMPARE(FieldText(record, Field::Completato), text);

    // Starting from each row's bytes, setting the flag must replace all three, including the last
    // 'o' of the row without a terminator.
    SetCompleted(record, true);
    QCOMPARE(QByteArray(record.bytes.data() + 5607, 3), QByteArray("\x53\xEC\x00", 3));
    QCOMPARE(FieldText(record, Field::Completato), QString::fromUtf16(CompletedYes));
    SetCompleted(record, false);
    QCOMPARE(QByteArray(record.bytes.data() + 5607, 3), QByteArray("\x4E\x6F\x00", 3));
}

void TestArchive::windows1252RoundTrip()
{
    TScheda record;
    // Euro sign and accented letters of the code page, a Chinese character
    // and a character from outside the basic plane (one '?' each), and a
    // letter whose accent the code page lacks (best fit to its base letter).
    SetFieldText(record, Field::Note, QStringLiteral("\u20AC \u00E8\u00E0 \u4E2D \U0001F600 \u0101"));
    // Ten bytes of text and the terminator make eleven; the twelfth expected byte is the literal's
    // own closing zero, so the byte after the terminator must be zero as well. The character
    // outside the basic plane is two UTF-16 units but must give one '?', not two.
    QCOMPARE(QByteArray(record.bytes.data() + 5356, 12), QByteArray("\x80 \xE8\xE0 ? ? a\0", 12));
    QCOMPARE(FieldText(record, Field::Note), QStringLiteral("\u20AC \u00E8\u00E0 ? ? a"));
    // Every byte of the code page comes back as itself.
    QByteArray all;
    // Zero is left out because it would end the text. Byte b therefore stands at index b - 1,
    // which explains the subtractions below.
    for (int b = 1; b < 256; ++b)
        all.append(char(b));
    std::copy(all.begin(), all.end(), record.bytes.begin() + 234);
    record.bytes[234 + 255] = 0;
    const QString text = FieldText(record, Field::Testo);
    QCOMPARE(text.size(), 255);
    QCOMPARE(text.at(0x80 - 1), QChar(0x20AC));
    // Windows-1252 assigns no character to 0x81. It has to come back as the control character of
    // the same number, otherwise reading and saving a page would change such a byte.
    QCOMPARE(text.at(0x81 - 1), QChar(0x0081));
    SetFieldText(record, Field::Testo, text);
    QCOMPARE(QByteArray(record.bytes.data() + 234, 255), all);
}

// Field text is not trimmed, unlike the path in openTrimsPath, and line ends are stored as the two
// bytes CR and LF without conversion.
void TestArchive::blanksKept()
{
    TScheda record;
    SetFieldText(record, Field::Autore, QStringLiteral("  Anna \t"));
    QCOMPARE(FieldText(record, Field::Autore), QStringLiteral("  Anna \t"));
    SetFieldText(record, Field::Testo, QStringLiteral("riga 1\r\nriga 2"));
    QCOMPARE(QByteArray(record.bytes.data() + 234, 15), QByteArray("riga 1\r\nriga 2\0", 15));
}

void TestArchive::recordCountIgnoresRemainder()
{
    ProgramFolderFixture folder;
    const QString path = folder.file(QStringLiteral("d.dia"));
    // The file has 2 * 5610 + 100 = 11320 bytes. The count is the number of whole pages, so the
    // last 100 bytes are not a third one.
    writeFile(path, numberedPage(1) + numberedPage(2) + QByteArray(100, 'r'));
    Archive archive = Archive::OpenArchive(path);
    QCOMPARE(archive.RecordCount(), 2);
    // Position 1 is the second page. Reading moves the position on to 2, which equals the count,
    // and AtEnd turns true although 100 bytes still follow.
    archive.SeekRecord(1);
    QVERIFY(!archive.AtEnd());
    const TScheda second = archive.ReadRecord();
    QCOMPARE(archive.RecordPosition(), 2);
    QVERIFY(archive.AtEnd());
    QCOMPARE(FieldText(second, Field::Autore), QStringLiteral("Autore 2"));
}

void TestArchive::appendOverwritesRemainder()
{
    ProgramFolderFixture folder;
    const QString path = folder.file(QStringLiteral("d.dia"));
    const QByteArray two = numberedPage(1) + numberedPage(2);
    writeFile(path, two + QByteArray(100, 'r'));
    {
        Archive archive = Archive::OpenArchive(path, ArchiveAccess::Write);
        TScheda record;
        SetFieldText(record, Field::Autore, QStringLiteral("Nuovo"));
        // The new page starts at the end of the last whole page, offset 11220, and not at the end
        // of the file. Starting after the remainder would put this page, and those added later,
        // out of step with the 5610-byte grid.
        QCOMPARE(AppendLocked(archive.handle(), path, record), 3);
        archive.CloseArchive();
    }
    const QByteArray after = readFile(path);
    QCOMPARE(after.size(), 3 * PageSize);
    QCOMPARE(after.left(2 * PageSize), two);
    QCOMPARE(after.mid(11220, 6), QByteArray("Nuovo\0", 6));
}

void TestArchive::overwriteLeavesNeighboursIntact()
{
    ProgramFolderFixture folder;
    const QString path = folder.file(QStringLiteral("d.dia"));
    const QByteArray before = numberedPage(1) + numberedPage(2) + numberedPage(3);
    writeFile(path, before);
    {
        Archive archive = Archive::OpenArchive(path, ArchiveAccess::Write);
        archive.SeekRecord(1);
        TScheda record = archive.ReadRecord();
        SetFieldText(record, Field::Titolo, QStringLiteral("Cambiato"));
        // ReadRecord has moved the archive's position past the page, but the write goes by the
        // page number passed here: 2, the same page that SeekRecord(1) chose.
        WriteOverJournaled(archive.handle(), path, 2, record);
    }
    const QByteArray after = readFile(path);
    QCOMPARE(after.size(), before.size());
    QCOMPARE(after.left(PageSize), before.left(PageSize));
    QCOMPARE(after.mid(2 * PageSize), before.mid(2 * PageSize));
    // Titolo lies 51 bytes into its page, so the changed text is looked for at 5610 + 51 = 5661.
    QCOMPARE(after.mid(PageSize + 51, 9), QByteArray("Cambiato\0", 9));
}

// Moving to the end of the whole pages is allowed; it is the read there that fails, since 10 bytes
// are not a page. A negative position is refused by the move itself.
void TestArchive::readPastEndFails()
{
    ProgramFolderFixture folder;
    const QString path = folder.file(QStringLiteral("d.dia"));
    writeFile(path, numberedPage(1) + QByteArray(10, 'r'));
    Archive archive = Archive::OpenArchive(path);
    archive.SeekRecord(1);
    QVERIFY_THROWS_EXCEPTION(IoError, archive.ReadRecord());
    QVERIFY_THROWS_EXCEPTION(IoError, archive.SeekRecord(-1));
}

// The last page must end within 32-bit signed offsets: page 382 795 is the
// last one an archive can hold, a write of page 382 796 fails and writes
// nothing.
void TestArchive::lastPossiblePage()
{
    QCOMPARE(MaxPages, 382795);
    ProgramFolderFixture folder;
    const QString path = folder.file(QStringLiteral("d.dia"));
    // Sparse files: nothing is really written in between.
    writeFile(path, {});
    // 382795 * 5610 = 2147479950 bytes, which leaves 3697 bytes below the 32-bit limit, too few
    // for another page.
    QVERIFY(QFile::resize(path, qint64(MaxPages) * RecordSize));
    Archive archive = Archive::OpenArchive(path, ArchiveAccess::Write);
    QVERIFY_THROWS_EXCEPTION(IoError, AppendLocked(archive.handle(), path, TScheda{}));
    QCOMPARE(QFileInfo(path).size(), qint64(MaxPages) * RecordSize);
    // The file shrinks by one page while the archive stays open. The append must go by the size
    // the file has now, and fills the last free place.
    QVERIFY(QFile::resize(path, qint64(MaxPages - 1) * RecordSize));
    QCOMPARE(AppendLocked(archive.handle(), path, TScheda{}), MaxPages);
    QCOMPARE(archive.RecordCount(), MaxPages);
    QVERIFY(qint64(MaxPages) * RecordSize - 1 <= 2147483647); // the last byte of the last page
    QVERIFY(qint64(MaxPages + 1) * RecordSize - 1 > 2147483647);
}

// Only the create screen makes a diary: an opening of a name with nothing
// there (a diary deleted by another copy) says so and leaves the name free.
void TestArchive::openOfMissingFileMakesNone()
{
    ProgramFolderFixture folder;
    const QString path = folder.file(QStringLiteral("nuovo.dia"));
    QVERIFY_THROWS_EXCEPTION(ArchiveBlocked, Archive::OpenArchive(path));
    // Write access must not create the file either, so both kinds of opening are tried before
    // looking for it.
    QVERIFY_THROWS_EXCEPTION(ArchiveBlocked, Archive::OpenArchive(path, ArchiveAccess::Write));
    QVERIFY(!QFileInfo::exists(path));
}

// Blanks and tabs around the path are dropped before opening; the count of 1 shows that the
// existing diary was reached.
void TestArchive::openTrimsPath()
{
    ProgramFolderFixture folder;
    const QString path = folder.file(QStringLiteral("d.dia"));
    writeFile(path, numberedPage(1));
    Archive archive = Archive::OpenArchive(QStringLiteral("  ") + path + QStringLiteral(" \t"));
    QCOMPARE(archive.RecordCount(), 1);
}

// As root nothing stops a write by permissions: a folder standing where the
// archive should be makes both the opening and the creation fail.
void TestArchive::openFailsWhenNeitherWorks()
{
    ProgramFolderFixture folder;
    const QString path = folder.file(QStringLiteral("cartella.dia"));
    QVERIFY(QDir().mkpath(path));
    QVERIFY_THROWS_EXCEPTION(IoError, Archive::OpenArchive(path));
    QVERIFY(QFileInfo(path).isDir());
    // The second case is a path whose parent folder does not exist.
    QVERIFY_THROWS_EXCEPTION(IoError, Archive::OpenArchive(folder.file(QStringLiteral("manca/d.dia"))));
}

void TestArchive::readOnlyFileFailsAndStaysUntouched()
{
    if (::geteuid() == 0)
        QSKIP("permissions do not stop root; run as an ordinary user to check this case");
    ProgramFolderFixture folder;
    const QString path = folder.file(QStringLiteral("sola.dia"));
    const QByteArray bytes = numberedPage(1);
    writeFile(path, bytes);
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner));
    // The access left at its default already needs permission to write: a file its owner may only
    // read is refused, not opened for reading alone.
    QVERIFY_THROWS_EXCEPTION(IoError, Archive::OpenArchive(path));
    QCOMPARE(readFile(path), bytes);
}

// On Linux a write to /dev/full fails with "no space left on device". The opening has to succeed,
// so that the error comes from the append and must be passed on as IoError.
void TestArchive::writeFailureReported()
{
    // A device that accepts the opening but refuses every write.
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        QSKIP("no /dev/full here");
    const QString device = QStringLiteral("/dev/full");
    Archive archive = Archive::OpenArchive(device, ArchiveAccess::Write);
    QVERIFY_THROWS_EXCEPTION(IoError, AppendLocked(archive.handle(), device, TScheda{}));
}

void TestArchive::tooLongPathFails()
{
    ProgramFolderFixture folder;
    // The name is sized from the folder's path, whose length varies with the machine. With a
    // folder path of 40 characters it gets 220 n's and ".dia", which makes 264 in all.
    const QString name = QString(260 - folder.path().size(), u'n') + QStringLiteral(".dia");
    QVERIFY(folder.file(name).size() > 259);
    QVERIFY_THROWS_EXCEPTION(IoError, Archive::OpenArchive(folder.file(name)));
    QVERIFY(!QFile::exists(folder.file(name)));
}

void TestArchive::pathAtTheLimit_data()
{
    QTest::addColumn<int>("pathLength");
    QTest::addColumn<bool>("opens");
    QTest::newRow("259 characters") << 259 << true;
    QTest::newRow("260 characters") << 260 << false;
}

// An archive whose path has 259 characters opens, reads and writes; one of
// 260 is refused even when the file exists, and stays as it was.
void TestArchive::pathAtTheLimit()
{
    QFETCH(int, pathLength);
    QFETCH(bool, opens);
    ProgramFolderFixture folder;
    // The 4 is the length of ".dia". For a limit of 259 and a folder path of 40 characters, 215
    // n's are needed: 40 + 215 + 4 = 259. The next line checks the sum, since a path one character
    // off would test the wrong side of the limit.
    const QString path = folder.file(QString(pathLength - int(folder.path().size()) - 4, u'n') + u".dia");
    QCOMPARE(path.size(), pathLength);
    const QByteArray bytes = numberedPage(1);
    writeFile(path, bytes);
    if (!opens) {
        QVERIFY_THROWS_EXCEPTION(IoError, Archive::OpenArchive(path));
        QVERIFY_THROWS_EXCEPTION(IoError, ScanArchive(path, [](int, RecordView) { return true; }));
        QCOMPARE(readFile(path), bytes);
        return;
    }
    Archive archive = Archive::OpenArchive(path);
    QCOMPARE(archive.RecordCount(), 1);
    const TScheda record = archive.ReadRecord();
    QCOMPARE(FieldText(record, Field::Titolo), QStringLiteral("Titolo 1"));
    // The reading archive is closed before the same variable takes the one opened for writing.
    archive.CloseArchive();
    archive = Archive::OpenArchive(path, ArchiveAccess::Write);
    QCOMPARE(AppendLocked(archive.handle(), path, record), 2);
    archive.CloseArchive();
    // The record read from page 1 is appended unchanged, so the file must be the same page twice;
    // this also shows that a whole page survives reading and writing.
    QCOMPARE(readFile(path), bytes + bytes);
    int seen = 0;
    // The result is true at every call, since the counter has just been raised, so the scan goes
    // on to the end.
    ScanArchive(path, [&seen](int, RecordView) { return ++seen > 0; });
    QCOMPARE(seen, 2);
}

void TestArchive::scanReadsEveryPageInOrder()
{
    ProgramFolderFixture folder;
    const QString path = folder.file(QStringLiteral("d.dia"));
    QByteArray bytes;
    const int pages = 600; // more than one buffer's worth
    for (int i = 1; i <= pages; ++i)
        bytes += numberedPage(i);
    // The 17 bytes after the last page must not reach the callback as a page.
    writeFile(path, bytes + QByteArray(17, 'r'));
    int seen = 0;
    ScanArchive(path, [&](int number, RecordView record) {
        ++seen;
        // Comparing the number with the running count catches a page skipped or repeated, and
        // comparing the text catches one delivered under another's number, above all where one
        // buffer ends and the next begins.
        if (number != seen || record.fieldText(Field::Autore) != QStringLiteral("Autore %1").arg(number))
            return false;
        return true;
    });
    QCOMPARE(seen, pages);

    int stoppedAt = 0;
    ScanArchive(path, [&](int number, RecordView) {
        stoppedAt = number;
        // Returning false ends the scan without an error, and no further page is handed over: the
        // last number seen is 3.
        return number < 3;
    });
    QCOMPARE(stoppedAt, 3);
}

// A file cut short during the scan still hands over every whole page read
// before its new end, then fails.
void TestArchive::scanOfShrinkingArchive()
{
    ProgramFolderFixture folder;
    const QString path = folder.file(QStringLiteral("d.dia"));
    QByteArray bytes;
    for (int n = 1; n <= 300; ++n)
        bytes += numberedPage(n);
    writeFile(path, bytes);
    int seen = 0;
    QVERIFY_THROWS_EXCEPTION(IoError, ScanArchive(path, [&](int number, RecordView record) {
                                 // The cut happens inside the first callback, when the first
                                 // buffer has already been read. It leaves 260 whole pages and 100
                                 // bytes, and page 260 must still be delivered before the failure.
                                 if (number == 1)
                                     QFile::resize(path, qint64(260) * PageSize + 100);
                                 seen = number;
                                 // A page with the wrong content would return false and end the
                                 // scan quietly, and the missing exception would then fail the
                                 // test.
                                 return record.fieldText(Field::Autore) == QStringLiteral("Autore %1").arg(number);
                             }));
    QCOMPARE(seen, 260);
}

// A missing file and an empty one are different cases: the first is an error and is not created by
// the scan, the second is a valid diary with no pages, for which the callback is not called.
void TestArchive::scanOfEmptyAndMissingArchive()
{
    ProgramFolderFixture folder;
    const QString path = folder.file(QStringLiteral("vuoto.dia"));
    int seen = 0;
    QVERIFY_THROWS_EXCEPTION(ArchiveBlocked, ScanArchive(path, [&](int, RecordView) { return ++seen, true; }));
    QVERIFY(!QFileInfo::exists(path));
    writeFile(path, QByteArray());
    ScanArchive(path, [&](int, RecordView) { return ++seen, true; });
    QCOMPARE(seen, 0);
}

void TestArchive::fileReplacedWhileLockingIsReopened_data()
{
    QTest::addColumn<bool>("save");
    QTest::newRow("a page added") << true;
    QTest::newRow("a page read") << false;
}

// Another copy put a new file in the diary's place while this one opened it:
// the page goes to, or comes from, the file that has the diary's name now,
// never the one it replaced, whose pages nobody reads any more.
void TestArchive::fileReplacedWhileLockingIsReopened()
{
    QFETCH(bool, save);
    ProgramFolderFixture folder;
    const QString path = folder.file(u"d.dia"_s);
    const QString replaced = folder.file(u"vecchio.dia"_s);
    writeFile(path, numberedPage(1));
    // A second hard link keeps the old file reachable after the rename has taken its first name
    // away, so its bytes can be checked at the end.
    QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(replaced).constData()), 0);
    const QByteArray replacement = numberedPage(2) + numberedPage(3);
    writeFile(folder.file(u"d.dia-new"_s), replacement);

    ReplacedAtLock replacing(folder.file(u"d.dia-new"_s), path);
    {
        const standins::FileOpsStandIn standIn(replacing);
        try {
            if (save) {
                TScheda record;
                const QByteArray added = numberedPage(9);
                std::copy(added.begin(), added.end(), record.bytes.begin());
                // Page number 0 asks for a new page. The replacement holds two, so the answer is
                // 3; an append to the old file, which has one, would give 2.
                QCOMPARE(SavePage(path, record, 0), 3);
            } else {
                // Page 2 of the replacement was built as numberedPage(3), hence the text "Autore
                // 3". The old file has no second page.
                QCOMPARE(FieldText(ReadPage(path, 2), Field::Autore), u"Autore 3"_s);
            }
        } catch (const IoError &error) {
            QFAIL(qPrintable(error.description()));
        }
    }
    // Both files are compared whole: the new one has gained the page or is unchanged, and the old
    // one is unchanged in either case.
    QCOMPARE(readFile(path), save ? replacement + numberedPage(9) : replacement);
    QCOMPARE(readFile(replaced), numberedPage(1));
}

void TestArchive::diaryThroughLink_data()
{
    QTest::addColumn<FileOps::Links>("links");
    QTest::newRow("refused") << FileOps::Links::Refuse;
    QTest::newRow("followed") << FileOps::Links::Follow;
}

// Where links are refused, a diary's name that is a link is neither opened
// nor saved through, and the file it leads to stays byte for byte; where
// they are followed, the linked file is the diary.
void TestArchive::diaryThroughLink()
{
    QFETCH(FileOps::Links, links);
    ProgramFolderFixture folder;
    const QString target = folder.file(u"altrove.dia"_s);
    const QString path = folder.file(u"d.dia"_s);
    writeFile(target, numberedPage(1));
    QVERIFY(QFile::link(target, path));
    // The link policy is shared by the whole program, so it must go back to Follow however this
    // function ends, including the early return and a failed check. The guard is set up before the
    // policy changes.
    const auto policy = qScopeGuard([] { FileOps::setArchiveLinks(FileOps::Links::Follow); });
    FileOps::setArchiveLinks(links);
    TScheda record;
    const QByteArray added = numberedPage(2);
    std::copy(added.begin(), added.end(), record.bytes.begin());

    if (links == FileOps::Links::Follow) {
        // The target holds one page, so the page added through the link becomes number 2, and it
        // must appear in the target itself.
        QCOMPARE(SavePage(path, record, 0), 2);
        QCOMPARE(readFile(target), numberedPage(1) + numberedPage(2));
        return;
    }
    for (const bool save : {false, true}) {
        try {
            if (save)
                SavePage(path, record, 0);
            else
                Archive::OpenArchive(path, ArchiveAccess::Read);
            QFAIL("a diary was reached through a link");
        } catch (const IoError &error) {
            // The message must name the symbolic link, so that a failure for some other reason
            // does not pass for the refusal.
            QVERIFY2(error.description().contains(u"collegamento simbolico"_s), qPrintable(error.description()));
        }
    }
    QCOMPARE(readFile(target), numberedPage(1));
    // The name must still be a link: a save that put a regular file in its place would leave the
    // target intact and go unnoticed by the check above.
    QVERIFY(QFileInfo(path).isSymLink());
}

// Runs the tests with a core application only, so no display is needed. The moc output is included
// below because the Q_OBJECT class is declared in a source file, not in a header.
QTEST_GUILESS_MAIN(TestArchive)
#include "tst_archive.moc"
