#include "CrashLog.h"
#include "support/Fixtures.h"
#include "support/StandIns.h"

#include "access/DiaryKey.h"
#include "access/PasswordFile.h"
#include "platform/CodePage.h"
#include "storage/Archive.h"
#include "storage/Diary.h"
#include "storage/DiaryConversion.h"
#include "storage/DiaryFiles.h"
#include "storage/ReservedCipher.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

// The diary as the editor opens it.
using EditorDiary = Diary;

using namespace fixtures;
using namespace Qt::StringLiterals;
using DiaryConversion::Direction;

namespace {

const QString DiaryName = u"diario.dia"_s;
const QString Password = u"ALFA"_s;
const int TestoAt = FieldLayoutOf(Field::Testo).offset;
const int TestoWidth = FieldLayoutOf(Field::Testo).width;

QByteArray everyWindows1252Byte()
{
    QByteArray bytes;
    for (int b = 1; b < 256; ++b)
        bytes.append(char(b));
    return bytes;
}

// A page whose other fields name its number, holding the given text.
QByteArray pageWithText(int n, const QByteArray &text)
{
    const QByteArray k = QByteArray::number(n);
    return page({"Autore " + k, "Titolo " + k, "0" + k + "/01/2024", "Luogo " + k, text, "Destinatario " + k,
                 "Note " + k, n % 2 ? QByteArrayLiteral("S\xEC") : QByteArrayLiteral("No")});
}

// The texts of a diary that shows every kind of text a page holds.
QList<QByteArray> sampleTexts()
{
    return {QByteArray(),
            QByteArray("x"),
            QByteArray("prima riga\r\nseconda riga\r\n"),
            everyWindows1252Byte(),
            QByteArray(ReservedCipher::UsableSize, 'z'),
            QByteArray("Il segreto di pagina sei")};
}

QByteArray diaryOf(const QList<QByteArray> &texts)
{
    QByteArray bytes;
    for (int i = 0; i < texts.size(); ++i)
        bytes += pageWithText(i + 1, texts[i]);
    return bytes;
}

TScheda recordAt(const QByteArray &diary, int number)
{
    TScheda record;
    const QByteArray bytes = diary.mid(qsizetype(number - 1) * RecordSize, RecordSize);
    std::copy(bytes.begin(), bytes.end(), record.bytes.begin());
    return record;
}

QByteArray pageAt(const QByteArray &diary, int number)
{
    return diary.mid(qsizetype(number - 1) * RecordSize, RecordSize);
}

// The bytes of a page outside its reserved text.
QByteArray otherFields(const QByteArray &page)
{
    return page.first(TestoAt) + page.sliced(TestoAt + TestoWidth);
}

std::optional<DataKey> openKey(const QByteArray &keyFile, const QString &password = Password)
{
    std::optional<DataKey> key;
    DiaryKey::unwrap(keyFile, password, key);
    return key;
}

// What page `number` of a diary says its reserved text is: in the clear, or
// sealed and opened with the key; nothing when it does not read.
std::optional<QByteArray> textOf(const QByteArray &diary, int number, const std::optional<DataKey> &key)
{
    const TScheda record = recordAt(diary, number);
    if (!ReservedCipher::isSealed(record))
        return record.view().fieldBytes(Field::Testo).toByteArray();
    if (!key)
        return std::nullopt;
    return ReservedCipher::open(record, number, *key);
}

// What the next opening of a diary a crash left as `state`, then a
// conversion `next` of it, make of it; empty when all is well. The opening
// leaves no new file, and every page reads with the password; no other file
// holds the text of a sealed page; the conversion completes: every page
// sealed after an encryption, every page in the clear and no key after a
// decryption.
QString afterCrash(const crashlog::Files &state, const QList<QByteArray> &texts, Direction next)
{
    const QTemporaryDir dir;
    crashlog::writeFolder(dir.path(), state);
    const QString path = QDir(dir.path()).filePath(DiaryName);
    const QString keyName = DiaryName + u"-key"_s;
    const auto besides = [&] {
        QStringList names = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        names.removeAll(DiaryName);
        names.removeAll(keyName);
        return names;
    };
    const auto clearTextBeside = [&](const QByteArray &diary) -> QString {
        for (const QString &name : besides()) {
            const QByteArray bytes = readFile(QDir(dir.path()).filePath(name));
            for (int n = 1; n <= texts.size(); ++n) {
                if (texts[n - 1].size() >= 8 && ReservedCipher::isSealed(recordAt(diary, n)) &&
                    bytes.contains(texts[n - 1]))
                    return u"%1 holds the text of sealed page %2"_s.arg(name).arg(n);
            }
        }
        return {};
    };

    EditorDiary opened;
    opened.open(path);
    if (QFileInfo::exists(DiaryFiles::convertedPathOf(path)) ||
        QFileInfo(DiaryFiles::convertedPathOf(path)).isSymLink())
        return u"the new file survives the opening"_s;
    if (opened.unlock(Password).outcome != EditorDiary::Unlock::Opened)
        return u"the diary does not unlock"_s;
    for (int n = 1; n <= texts.size(); ++n) {
        const Page page = opened.read(n);
        if (page.testoSealed || page.Testo != CodePage::fromCp1252(texts[n - 1]))
            return u"page %1 does not read in the editor"_s.arg(n);
    }
    if (const QString found = clearTextBeside(readFile(path)); !found.isEmpty())
        return found;

    const bool encrypted = DiaryKey::isEncrypted(path);
    if (next == Direction::Decrypt && !encrypted)
        return {};
    if (next == Direction::Encrypt && encrypted && !DiaryConversion::hasPagesInTheClear(path)) {
        try {
            DiaryConversion::convert(path, next, Password);
            return u"a whole encrypted diary is encrypted again"_s;
        } catch (const DiaryConversion::Refused &) {
            return {};
        }
    }
    DiaryConversion::convert(path, next, Password);
    const QByteArray diary = readFile(path);
    std::optional<DataKey> key;
    if (next == Direction::Encrypt) {
        key = openKey(readFile(DiaryKey::keyPathOf(path)));
        if (!key)
            return u"the key does not open"_s;
    } else if (DiaryKey::isEncrypted(path)) {
        return u"the key stays after a decryption"_s;
    }
    if (!besides().isEmpty())
        return u"%1 left beside the diary"_s.arg(besides().join(u", "_s));
    for (int n = 1; n <= texts.size(); ++n) {
        if (ReservedCipher::isSealed(recordAt(diary, n)) != (next == Direction::Encrypt))
            return u"page %1 is not converted"_s.arg(n);
        if (textOf(diary, n, key) != std::optional<QByteArray>(texts[n - 1]))
            return u"page %1 does not read after the conversion"_s.arg(n);
    }
    return {};
}

// A diary of `count` pages whose texts are `texts` (repeated), encrypted,
// then with the pages `clear` put back in the clear, as a crash may leave it.
QByteArray encryptedWithClearPages(const QString &path, const QList<QByteArray> &texts, const QList<int> &clear)
{
    const QByteArray original = diaryOf(texts);
    writeFile(path, original);
    DiaryConversion::convert(path, Direction::Encrypt, Password);
    QByteArray mixed = readFile(path);
    for (const int n : clear)
        mixed.replace(qsizetype(n - 1) * RecordSize, RecordSize,
                      original.sliced(qsizetype(n - 1) * RecordSize, RecordSize));
    writeFile(path, mixed);
    return original;
}

} // namespace

