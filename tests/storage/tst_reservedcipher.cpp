#include "support/Fixtures.h"
#include "support/StandIns.h"

#include "CrashLog.h"
#include "access/DiaryKey.h"
#include "access/PasswordChange.h"
#include "access/PasswordFile.h"
#include "access/SessionPassword.h"
#include "platform/IoError.h"
#include "platform/StandIns.h"
#include "storage/Diary.h"
#include "storage/Page.h"
#include "storage/ReservedCipher.h"
#include "support/Deadline.h"

#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <sys/stat.h>

using namespace fixtures;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

TScheda recordOf(const QByteArray &bytes)
{
    TScheda record;
    std::copy(bytes.begin(), bytes.end(), record.bytes.begin());
    return record;
}

QByteArray everyWindows1252Byte()
{
    QByteArray bytes;
    for (int b = 1; b < 256; ++b)
        bytes.append(char(b));
    return bytes;
}

const int TestoAt = FieldLayoutOf(Field::Testo).offset;

} // namespace

class TestReservedCipher : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void sealedFieldsAreAlike();
    void tamperedFieldNeverOpens();
    void plainReaderSeesAnEmptyText();
    void keyFileOpensOnlyWithItsPassword();
    void tamperedKeyFileNeverOpens();
    void hostileKeyFileIsRefused_data();
    void hostileKeyFileIsRefused();
    void malformedKeyFileIsRefused_data();
    void malformedKeyFileIsRefused();
    void passwordChangeKeepsEveryDiaryOpen();
    void failedRewrapPutsEveryFileBack();
    void everyCrashStateOfAPasswordChangeOpensEveryDiary();

private:
    const standins::CostsStandIn m_cheapCosts{Sodium::minimumCosts()};
};

void TestReservedCipher::roundTrip_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("one character") << QByteArray("x");
    QTest::newRow("CR LF") << QByteArray("prima riga\r\nseconda riga\r\n");
    QTest::newRow("every Windows-1252 byte") << everyWindows1252Byte();
    QTest::newRow("the whole limit") << QByteArray(ReservedCipher::UsableSize, 'z');
    QTest::newRow("zero bytes inside") << QByteArray("a\0b\0", 4);
}

// What is sealed opens again, byte for byte, with the same key and page.
void TestReservedCipher::roundTrip()
{
    QFETCH(QByteArray, text);
    const DataKey key = DataKey::random();
    TScheda record = recordOf(numberedPage(3));
    ReservedCipher::seal(record, 3, text, key);
    QVERIFY(ReservedCipher::isSealed(record));
    const std::optional<QByteArray> opened = ReservedCipher::open(record, 3, key);
    QVERIFY(opened);
    QCOMPARE(*opened, text);
    // The field's last byte stays a terminator, and no other field changed.
    QCOMPARE(record.bytes[size_t(TestoAt + 5000)], '\0');
    const QByteArray plain = numberedPage(3);
    QCOMPARE(QByteArrayView(record.bytes.data(), TestoAt), QByteArrayView(plain).first(TestoAt));
    QCOMPARE(QByteArrayView(record.bytes.data() + TestoAt + 5001, RecordSize - TestoAt - 5001),
             QByteArrayView(plain).sliced(TestoAt + 5001));
}

// A sealed field says nothing of the text's length, and two seals of the
// same text differ (a fresh nonce each time).
void TestReservedCipher::sealedFieldsAreAlike()
{
    const DataKey key = DataKey::random();
    TScheda shortText, longText, again;
    ReservedCipher::seal(shortText, 1, "a", key);
    ReservedCipher::seal(longText, 1, QByteArray(4000, 'b'), key);
    ReservedCipher::seal(again, 1, "a", key);
    const auto usedBytes = [](const TScheda &record) {
        int last = TestoAt + 5000;
        while (last > TestoAt && record.bytes[size_t(last)] == 0)
            --last;
        return last;
    };
    QVERIFY(qAbs(usedBytes(shortText) - usedBytes(longText)) < 8); // only where the last nonzero byte falls
    QVERIFY(shortText.bytes != again.bytes);
    QVERIFY_THROWS_NO_EXCEPTION(ReservedCipher::open(again, 1, key).value());
}

