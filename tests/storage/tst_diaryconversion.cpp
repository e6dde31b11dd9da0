#include "CrashLog.h"
#include "support/Fixtures.h"
#include "support/StandIns.h"

#include "access/DiaryKey.h"
#include "storage/Archive.h"
#include "storage/DiaryConversion.h"
#include "storage/DiaryFiles.h"
#include "storage/ReservedCipher.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace fixtures;
using namespace Qt::StringLiterals;
using DiaryConversion::Direction;

namespace {

const QString Diary = u"diario.dia"_s;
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

private:
    const standins::CostsStandIn m_cheapCosts{Sodium::minimumCosts()};
    QString path() const { return m_dir->filePath(Diary); }
    QString keyPath() const { return DiaryKey::keyPathOf(path()); }
    QStringList folderFiles() const { return QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestDiaryConversion::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
}

// Encrypting seals every text under the page's number and leaves every other
// byte; decrypting gives back the diary byte for byte.
void TestDiaryConversion::roundTrip()
{
    const QList<QByteArray> texts = sampleTexts();
    const QByteArray original = diaryOf(texts);
    writeFile(path(), original);

    DiaryConversion::convert(path(), Direction::Encrypt, Password);
    QCOMPARE(folderFiles(), (QStringList{Diary, Diary + u"-key"_s}));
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
    QCOMPARE(folderFiles(), QStringList{Diary});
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
    QCOMPARE(folderFiles(), QStringList{Diary});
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
    QCOMPARE(folderFiles(), (QStringList{Diary, Diary + u"-key"_s}));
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
    QCOMPARE(folderFiles(), QStringList{Diary});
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
    QCOMPARE(folderFiles(), QStringList{Diary});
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
    QCOMPARE(folderFiles(), QStringList{Diary});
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
    const QString real = elsewhere.filePath(Diary);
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
    QCOMPARE(folderFiles(), QStringList{Diary});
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
void TestDiaryConversion::crashStates()
{
    QFETCH(Direction, direction);
    const QList<QByteArray> texts = sampleTexts();
    writeFile(path(), diaryOf(texts));
    if (direction == Direction::Decrypt)
        DiaryConversion::convert(path(), Direction::Encrypt, Password);
    const crashlog::Files original = crashlog::readFolder(m_dir->path());
    const QString keyName = Diary + u"-key"_s;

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
            const QByteArray diary = state.value(Diary);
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
        });
        if (QTest::currentTestFailed())
            return;
    }
    // Both ends were reached: the check saw sealed diaries and plain ones.
    QVERIFY(sealedStates > 0);
    QVERIFY(plainStates > 0);
    QVERIFY(states > recorder.log.size());
}

QTEST_GUILESS_MAIN(TestDiaryConversion)
#include "tst_diaryconversion.moc"