class TestDiaryConversion : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void roundTrip();
    void encryptRefusesWhatItCannotSeal_data();
    void encryptRefusesWhatItCannotSeal();
    void decryptRefusesWhatDoesNotOpen_data();
    void decryptRefusesWhatDoesNotOpen();
    void decryptKeepsPagesInTheClear();
    void manyBatches();
    void stoppedConversionLeavesAll();
    void waitsForAnotherWriter();
    void staleNewFileIsReplaced();
    void linkIsRefused_data();
    void linkIsRefused();
    void rightsAndGroupKept_data();
    void rightsAndGroupKept();
    void failedStepLeavesAll_data();
    void failedStepLeavesAll();
    void crashStates_data();
    void crashStates();
    void pagesInTheClear_data();
    void pagesInTheClear();
    void encryptionIsFinished();
    void newKeyOnlyUnderThePasswordInForce_data();
    void newKeyOnlyUnderThePasswordInForce();
    void leftoverGoesAtOpening_data();
    void leftoverGoesAtOpening();
    void oldTextsWipedOnceReplaced_data();
    void oldTextsWipedOnceReplaced();

private:
    const standins::CostsStandIn m_cheapCosts{Sodium::minimumCosts()};
    // The program's folder, apart from the diary's: the password file lies
    // there.
    std::optional<ProgramFolderFixture> m_program;
    QString path() const { return m_dir->filePath(DiaryName); }
    QString keyPath() const { return DiaryKey::keyPathOf(path()); }
    QStringList folderFiles() const { return QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestDiaryConversion::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_program.emplace();
    WriteStoredPassword(Password);
}