// A flipped bit anywhere in the field, another page's number, or another
// key: the text does not open, and nothing is shown in its place.
void TestReservedCipher::tamperedFieldNeverOpens()
{
    const DataKey key = DataKey::random();
    TScheda sealed;
    ReservedCipher::seal(sealed, 7, "segreto", key);
    QVERIFY(!ReservedCipher::open(sealed, 8, key));
    QVERIFY(!ReservedCipher::open(sealed, 7, DataKey::random()));
    for (int at = TestoAt; at < TestoAt + 5000; ++at) {
        TScheda damaged = sealed;
        damaged.bytes[size_t(at)] = char(damaged.bytes[size_t(at)] ^ (1 << (at % 8)));
        if (ReservedCipher::open(damaged, 7, key))
            QFAIL(qPrintable(u"a flipped bit at field byte %1 still opens"_s.arg(at - TestoAt)));
    }
    QVERIFY(!ReservedCipher::open(recordOf(numberedPage(7)), 7, key)); // a plain text is not sealed
}

// A program that knows nothing of the cipher reads an empty reserved text
// and every other field exactly.
void TestReservedCipher::plainReaderSeesAnEmptyText()
{
    TScheda record = recordOf(numberedPage(2, "S\xEC"));
    const Page before = Page::FromRecord(record);
    ReservedCipher::seal(record, 2, "testo riservato", DataKey::random());
    const Page after = Page::FromRecord(record);
    QCOMPARE(after.Testo, QString());
    for (const Field field :
         {Field::Autore, Field::Titolo, Field::Data, Field::Luogo, Field::Destinatario, Field::Note, Field::Completato})
        QCOMPARE(after.text(field), before.text(field));
}

void TestReservedCipher::keyFileOpensOnlyWithItsPassword()
{
    const DataKey key = DataKey::random();
    const QByteArray file = DiaryKey::wrap(key, u"SEGRETA"_s);
    QCOMPARE(file.size(), DiaryKey::HeaderSize + DiaryKey::SlotSize);
    std::optional<DataKey> opened;
    QCOMPARE(DiaryKey::unwrap(file, u"SEGRETA"_s, opened), DiaryKey::Outcome::Opened);
    QVERIFY(opened);
    QCOMPARE(QByteArrayView(opened->bytes(), DataKey::Size), QByteArrayView(key.bytes(), DataKey::Size));
    QCOMPARE(DiaryKey::unwrap(file, u"ALTRA"_s, opened), DiaryKey::Outcome::WrongPassword);
    QVERIFY(!opened);

    // Beside a diary, through the file system, owner-only.
    QTemporaryDir dir;
    const QString diary = dir.filePath(u"diario.dia"_s);
    QVERIFY(!DiaryKey::isEncrypted(diary));
    DiaryKey::write(diary, file);
    QVERIFY(DiaryKey::isEncrypted(diary));
    QCOMPARE(DiaryKey::read(diary), file);
    QCOMPARE(QFileInfo(DiaryKey::keyPathOf(diary)).permissions() & QFileDevice::Permissions(0x0077),
             QFileDevice::Permissions());
}

// Every bit of the key file counts: flipped anywhere, it does not open.
void TestReservedCipher::tamperedKeyFileNeverOpens()
{
    const QByteArray file = DiaryKey::wrap(DataKey::random(), u"SEGRETA"_s);
    for (qsizetype at = 0; at < file.size(); ++at) {
        QByteArray damaged = file;
        damaged[at] = char(damaged[at] ^ 0x10);
        std::optional<DataKey> opened;
        if (DiaryKey::unwrap(damaged, u"SEGRETA"_s, opened) == DiaryKey::Outcome::Opened)
            QFAIL(qPrintable(u"a flipped bit at byte %1 still opens"_s.arg(at)));
        QVERIFY(!opened);
    }
    std::optional<DataKey> opened;
    QCOMPARE(DiaryKey::unwrap(file.first(100), u"SEGRETA"_s, opened), DiaryKey::Outcome::Malformed);
}

void TestReservedCipher::hostileKeyFileIsRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing") << u"missing"_s;
    QTest::newRow("truncated") << u"truncated"_s;
    QTest::newRow("huge") << u"huge"_s;
    QTest::newRow("a FIFO") << u"fifo"_s;
    QTest::newRow("a folder") << u"folder"_s;
}

// A key file that is not one is refused at once with a reason, never read
// without end.
void TestReservedCipher::hostileKeyFileIsRefused()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString diary = dir.filePath(u"diario.dia"_s);
    const QString path = DiaryKey::keyPathOf(diary);
    if (kind == u"truncated")
        writeFile(path, DiaryKey::wrap(DataKey::random(), u"X"_s).first(64));
    else if (kind == u"huge")
        writeFile(path, QByteArray(1 << 20, 'k'));
    else if (kind == u"fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == u"folder")
        QVERIFY(QDir(dir.path()).mkdir(QFileInfo(path).fileName()));
    try {
        DiaryKey::read(diary);
        QFAIL("a hostile key file was read");
    } catch (const IoError &error) {
        QVERIFY2(error.description().contains(u"chiave del diario"_s), qPrintable(error.description()));
    }
}

void TestReservedCipher::malformedKeyFileIsRefused_data()
{
    QTest::addColumn<QByteArray>("file");
    const QByteArray good = DiaryKey::wrap(DataKey::random(), u"SEGRETA"_s);
    const qsizetype slot = DiaryKey::HeaderSize;
    const auto withCosts = [&](quint64 opsLimit, quint64 memLimit) {
        QByteArray file = good;
        qToLittleEndian<quint64>(opsLimit, file.data() + slot);
        qToLittleEndian<quint64>(memLimit, file.data() + slot + 8);
        return file;
    };
    QByteArray countsTwo = good;
    countsTwo[8] = 2;
    QTest::newRow("one slot, another slot's bytes after it") << good + good.sliced(slot, DiaryKey::SlotSize);
    QTest::newRow("one slot, the count says two") << countsTwo;
    // Passes and memory that would keep the derivation going for hours, or
    // take more memory than a password is worth, and below what it needs.
    // Argon2id takes one pass and 8 KiB at the least; the ceiling is 1 GiB.
    constexpr quint64 LeastMemory = 8192;
    constexpr quint64 MostMemory = 1024 * 1024 * 1024;
    QTest::newRow("passes far above the ceiling") << withCosts(0xFFFFFFFFULL, LeastMemory);
    QTest::newRow("passes of 64 bits") << withCosts(~0ULL, LeastMemory);
    QTest::newRow("memory above the ceiling") << withCosts(1, MostMemory + 1024);
    QTest::newRow("memory of 64 bits") << withCosts(1, ~0ULL);
    QTest::newRow("no passes") << withCosts(0, LeastMemory);
    QTest::newRow("memory below the minimum") << withCosts(1, LeastMemory - 1);
}

// A key file whose shape or costs no key file of the program has is refused
// as damaged, at once: its costs are checked before any derivation, so a
// file cannot make an opening run for hours.
void TestReservedCipher::malformedKeyFileIsRefused()
{
    QFETCH(QByteArray, file);
    QVERIFY(!DiaryKey::isWellFormed(file));
    deadline::runWithin(10s, "opening a malformed key file", [&] {
        std::optional<DataKey> opened;
        QCOMPARE(DiaryKey::unwrap(file, u"SEGRETA"_s, opened), DiaryKey::Outcome::Malformed);
        QVERIFY(!opened);
    });
}