// Encrypting seals every text under the page's number and leaves every other
// byte; decrypting gives back the diary byte for byte.
void TestDiaryConversion::roundTrip()
{
    const QList<QByteArray> texts = sampleTexts();
    const QByteArray original = diaryOf(texts);
    writeFile(path(), original);

    DiaryConversion::convert(path(), Direction::Encrypt, Password);
    QCOMPARE(folderFiles(), (QStringList{DiaryName, DiaryName + u"-key"_s}));
    QVERIFY(DiaryKey::isEncrypted(path()));
    QCOMPARE(QFileInfo(keyPath()).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    const QByteArray encrypted = readFile(path());
    QCOMPARE(encrypted.size(), original.size());
    const std::optional<DataKey> key = openKey(DiaryKey::read(path()));
    QVERIFY(key);
    for (int n = 1; n <= texts.size(); ++n) {
        const TScheda record = recordAt(encrypted, n);
        QVERIFY2(ReservedCipher::isSealed(record), qPrintable(u"page %1"_s.arg(n)));
        QCOMPARE(record.view().fieldBytes(Field::Testo), QByteArrayView());
        QCOMPARE(otherFields(pageAt(encrypted, n)), otherFields(pageWithText(n, texts[n - 1])));
        QVERIFY(ReservedCipher::open(record, n, *key) == std::optional<QByteArray>(texts[n - 1]));
    }
    QVERIFY(!encrypted.contains("Il segreto di pagina sei"));
    QVERIFY(!encrypted.contains("seconda riga"));

    DiaryConversion::convert(path(), Direction::Decrypt, Password);
    QCOMPARE(folderFiles(), QStringList{DiaryName});
    QCOMPARE(readFile(path()), original);
}

void TestDiaryConversion::encryptRefusesWhatItCannotSeal_data()
{
    QTest::addColumn<QList<int>>("tooLong");
    QTest::addColumn<QList<int>>("sealedElsewhere");
    QTest::addColumn<QString>("named");
    QTest::newRow("one text too long") << QList<int>{3} << QList<int>{} << u"pagine 3 "_s;
    QTest::newRow("two texts too long") << QList<int>{2, 5} << QList<int>{} << u"pagine 2, 5 "_s;
    QTest::newRow("sealed by a key that is gone") << QList<int>{} << QList<int>{4} << u"pagine 4 "_s;
    QTest::newRow("both") << QList<int>{1} << QList<int>{6} << u"pagine 1, 6 "_s;
}

// A text that does not fit, or one already sealed by a key that is not
// there, stops the whole conversion before anything changes.
void TestDiaryConversion::encryptRefusesWhatItCannotSeal()
{
    QFETCH(QList<int>, tooLong);
    QFETCH(QList<int>, sealedElsewhere);
    QFETCH(QString, named);
    QList<QByteArray> texts = sampleTexts();
    for (const int n : tooLong)
        texts[n - 1] = QByteArray(ReservedCipher::UsableSize + 1, 'y');
    QByteArray original = diaryOf(texts);
    const DataKey lost = DataKey::random();
    for (const int n : sealedElsewhere) {
        TScheda record = recordAt(original, n);
        ReservedCipher::seal(record, n, "perduto", lost);
        original.replace(qsizetype(n - 1) * RecordSize, RecordSize, record.bytes.data(), RecordSize);
    }
    writeFile(path(), original);

    try {
        DiaryConversion::convert(path(), Direction::Encrypt, Password);
        QFAIL("the conversion went through");
    } catch (const DiaryConversion::Refused &refused) {
        QVERIFY2(refused.description().contains(named), qPrintable(refused.description()));
        QVERIFY(refused.description().contains(QString::number(ReservedCipher::UsableSize)));
    }
    QCOMPARE(folderFiles(), QStringList{DiaryName});
    QCOMPARE(readFile(path()), original);
}

void TestDiaryConversion::decryptRefusesWhatDoesNotOpen_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("said");
    QTest::newRow("a bit flipped in a page") << u"flip"_s << u"pagine 3 "_s;
    QTest::newRow("two pages swapped") << u"swap"_s << u"pagine 1, 2 "_s;
    QTest::newRow("another password") << u"password"_s << u"un'altra password"_s;
    QTest::newRow("a bit flipped in the key file") << u"key"_s << u"un'altra password"_s;
    QTest::newRow("a truncated key file") << u"truncated"_s << u"danneggiato"_s;
}

// What does not open is named, and the diary and its key stay as they are.
void TestDiaryConversion::decryptRefusesWhatDoesNotOpen()
{
    QFETCH(QString, damage);
    QFETCH(QString, said);
    writeFile(path(), diaryOf(sampleTexts()));
    DiaryConversion::convert(path(), Direction::Encrypt, Password);
    QByteArray diary = readFile(path());
    QByteArray keyFile = readFile(keyPath());
    QString password = Password;
    if (damage == u"flip") {
        diary[2 * RecordSize + TestoAt + 100] = char(diary[2 * RecordSize + TestoAt + 100] ^ 0x10);
    } else if (damage == u"swap") {
        const QByteArray first = diary.first(RecordSize);
        diary.replace(0, RecordSize, diary.sliced(RecordSize, RecordSize));
        diary.replace(RecordSize, RecordSize, first);
    } else if (damage == u"password") {
        password = u"BETA"_s;
    } else if (damage == u"key") {
        keyFile[70] = char(keyFile[70] ^ 0x01);
    } else {
        keyFile.chop(1);
    }
    writeFile(path(), diary);
    writeFile(keyPath(), keyFile);

    try {
        DiaryConversion::convert(path(), Direction::Decrypt, password);
        QFAIL("the conversion went through");
    } catch (const IoError &refused) {
        QVERIFY2(refused.description().contains(said), qPrintable(refused.description()));
    }
    QCOMPARE(folderFiles(), (QStringList{DiaryName, DiaryName + u"-key"_s}));
    QCOMPARE(readFile(path()), diary);
    QCOMPARE(readFile(keyPath()), keyFile);
}