namespace {

DiaryKey::Outcome opensWith(const QString &diary, const QString &form)
{
    std::optional<DataKey> key;
    return DiaryKey::unwrap(DiaryKey::read(diary), form, key);
}

} // namespace

// A change of the password rewraps every key file the old password opens;
// at every step, whatever a crash stops, the password in force opens every
// diary: the old one until the password file changes, both meanwhile, the
// new one after.
void TestReservedCipher::passwordChangeKeepsEveryDiaryOpen()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    const QStringList mine{folder + u"alfa.dia"_s, folder + u"beta.dia"_s};
    const QString foreign = folder + u"gamma.dia"_s;
    for (const QString &diary : mine)
        DiaryKey::write(diary, DiaryKey::wrap(DataKey::random(), u"VECCHIA"_s));
    DiaryKey::write(foreign, DiaryKey::wrap(DataKey::random(), u"ALTROVE"_s));
    const QByteArray foreignBytes = DiaryKey::read(foreign);
    QCOMPARE(DiaryKey::encryptedIn(folder), (QStringList{mine[0], mine[1], foreign}));

    QList<int> steps;
    DiaryKey::Rewrap rewrap(folder, u"VECCHIA"_s, u"NUOVA"_s, [&](int done, int total) {
        QCOMPARE(total, 3);
        steps.append(done);
        for (const QString &diary : mine)
            QCOMPARE(opensWith(diary, u"VECCHIA"_s), DiaryKey::Outcome::Opened);
    });
    QCOMPARE(steps, (QList<int>{0, 1, 2, 3}));
    QCOMPARE(rewrap.keptTheirOwn(), QStringList{u"gamma"_s});
    for (const QString &diary : mine) {
        QCOMPARE(opensWith(diary, u"VECCHIA"_s), DiaryKey::Outcome::Opened);
        QCOMPARE(opensWith(diary, u"NUOVA"_s), DiaryKey::Outcome::Opened);
    }
    rewrap.finish();
    for (const QString &diary : mine) {
        QCOMPARE(opensWith(diary, u"NUOVA"_s), DiaryKey::Outcome::Opened);
        QCOMPARE(opensWith(diary, u"VECCHIA"_s), DiaryKey::Outcome::WrongPassword);
        QCOMPARE(DiaryKey::read(diary).size(), DiaryKey::HeaderSize + DiaryKey::SlotSize);
    }
    QCOMPARE(DiaryKey::read(foreign), foreignBytes); // left as it was
}

// A change stopped half way (here by its progress) puts every file already
// rewrapped back byte for byte, and so does a password file that could not
// be written (rollBack). A key file that cannot be read is left alone.
void TestReservedCipher::failedRewrapPutsEveryFileBack()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    const QString first = folder + u"alfa.dia"_s;
    DiaryKey::write(first, DiaryKey::wrap(DataKey::random(), u"VECCHIA"_s));
    DiaryKey::write(folder + u"beta.dia"_s, DiaryKey::wrap(DataKey::random(), u"VECCHIA"_s));
    QCOMPARE(::mkfifo(QFile::encodeName(DiaryKey::keyPathOf(folder + u"gamma.dia"_s)).constData(), 0600), 0);
    const QByteArray before = DiaryKey::read(first);
    const auto stopAtTheSecond = [](int done, int) {
        if (done == 1)
            throw IoError(u"disco pieno"_s);
    };
    QVERIFY_THROWS_EXCEPTION(IoError, DiaryKey::Rewrap(folder, u"VECCHIA"_s, u"NUOVA"_s, stopAtTheSecond));
    QCOMPARE(DiaryKey::read(first), before);

    DiaryKey::Rewrap rewrap(folder, u"VECCHIA"_s, u"NUOVA"_s);
    QCOMPARE(rewrap.keptTheirOwn(), QStringList{u"gamma"_s});
    QVERIFY(DiaryKey::read(first) != before);
    rewrap.rollBack();
    QCOMPARE(DiaryKey::read(first), before);
}