// An encrypted diary may hold pages in the clear (a conversion stopped by a
// crash leaves them so): they stay as they are.
void TestDiaryConversion::decryptKeepsPagesInTheClear()
{
    const QList<QByteArray> texts = sampleTexts();
    const QByteArray original = diaryOf(texts);
    writeFile(path(), original);
    DiaryConversion::convert(path(), Direction::Encrypt, Password);
    QByteArray mixed = readFile(path());
    mixed.replace(RecordSize, RecordSize, original.sliced(RecordSize, RecordSize));
    writeFile(path(), mixed);

    DiaryConversion::convert(path(), Direction::Decrypt, Password);
    QCOMPARE(readFile(path()), original);
    QVERIFY(!DiaryKey::isEncrypted(path()));
}

// Pages go in batches; every page keeps its own number, in every batch.
void TestDiaryConversion::manyBatches()
{
    const int pages = 2 * DiaryConversion::Conversion::PagesPerBatch + 7;
    QList<QByteArray> texts;
    for (int n = 1; n <= pages; ++n)
        texts.append("Testo " + QByteArray::number(n));
    const QByteArray original = diaryOf(texts);
    writeFile(path(), original);

    DiaryConversion::Conversion conversion(path(), Direction::Encrypt, Password);
    QCOMPARE(conversion.pageCount(), pages);
    int batches = 0;
    while (!conversion.atEnd()) {
        conversion.convertBatch();
        ++batches;
    }
    QCOMPARE(batches, 3);
    conversion.finish();
    const QByteArray encrypted = readFile(path());
    const std::optional<DataKey> key = openKey(readFile(keyPath()));
    QVERIFY(key);
    for (const int n : {1, DiaryConversion::Conversion::PagesPerBatch + 1, pages})
        QVERIFY(ReservedCipher::open(recordAt(encrypted, n), n, *key) == std::optional<QByteArray>(texts[n - 1]));
    // Every page its own nonce, in every batch.
    QSet<QByteArray> nonces;
    for (int n = 1; n <= pages; ++n)
        nonces.insert(pageAt(encrypted, n).sliced(TestoAt + 5, 24));
    QCOMPARE(nonces.size(), pages);
    QVERIFY(!QFileInfo::exists(DiaryFiles::convertedPathOf(path())));
}

// A conversion given up half way (the user's cancel) leaves the diary and
// its key as they were, and no new file.
void TestDiaryConversion::stoppedConversionLeavesAll()
{
    QList<QByteArray> texts;
    for (int n = 1; n <= DiaryConversion::Conversion::PagesPerBatch + 1; ++n)
        texts.append("Testo " + QByteArray::number(n));
    const QByteArray original = diaryOf(texts);
    writeFile(path(), original);
    {
        DiaryConversion::Conversion conversion(path(), Direction::Encrypt, Password);
        conversion.convertBatch();
        QVERIFY(QFileInfo::exists(DiaryFiles::convertedPathOf(path())));
    }
    QCOMPARE(folderFiles(), QStringList{DiaryName});
    QCOMPARE(readFile(path()), original);
}

// A conversion is a writer: while another copy holds the diary, it waits,
// then gives up without touching anything.
void TestDiaryConversion::waitsForAnotherWriter()
{
    const QByteArray original = diaryOf(sampleTexts());
    writeFile(path(), original);
    standins::LockWaitStandIn wait(50);
    {
        Archive reader = Archive::OpenArchive(path());
        QVERIFY_THROWS_EXCEPTION(ArchiveBlocked, DiaryConversion::convert(path(), Direction::Encrypt, Password));
    }
    QCOMPARE(folderFiles(), QStringList{DiaryName});
    QCOMPARE(readFile(path()), original);
    DiaryConversion::convert(path(), Direction::Encrypt, Password);
    QVERIFY(DiaryKey::isEncrypted(path()));
}