// The change of the password as a power cut could stop it: the key files
// and the password file are each replaced whole (the safe-file module), and
// logged as the change reports each step done, so the states replayed are
// those of the change's own order; in every one of them, the password the
// password file holds opens every diary.
void TestReservedCipher::everyCrashStateOfAPasswordChangeOpensEveryDiary()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    const QStringList diaries{folder + u"alfa.dia"_s, folder + u"beta.dia"_s};
    const QString passwordFile = folder + QString::fromLatin1(PasswordFileName);
    WriteStoredPassword(u"vecchia"_s, passwordFile);
    for (const QString &diary : diaries) {
        writeFile(diary, {}); // a diary of no pages: an unlock settles its key under its lock
        DiaryKey::write(diary, DiaryKey::wrap(DataKey::random(), u"VECCHIA"_s));
    }
    const crashlog::Files original = crashlog::readFolder(dir.path());

    crashlog::Recorder recorder(dir.path());
    PasswordChange::run(folder, u"vecchia"_s, u"nuova"_s, [&](PasswordChange::Step step, int done, int) {
        switch (step) {
        case PasswordChange::Step::NewSlots:
            if (done > 0)
                recorder.recordDurableFile(DiaryKey::keyPathOf(diaries[done - 1]));
            break;
        case PasswordChange::Step::PasswordFile:
            recorder.recordDurableFile(passwordFile);
            break;
        case PasswordChange::Step::OldSlots:
            for (const QString &diary : diaries)
                recorder.recordDurableFile(DiaryKey::keyPathOf(diary));
            break;
        }
    });
    SessionPassword::clear();
    // A file replaced whole is logged as its four operations, which the
    // safe-file module makes one: a crash falls between two replacements.
    constexpr qsizetype OperationsPerReplacement = 4;
    QCOMPARE(recorder.log.size(), 5 * OperationsPerReplacement);
    int states = 0;
    for (qsizetype prefix = 0; prefix <= recorder.log.size(); prefix += OperationsPerReplacement) {
        crashlog::forEachCrashState(original, recorder.log, prefix, [&](const crashlog::Files &state) {
            if (QTest::currentTestFailed())
                return;
            ++states;
            QTemporaryDir crashed;
            crashlog::writeFolder(crashed.path(), state);
            const standins::ProgramFolderStandIn inCrashed(crashed.path());
            const bool changed = CheckAccessPassword(u"nuova"_s);
            const QString inForce = changed ? u"NUOVA"_s : u"VECCHIA"_s;
            const QString other = changed ? u"VECCHIA"_s : u"NUOVA"_s;
            QVERIFY(CheckAccessPassword(inForce));
            // The next run: its login, then each diary unlocked.
            SessionPassword::set(inForce);
            for (const QString &diary : diaries) {
                const QString copy = crashed.filePath(QFileInfo(diary).fileName());
                const QString where = u"after %1 operations, %2"_s.arg(prefix).arg(QFileInfo(diary).fileName());
                if (opensWith(copy, inForce) != DiaryKey::Outcome::Opened)
                    QFAIL(qPrintable(where + u" does not open with the password in force"_s));
                // Once the change has reported itself done, the old password
                // opens nothing.
                if (prefix == recorder.log.size() && opensWith(copy, other) != DiaryKey::Outcome::WrongPassword)
                    QFAIL(qPrintable(where + u" opens with the old password after the change"_s));
                Diary opened;
                opened.open(copy);
                if (opened.unlock(inForce).outcome != Diary::Unlock::Opened)
                    QFAIL(qPrintable(where + u" does not unlock with the password in force"_s));
                if (opensWith(copy, other) != DiaryKey::Outcome::WrongPassword)
                    QFAIL(qPrintable(where + u" opens with the password not in force after an unlock"_s));
            }
            SessionPassword::clear();
        });
        if (QTest::currentTestFailed())
            return;
    }
    QCOMPARE(states, 6);
}

QTEST_GUILESS_MAIN(TestReservedCipher)
#include "tst_reservedcipher.moc"