// What a crash left at the new file's name is no diary's: the next
// conversion writes over it.
void TestDiaryConversion::staleNewFileIsReplaced()
{
    const QByteArray original = diaryOf(sampleTexts());
    writeFile(path(), original);
    writeFile(DiaryFiles::convertedPathOf(path()), QByteArray(3 * RecordSize + 11, 'q'));
    DiaryConversion::convert(path(), Direction::Encrypt, Password);
    DiaryConversion::convert(path(), Direction::Decrypt, Password);
    QCOMPARE(readFile(path()), original);
    QCOMPARE(folderFiles(), QStringList{DiaryName});
}

void TestDiaryConversion::linkIsRefused_data()
{
    QTest::addColumn<Direction>("direction");
    QTest::newRow("encrypt") << Direction::Encrypt;
    QTest::newRow("decrypt") << Direction::Decrypt;
}

// A diary reached through a link (a portable folder's) is refused, by the
// link's name: converting would put a file in the link's place and leave
// the diary it names as it was. The link and the diary stay as they are.
void TestDiaryConversion::linkIsRefused()
{
    QFETCH(Direction, direction);
    const QTemporaryDir elsewhere;
    const QString real = elsewhere.filePath(DiaryName);
    writeFile(real, diaryOf(sampleTexts()));
    if (direction == Direction::Decrypt)
        DiaryConversion::convert(real, Direction::Encrypt, Password);
    const crashlog::Files before = crashlog::readFolder(elsewhere.path());
    QVERIFY(QFile::link(real, path()));
    const auto policy = qScopeGuard([was = FileOps::archiveLinks()] { FileOps::setArchiveLinks(was); });
    FileOps::setArchiveLinks(FileOps::Links::Follow);

    try {
        DiaryConversion::convert(path(), direction, Password);
        QFAIL("the conversion went through");
    } catch (const IoError &refused) {
        QVERIFY2(refused.description().contains(QDir::toNativeSeparators(path())), qPrintable(refused.description()));
        QVERIFY2(refused.description().contains(u"collegamento"_s), qPrintable(refused.description()));
    }
    QVERIFY(QFileInfo(path()).isSymLink());
    QCOMPARE(QFileInfo(path()).symLinkTarget(), real);
    QCOMPARE(folderFiles(), QStringList{DiaryName});
    QCOMPARE(crashlog::readFolder(elsewhere.path()), before);
}

void TestDiaryConversion::rightsAndGroupKept_data()
{
    QTest::addColumn<Direction>("direction");
    QTest::newRow("encrypt") << Direction::Encrypt;
    QTest::newRow("decrypt") << Direction::Decrypt;
}

// The converted diary keeps the rights and the group its owner gave the
// diary, never narrower.
void TestDiaryConversion::rightsAndGroupKept()
{
#ifdef Q_OS_UNIX
    QFETCH(Direction, direction);
    writeFile(path(), diaryOf(sampleTexts()));
    if (direction == Direction::Decrypt)
        DiaryConversion::convert(path(), Direction::Encrypt, Password);
    // Root gives the diary another group than its own; anyone else keeps
    // the group the diary has.
    const QByteArray name = QFile::encodeName(path());
    if (::geteuid() == 0)
        QCOMPARE(::chown(name.constData(), uid_t(-1), gid_t(65534)), 0);
    QCOMPARE(::chmod(name.constData(), 0640), 0);
    struct stat before
    {
    };
    QCOMPARE(::stat(name.constData(), &before), 0);

    DiaryConversion::convert(path(), direction, Password);
    struct stat after
    {
    };
    QCOMPARE(::stat(name.constData(), &after), 0);
    QVERIFY(after.st_ino != before.st_ino); // a new file, in the diary's place
    QCOMPARE(after.st_mode & 07777, mode_t(0640));
    QCOMPARE(after.st_gid, before.st_gid);
    QCOMPARE(after.st_uid, ::geteuid());
#else
    QSKIP("rights and groups of this kind are POSIX's");
#endif
}

void TestDiaryConversion::failedStepLeavesAll_data()
{
    QTest::addColumn<Direction>("direction");
    QTest::addColumn<crashlog::Op::Kind>("failing");
    for (const Direction direction : {Direction::Encrypt, Direction::Decrypt}) {
        const char *way = direction == Direction::Encrypt ? "encrypt" : "decrypt";
        QTest::addRow("%s, write of the new file", way) << direction << crashlog::Op::Write;
        QTest::addRow("%s, sync of the new file", way) << direction << crashlog::Op::SyncFile;
        QTest::addRow("%s, rename of the new file", way) << direction << crashlog::Op::RenameOver;
    }
}

// A step of the new file that fails stops the conversion with its reason,
// before the diary is replaced by what may be a part of it: the diary, its
// key file and the folder are as they were.
void TestDiaryConversion::failedStepLeavesAll()
{
    QFETCH(Direction, direction);
    QFETCH(crashlog::Op::Kind, failing);
    writeFile(path(), diaryOf(sampleTexts()));
    if (direction == Direction::Decrypt)
        DiaryConversion::convert(path(), Direction::Encrypt, Password);
    const crashlog::Files before = crashlog::readFolder(m_dir->path());

    crashlog::Recorder recorder(m_dir->path());
    recorder.failing = failing;
    recorder.failingName = QFileInfo(DiaryFiles::convertedPathOf(path())).fileName();
    {
        const standins::FileOpsStandIn recording(recorder);
        try {
            DiaryConversion::convert(path(), direction, Password);
            QFAIL("the conversion went through");
        } catch (const IoError &error) {
            QVERIFY2(error.description().contains(u"operazione non riuscita"_s), qPrintable(error.description()));
        }
    }
    const crashlog::Files after = crashlog::readFolder(m_dir->path());
    QCOMPARE(after.keys(), before.keys());
    QCOMPARE(after, before);
}

void TestDiaryConversion::crashStates_data()
{
    QTest::addColumn<Direction>("direction");
    QTest::newRow("encrypt") << Direction::Encrypt;
    QTest::newRow("decrypt") << Direction::Decrypt;
}

// After a crash at any instant of a conversion, every page reads with the
// password: its text in the clear, or sealed with the key file beside it.
// The next opening leaves no copy of a text in the clear beside the diary,
// and either conversion, run again, completes.
void TestDiaryConversion::crashStates()
{
    QFETCH(Direction, direction);
    const QList<QByteArray> texts = sampleTexts();
    writeFile(path(), diaryOf(texts));
    if (direction == Direction::Decrypt)
        DiaryConversion::convert(path(), Direction::Encrypt, Password);
    const crashlog::Files original = crashlog::readFolder(m_dir->path());
    const QString keyName = DiaryName + u"-key"_s;

    crashlog::Recorder recorder(m_dir->path());
    // The key file is written by the safe-file module, outside the seam, and
    // is on the disk when it returns: it is logged as soon as it is there.
    bool keyLogged = false;
    recorder.before = [&](const crashlog::Op &) {
        if (!keyLogged && direction == Direction::Encrypt && QFileInfo::exists(keyPath())) {
            recorder.recordDurableFile(keyPath());
            keyLogged = true;
        }
    };
    {
        const standins::FileOpsStandIn recording(recorder);
        DiaryConversion::convert(path(), direction, Password);
    }
    QCOMPARE(DiaryKey::isEncrypted(path()), direction == Direction::Encrypt);
    QVERIFY(std::any_of(recorder.log.cbegin(), recorder.log.cend(),
                        [](const crashlog::Op &op) { return op.kind == crashlog::Op::RenameOver; }));

    int states = 0;
    int sealedStates = 0;
    int plainStates = 0;
    for (qsizetype prefix = 0; prefix <= recorder.log.size(); ++prefix) {
        crashlog::forEachCrashState(original, recorder.log, prefix, [&](const crashlog::Files &state) {
            if (QTest::currentTestFailed())
                return;
            ++states;
            const QByteArray diary = state.value(DiaryName);
            const QString where = u"after %1 operations"_s.arg(prefix);
            if (diary.size() != texts.size() * RecordSize)
                QFAIL(qPrintable(where + u": %1 bytes in the diary"_s.arg(diary.size())));
            std::optional<DataKey> key;
            if (state.contains(keyName))
                key = openKey(state.value(keyName));
            bool anySealed = false;
            for (int n = 1; n <= texts.size(); ++n) {
                anySealed = anySealed || ReservedCipher::isSealed(recordAt(diary, n));
                if (textOf(diary, n, key) != std::optional<QByteArray>(texts[n - 1]))
                    QFAIL(qPrintable(where + u": page %1 does not read"_s.arg(n)));
                if (otherFields(pageAt(diary, n)) != otherFields(pageWithText(n, texts[n - 1])))
                    QFAIL(qPrintable(where + u": another field of page %1 changed"_s.arg(n)));
            }
            ++(anySealed ? sealedStates : plainStates);
            // The key file is written whole, a temporary file renamed: the
            // steps of its writing in the log are no instant a crash can
            // stop at.
            if (state.contains(keyName) && !DiaryKey::isWellFormed(state.value(keyName)))
                return;
            for (const Direction next : {Direction::Encrypt, Direction::Decrypt}) {
                const QString wrong = afterCrash(state, texts, next);
                if (!wrong.isEmpty())
                    QFAIL(qPrintable(where +
                                     u", then %1: "_s.arg(next == Direction::Encrypt ? u"encrypt"_s : u"decrypt"_s) +
                                     wrong));
            }
        });
        if (QTest::currentTestFailed())
            return;
    }
    // Both ends were reached: the check saw sealed diaries and plain ones.
    QVERIFY(sealedStates > 0);
    QVERIFY(plainStates > 0);
    QVERIFY(states > recorder.log.size());
}

void TestDiaryConversion::pagesInTheClear_data()
{
    QTest::addColumn<bool>("encrypted");
    QTest::addColumn<QList<int>>("clear");
    QTest::addColumn<QList<int>>("blank");
    QTest::addColumn<bool>("found");
    const int second = DiaryConversion::Conversion::PagesPerBatch + 3;
    QTest::newRow("plain diary") << false << QList<int>{} << QList<int>{} << false;
    QTest::newRow("every page sealed") << true << QList<int>{} << QList<int>{} << false;
    QTest::newRow("blank fields among sealed ones") << true << QList<int>{} << QList<int>{2, second} << false;
    QTest::newRow("a page in the clear, first batch") << true << QList<int>{1} << QList<int>{} << true;
    QTest::newRow("a page in the clear, second batch") << true << QList<int>{second} << QList<int>{4} << true;
}

// Pages in the clear beside a key file are found wherever they lie; a blank
// field (a page saved while locked) is no text in the clear.
void TestDiaryConversion::pagesInTheClear()
{
    QFETCH(bool, encrypted);
    QFETCH(QList<int>, clear);
    QFETCH(QList<int>, blank);
    QFETCH(bool, found);
    QList<QByteArray> texts;
    for (int n = 1; n <= DiaryConversion::Conversion::PagesPerBatch + 5; ++n)
        texts.append("Testo " + QByteArray::number(n));
    if (!encrypted) {
        writeFile(path(), diaryOf(texts));
    } else {
        encryptedWithClearPages(path(), texts, clear);
        QByteArray diary = readFile(path());
        for (const int n : blank)
            diary.replace(qsizetype(n - 1) * RecordSize + TestoAt, TestoWidth, QByteArray(TestoWidth, '\0'));
        writeFile(path(), diary);
    }
    QCOMPARE(DiaryConversion::hasPagesInTheClear(path()), found);
}

// An encryption that a crash stopped is finished with the diary's own key:
// the pages in the clear are sealed, the sealed ones and the key file stay
// byte for byte; then the diary is whole, and encrypting it is refused.
void TestDiaryConversion::encryptionIsFinished()
{
    const QList<QByteArray> texts = sampleTexts();
    encryptedWithClearPages(path(), texts, {2, 4, 6});
    const QByteArray before = readFile(path());
    const QByteArray keyFile = readFile(keyPath());

    DiaryConversion::Conversion conversion(path(), Direction::Encrypt, Password);
    QVERIFY(conversion.finishing());
    while (!conversion.atEnd())
        conversion.convertBatch();
    conversion.finish();

    QCOMPARE(readFile(keyPath()), keyFile);
    QCOMPARE(folderFiles(), (QStringList{DiaryName, DiaryName + u"-key"_s}));
    const QByteArray after = readFile(path());
    const std::optional<DataKey> key = openKey(keyFile);
    QVERIFY(key);
    for (int n = 1; n <= texts.size(); ++n) {
        QVERIFY2(ReservedCipher::isSealed(recordAt(after, n)), qPrintable(u"page %1"_s.arg(n)));
        QVERIFY(textOf(after, n, key) == std::optional<QByteArray>(texts[n - 1]));
        if (n % 2)
            QCOMPARE(pageAt(after, n), pageAt(before, n));
    }
    QVERIFY(!after.contains("Il segreto di pagina sei"));
    QVERIFY(!DiaryConversion::hasPagesInTheClear(path()));
    QVERIFY_THROWS_EXCEPTION(DiaryConversion::Refused, DiaryConversion::convert(path(), Direction::Encrypt, Password));
    QCOMPARE(readFile(path()), after);
}

void TestDiaryConversion::newKeyOnlyUnderThePasswordInForce_data()
{
    QTest::addColumn<QByteArray>("passwordFile");
    QTest::addColumn<QString>("said");
    QTest::newRow("changed in another copy") << QByteArray() << u"un'altra copia del programma"_s;
    QTest::newRow("unreadable") << QByteArray("[Accesso]\r\nValore=$argon2id$v=19$rotto\r\n")
                                << u"password di accesso non può essere letto"_s;
}

// A new key is wrapped only under the password in force: when the password
// file holds another one, or cannot be read, nothing changes.
void TestDiaryConversion::newKeyOnlyUnderThePasswordInForce()
{
    QFETCH(QByteArray, passwordFile);
    QFETCH(QString, said);
    const QByteArray original = diaryOf(sampleTexts());
    writeFile(path(), original);
    if (passwordFile.isEmpty())
        WriteStoredPassword(u"Beta"_s);
    else
        writeFile(PasswordFilePath(), passwordFile);

    try {
        DiaryConversion::convert(path(), Direction::Encrypt, Password);
        QFAIL("the conversion went through");
    } catch (const DiaryConversion::Refused &refused) {
        QVERIFY2(refused.description().contains(said), qPrintable(refused.description()));
        QVERIFY(refused.description().contains(u"Il diario non è stato modificato."_s));
    }
    QCOMPARE(folderFiles(), QStringList{DiaryName});
    QCOMPARE(readFile(path()), original);

    // The same password in other letters is the same password.
    WriteStoredPassword(u"alfa"_s);
    DiaryConversion::convert(path(), Direction::Encrypt, Password);
    QVERIFY(openKey(readFile(keyPath())));
}

void TestDiaryConversion::leftoverGoesAtOpening_data()
{
    QTest::addColumn<QString>("leftover");
    QTest::addColumn<bool>("held");
    QTest::addColumn<bool>("stays");
    QTest::newRow("a file") << u"file"_s << false << false;
    QTest::newRow("a link, removed itself") << u"link"_s << false << false;
    QTest::newRow("the diary held by another copy") << u"file"_s << true << true;
}

// The editor's opening removes what a stopped conversion left beside the
// diary, a link as a link, never what it names; while another copy holds
// the diary it waits for the next opening, and the opening is not held up.
void TestDiaryConversion::leftoverGoesAtOpening()
{
    QFETCH(QString, leftover);
    QFETCH(bool, held);
    QFETCH(bool, stays);
    const QByteArray original = diaryOf(sampleTexts());
    writeFile(path(), original);
    const QString newPath = DiaryFiles::convertedPathOf(path());
    const QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(u"altro.txt"_s);
    writeFile(target, original);
    if (leftover == u"link")
        QVERIFY(QFile::link(target, newPath));
    else
        writeFile(newPath, original);

    std::optional<Archive> other;
    if (held)
        other.emplace(Archive::OpenArchive(path()));
    standins::LockWaitStandIn wait(5000);
    QElapsedTimer timer;
    timer.start();
    EditorDiary opened;
    opened.open(path());
    QVERIFY(timer.elapsed() < 1000);
    QCOMPARE(QFileInfo::exists(newPath) || QFileInfo(newPath).isSymLink(), stays);
    QCOMPARE(readFile(target), original);
    QCOMPARE(readFile(path()), original);
    other.reset();
    opened.open(path());
    QCOMPARE(folderFiles(), QStringList{DiaryName});
}

void TestDiaryConversion::oldTextsWipedOnceReplaced_data()
{
    QTest::addColumn<bool>("finishing");
    QTest::addColumn<bool>("otherName");
    QTest::newRow("plain diary") << false << false;
    QTest::newRow("encryption finished") << true << false;
    QTest::newRow("the old file has another name") << false << true;
}

// Once the encrypted diary has taken its place, the old file's texts in the
// clear are written over with zeros, every other byte kept; an old file that
// still has another name is someone's copy, and keeps them.
void TestDiaryConversion::oldTextsWipedOnceReplaced()
{
#ifdef Q_OS_UNIX
    QFETCH(bool, finishing);
    QFETCH(bool, otherName);
    const QList<QByteArray> texts = sampleTexts();
    QByteArray before = diaryOf(texts);
    writeFile(path(), before);
    if (finishing) {
        encryptedWithClearPages(path(), texts, {3, 6});
        before = readFile(path());
    }
    QFile old(path());
    QVERIFY(old.open(QIODevice::ReadOnly));
    const QString copy = m_dir->filePath(u"copia.bak"_s);
    if (otherName)
        QCOMPARE(::link(QFile::encodeName(path()).constData(), QFile::encodeName(copy).constData()), 0);

    DiaryConversion::convert(path(), Direction::Encrypt, Password);
    const QByteArray after = old.readAll();
    QCOMPARE(after.size(), before.size());
    if (otherName) {
        QCOMPARE(after, before);
        QCOMPARE(readFile(copy), before);
        return;
    }
    for (int n = 1; n <= texts.size(); ++n) {
        const QByteArray field = pageAt(after, n).sliced(TestoAt, TestoWidth);
        const bool sealedBefore = ReservedCipher::isSealed(recordAt(before, n));
        QVERIFY2(sealedBefore ? field == pageAt(before, n).sliced(TestoAt, TestoWidth)
                              : field == QByteArray(TestoWidth, '\0'),
                 qPrintable(u"page %1"_s.arg(n)));
        QCOMPARE(otherFields(pageAt(after, n)), otherFields(pageAt(before, n)));
    }
    QVERIFY(!after.contains("Il segreto di pagina sei"));
#else
    QSKIP("a file open here is never replaced");
#endif
}

QTEST_GUILESS_MAIN(TestDiaryConversion)
#include "tst_diaryconversion.moc"
