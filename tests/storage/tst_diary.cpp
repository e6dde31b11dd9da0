#include "support/Fixtures.h"
#include "support/StandIns.h"

#include "access/DiaryKey.h"
#include "access/PasswordFile.h"
#include "access/SessionPassword.h"
#include "access/Sodium.h"
#include "platform/IoError.h"
#include "storage/Diary.h"
#include "storage/ReservedCipher.h"

#include <QTest>
#include <QtEndian>

using namespace fixtures;
using namespace Qt::StringLiterals;

namespace {

const QString Password = u"segreta"_s;
constexpr int TestoAt = 234;

QByteArray fieldOf(const QByteArray &archive, int number)
{
    return archive.mid(qsizetype(number - 1) * RecordSize + TestoAt, 5001);
}

QByteArray sealedText(int n)
{
    return "testo segreto " + QByteArray::number(n);
}

} // namespace

// An open diary without any screen: the typed password opens its key, its
// pages read with their text opened or kept sealed, and a typed text is
// sealed with the number its page takes.
class TestDiary : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_folder.emplace();
        WriteStoredPassword(Password);
    }
    void cleanup()
    {
        SessionPassword::clear();
        m_folder.reset();
    }

    void openedAsItsKeyFileSays_data();
    void openedAsItsKeyFileSays();
    void unlockOutcomes_data();
    void unlockOutcomes();
    void unlockSettlesTheKeyFile_data();
    void unlockSettlesTheKeyFile();
    void leftoverSlotUnlocksNothing();
    void typedTextIsSealedUnderTheLock_data();
    void typedTextIsSealedUnderTheLock();
    void lockedPageSavedKeepsItsSealedField();
    void typedTextNeverGoesInTheClearWhileLocked();
    void noTextIsSealedWhenUnlocked_data();
    void noTextIsSealedWhenUnlocked();
    void theKeyOutlivesNothing_data();
    void theKeyOutlivesNothing();
    void sealedTextWithoutItsKeyFile_data();
    void sealedTextWithoutItsKeyFile();
    void damagedMarkIsUndecryptable();
    void clearPageBesideTheKeyIsSealedOnSave_data();
    void clearPageBesideTheKeyIsSealedOnSave();
    void saveUnderAReplacedKey_data();
    void saveUnderAReplacedKey();

private:
    const standins::CostsStandIn m_cheapCosts{Sodium::minimumCosts()};
    // A three-page diary, each text sealed for its page under a key wrapped
    // with `keyPassword`; a plain one when not encrypted.
    QString makeDiary(bool encrypted = true, const QString &keyPassword = Password)
    {
        return makeMixedDiary(3, encrypted ? QList<int>{1, 2, 3} : QList<int>(), encrypted, keyPassword);
    }

    // A diary of `pages` pages in the clear, but for those listed, sealed
    // under a key whose file, wrapped with `keyPassword`, is written when
    // `keyFile`.
    QString makeMixedDiary(int pages, const QList<int> &sealed, bool keyFile, const QString &keyPassword = Password)
    {
        m_key.emplace(DataKey::random());
        QByteArray bytes;
        for (int n = 1; n <= pages; ++n) {
            TScheda record;
            const QByteArray page = numberedPage(n);
            std::copy(page.begin(), page.end(), record.bytes.begin());
            if (sealed.contains(n))
                ReservedCipher::seal(record, n, sealedText(n), *m_key);
            bytes.append(record.bytes.data(), RecordSize);
        }
        const QString path = m_folder->file(u"Viaggi.dia"_s);
        writeFile(path, bytes);
        if (keyFile)
            DiaryKey::write(path, DiaryKey::wrap(*m_key, PasswordComparisonForm(keyPassword)));
        return path;
    }

    std::optional<ProgramFolderFixture> m_folder;
    std::optional<DataKey> m_key;
};

void TestDiary::openedAsItsKeyFileSays_data()
{
    QTest::addColumn<bool>("encrypted");
    QTest::addColumn<qsizetype>("limit");
    QTest::addColumn<QString>("lockedText");
    QTest::newRow("encrypted") << true << qsizetype(ReservedCipher::UsableSize) << QString();
    QTest::newRow("plain") << false << qsizetype(5000) << u"Testo 1"_s;
}

// Before any password, a plain text reads as it is and a sealed one stays
// sealed, its field kept.
void TestDiary::openedAsItsKeyFileSays()
{
    QFETCH(bool, encrypted);
    QFETCH(qsizetype, limit);
    QFETCH(QString, lockedText);
    Diary diary;
    diary.open(makeDiary(encrypted));
    QCOMPARE(diary.encrypted(), encrypted);
    QCOMPARE(diary.reservedLimit(), limit);
    const Page page = diary.read(1);
    QCOMPARE(page.Titolo, u"Titolo 1"_s);
    QCOMPARE(page.Testo, lockedText);
    QCOMPARE(page.testoSealed, encrypted);
    QCOMPARE(page.storedTesto.value(), fieldOf(readFile(diary.path()), 1));
}

void TestDiary::unlockOutcomes_data()
{
    QTest::addColumn<bool>("encrypted");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("keyPassword");
    // What is put in the place of the key file ("gone": nothing), or of the
    // password file.
    QTest::addColumn<QByteArray>("keyFile");
    QTest::addColumn<bool>("passwordFileAFolder");
    QTest::addColumn<Diary::Unlock>("outcome");
    QTest::addColumn<QString>("firstText");

    const QString opened = QString::fromLatin1(sealedText(1));
    QTest::newRow("opened") << true << Password << Password << QByteArray() << false << Diary::Unlock::Opened << opened;
    QTest::newRow("plain diary") << false << Password << Password << QByteArray() << false << Diary::Unlock::Opened
                                 << u"Testo 1"_s;
    QTest::newRow("wrong password") << true << u"sbagliata"_s << Password << QByteArray() << false
                                    << Diary::Unlock::WrongPassword << QString();
    QTest::newRow("password file unreadable")
        << true << Password << Password << QByteArray() << true << Diary::Unlock::PasswordUnreadable << QString();
    QTest::newRow("key of another password")
        << true << Password << u"altra"_s << QByteArray() << false << Diary::Unlock::OtherPassword << QString();
    QTest::newRow("key file missing") << true << Password << Password << QByteArray("gone") << false
                                      << Diary::Unlock::KeyMissing << QString();
    QTest::newRow("key file damaged") << true << Password << Password
                                      << QByteArray(DiaryKey::HeaderSize + DiaryKey::SlotSize, 'x') << false
                                      << Diary::Unlock::KeyDamaged << QString();
}

// The typed password opens the texts only when it is the access password
// and, in an encrypted diary, opens the key; anything else holds no key.
void TestDiary::unlockOutcomes()
{
    QFETCH(bool, encrypted);
    QFETCH(QString, typed);
    QFETCH(QString, keyPassword);
    QFETCH(QByteArray, keyFile);
    QFETCH(bool, passwordFileAFolder);
    QFETCH(Diary::Unlock, outcome);
    QFETCH(QString, firstText);
    const QString path = makeDiary(encrypted, keyPassword);
    Diary diary;
    diary.open(path);
    // Whatever happens to the files after the diary is open.
    const QString keyPath = DiaryKey::keyPathOf(path);
    if (keyFile == "gone")
        QVERIFY(QFile::remove(keyPath));
    else if (!keyFile.isEmpty())
        writeFile(keyPath, keyFile);
    if (passwordFileAFolder) {
        QVERIFY(QFile::remove(PasswordFilePath()));
        QVERIFY(QDir().mkdir(PasswordFilePath()));
    }
    const Diary::Unlocking unlocking = diary.unlock(typed);
    QCOMPARE(unlocking.outcome, outcome);
    QCOMPARE(unlocking.reason.isEmpty(), outcome != Diary::Unlock::KeyUnreadable);
    QCOMPARE(diary.unlocked(), encrypted && outcome == Diary::Unlock::Opened);
    QCOMPARE(diary.read(1).Testo, firstText);
}

void TestDiary::unlockSettlesTheKeyFile_data()
{
    // The password of this run known (the login's): the password file is not
    // checked again, so a key opens with one derivation.
    QTest::addColumn<bool>("sessionKnown");
    // The key file as a change of password leaves it when it cannot end: the
    // new password's slot, then the old one's.
    QTest::addColumn<bool>("leftoverSlot");
    // New keys and hashes cost more than this file's and the password
    // file's.
    QTest::addColumn<bool>("costsRaised");
    QTest::newRow("leftover slot") << true << true << false;
    QTest::newRow("leftover slot, no login") << false << true << false;
    QTest::newRow("lower costs") << true << false << true;
    QTest::newRow("lower costs, no login") << false << false << true;
    QTest::newRow("leftover slot at lower costs") << true << true << true;
}

// Unlocked with the password in force, a key file ends as a new one is
// made: one slot, at the program's costs, which the old password does not
// open. The password file is checked again only when the run's password is
// not known (and then its hash too is raised to the program's costs).
void TestDiary::unlockSettlesTheKeyFile()
{
    QFETCH(bool, sessionKnown);
    QFETCH(bool, leftoverSlot);
    QFETCH(bool, costsRaised);
    const QString old = u"VECCHIA"_s;
    const QString path = makeDiary(true, leftoverSlot ? old : Password);
    if (leftoverSlot)
        const DiaryKey::Rewrap leftover(m_folder->path(), old, PasswordComparisonForm(Password));
    if (sessionKnown)
        SessionPassword::set(Password);
    const QByteArray passwordFileBefore = readFile(m_folder->file(QString::fromLatin1(PasswordFileName)));
    const Sodium::Costs raised{Sodium::minimumCosts().opsLimit + 1, Sodium::minimumCosts().memLimit};
    const standins::CostsStandIn costs(costsRaised ? raised : Sodium::minimumCosts());

    Diary diary;
    diary.open(path);
    QCOMPARE(diary.unlock(Password).outcome, Diary::Unlock::Opened);
    QCOMPARE(diary.read(1).Testo, QString::fromLatin1(sealedText(1)));
    const QByteArray file = DiaryKey::read(path);
    QCOMPARE(file.size(), DiaryKey::HeaderSize + DiaryKey::SlotSize);
    QCOMPARE(qFromLittleEndian<quint64>(file.constData() + DiaryKey::HeaderSize), Sodium::costs().opsLimit);
    std::optional<DataKey> key;
    QCOMPARE(DiaryKey::unwrap(file, PasswordComparisonForm(Password), key), DiaryKey::Outcome::Opened);
    QCOMPARE(DiaryKey::unwrap(file, old, key), DiaryKey::Outcome::WrongPassword);
    const bool passwordFileChecked =
        readFile(m_folder->file(QString::fromLatin1(PasswordFileName))) != passwordFileBefore;
    QCOMPARE(passwordFileChecked, costsRaised && !sessionKnown);
}

// The old password, which only a leftover slot still knows, is not the
// access password: it unlocks nothing and the file stays as it is.
void TestDiary::leftoverSlotUnlocksNothing()
{
    const QString old = u"vecchia"_s;
    const QString path = makeDiary(true, old);
    const DiaryKey::Rewrap leftover(m_folder->path(), PasswordComparisonForm(old), PasswordComparisonForm(Password));
    SessionPassword::set(Password);
    const QByteArray before = DiaryKey::read(path);
    Diary diary;
    diary.open(path);
    QCOMPARE(diary.unlock(old).outcome, Diary::Unlock::WrongPassword);
    QVERIFY(!diary.unlocked());
    QCOMPARE(DiaryKey::read(path), before);
}

void TestDiary::typedTextIsSealedUnderTheLock_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("takes");
    QTest::newRow("over page 2") << 2 << 2;
    QTest::newRow("a page added") << 0 << 4;
}

// A typed text is sealed for the number its page takes, which a page added
// after the last one learns only under the lock; what save leaves in the
// page is what is on the disk.
void TestDiary::typedTextIsSealedUnderTheLock()
{
    QFETCH(int, number);
    QFETCH(int, takes);
    Diary diary;
    diary.open(makeDiary());
    QCOMPARE(diary.unlock(Password).outcome, Diary::Unlock::Opened);
    Page page = number == 0 ? Diary::blankPage() : diary.read(number);
    page.Titolo = u"Nuova"_s;
    page.Testo = u"riga uno\r\nriga è due"_s;
    page.storedTesto.reset(); // typed
    QVERIFY(!diary.needsKey(page));
    QCOMPARE(diary.save(page, number), takes);

    const QByteArray bytes = readFile(diary.path());
    const QByteArray field = fieldOf(bytes, takes);
    const QByteArray stored = "riga uno\r\nriga \xE8 due";
    const std::optional<QByteArray> opened = ReservedCipher::open(field, takes, *m_key);
    QVERIFY(opened);
    QCOMPARE(*opened, stored);
    QVERIFY(!ReservedCipher::open(field, takes + 1, *m_key));
    QVERIFY(!bytes.contains("riga uno"));
    QCOMPARE(page.storedTesto.value(), field);
    QCOMPARE(page.Testo, u"riga uno\r\nriga è due"_s);
    QCOMPARE(diary.read(takes).Testo, page.Testo);
}

// A page read while locked, saved with another field changed, writes its
// sealed field back byte for byte.
void TestDiary::lockedPageSavedKeepsItsSealedField()
{
    Diary diary;
    diary.open(makeDiary());
    const QByteArray before = fieldOf(readFile(diary.path()), 2);
    Page page = diary.read(2);
    QVERIFY(page.testoSealed);
    page.Note = u"nota nuova"_s;
    QVERIFY(!diary.needsKey(page));
    QCOMPARE(diary.save(page, 2), 2);
    QCOMPARE(fieldOf(readFile(diary.path()), 2), before);
    QCOMPARE(Page::FromRecord(ReadPage(diary.path(), 2)).Note, u"nota nuova"_s);
    QCOMPARE(ReservedCipher::open(ReadPage(diary.path(), 2), 2, *m_key).value(), sealedText(2));
}

// Without the key a typed text cannot be sealed, and it is not written
// in the clear instead.
void TestDiary::typedTextNeverGoesInTheClearWhileLocked()
{
    Diary diary;
    diary.open(makeDiary());
    const QByteArray before = readFile(diary.path());
    Page page = diary.read(2);
    page.Testo = u"in chiaro"_s;
    page.storedTesto.reset();
    QVERIFY(diary.needsKey(page));
    QVERIFY_THROWS_EXCEPTION(IoError, diary.save(page, 2));
    QCOMPARE(readFile(diary.path()), before);
}

void TestDiary::noTextIsSealedWhenUnlocked_data()
{
    QTest::addColumn<bool>("unlocked");
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("takes");
    QTest::newRow("unlocked, a page added") << true << 0 << 4;
    QTest::newRow("unlocked, over a page without text") << true << 2 << 2;
    QTest::newRow("locked, a page added") << false << 0 << 4;
    QTest::newRow("locked, over a page without text") << false << 2 << 2;
}

// A page saved without a text, its field left as it was, is sealed like any
// other when the key is held, so that the file does not show which pages
// have a text; locked, there is nothing to seal it with and it stays blank.
void TestDiary::noTextIsSealedWhenUnlocked()
{
    QFETCH(bool, unlocked);
    QFETCH(int, number);
    QFETCH(int, takes);
    const QString path = makeDiary();
    QByteArray bytes = readFile(path);
    const QByteArray blank(5001, '\0');
    bytes.replace(RecordSize + TestoAt, blank.size(), blank); // page 2 saved locked, without text
    writeFile(path, bytes);
    Diary diary;
    diary.open(path);
    if (unlocked)
        QCOMPARE(diary.unlock(Password).outcome, Diary::Unlock::Opened);
    Page page = number == 0 ? Diary::blankPage() : diary.read(number);
    QCOMPARE(page.Testo, QString());
    page.Note = u"nota nuova"_s;
    QVERIFY(!diary.needsKey(page));
    QCOMPARE(diary.save(page, number), takes);

    const QByteArray field = fieldOf(readFile(path), takes);
    QCOMPARE(field == blank, !unlocked);
    QCOMPARE(field.at(0), '\0');
    if (unlocked)
        QVERIFY(ReservedCipher::open(field, takes, *m_key) == std::optional<QByteArray>(QByteArray()));
    QCOMPARE(page.storedTesto.value(), field);
    QCOMPARE(page.Testo, QString());
    const Page again = diary.read(takes);
    QCOMPARE(again.Testo, QString());
    QVERIFY(!again.testoSealed);
    QCOMPARE(again.Note, u"nota nuova"_s);
}

void TestDiary::theKeyOutlivesNothing_data()
{
    QTest::addColumn<bool>("openedAgain");
    QTest::newRow("locked") << false;
    QTest::newRow("opened again") << true;
}

// Once the diary is locked or opened anew, its key is gone: a page read then
// keeps its text sealed until the password is typed again.
void TestDiary::theKeyOutlivesNothing()
{
    QFETCH(bool, openedAgain);
    Diary diary;
    diary.open(makeDiary());
    QCOMPARE(diary.unlock(Password).outcome, Diary::Unlock::Opened);
    QCOMPARE(diary.read(1).Testo, QString::fromLatin1(sealedText(1)));
    if (openedAgain)
        diary.open(diary.path());
    else
        diary.lock();
    QVERIFY(!diary.unlocked());
    const Page page = diary.read(1);
    QVERIFY(page.testoSealed);
    QCOMPARE(page.Testo, QString());
    QCOMPARE(diary.unlock(Password).outcome, Diary::Unlock::Opened);
    QCOMPARE(diary.read(1).Testo, QString::fromLatin1(sealedText(1)));
}

void TestDiary::sealedTextWithoutItsKeyFile_data()
{
    QTest::addColumn<int>("pages");
    QTest::addColumn<bool>("readFirst");
    QTest::addColumn<bool>("knownBeforeSave");
    // One page is sealed: the second of three, which a look at the ends of
    // the diary sees, or the twentieth of forty, which it does not.
    QTest::newRow("seen at the opening") << 3 << false << true;
    QTest::newRow("seen when its page is read") << 40 << true << true;
    QTest::newRow("seen only under the save's lock") << 40 << false << false;
}

// A diary whose key file did not come with it: its sealed text is never
// replaced by a typed one, whatever the opening took the diary for; the
// other fields still save, with the sealed bytes kept.
void TestDiary::sealedTextWithoutItsKeyFile()
{
    QFETCH(int, pages);
    QFETCH(bool, readFirst);
    QFETCH(bool, knownBeforeSave);
    const int sealed = pages == 3 ? 2 : 20;
    const QString path = makeMixedDiary(pages, {sealed}, false);
    const QByteArray before = readFile(path);
    Diary diary;
    diary.open(path);
    if (readFirst) {
        const Page shown = diary.read(sealed);
        QVERIFY(shown.testoSealed);
        QCOMPARE(shown.Testo, QString());
    }
    QCOMPARE(diary.keyMissing(), knownBeforeSave);
    QCOMPARE(diary.encrypted(), knownBeforeSave);
    QCOMPARE(Diary::look(path).keyMissing(), pages == 3);

    Page typed = Diary::blankPage();
    typed.Autore = u"Altro"_s;
    typed.Testo = u"scritto senza chiave"_s;
    typed.storedTesto.reset();
    QCOMPARE(diary.needsKey(typed), knownBeforeSave);
    try {
        diary.save(typed, sealed);
        QFAIL("a typed text replaced a sealed one");
    } catch (const Diary::Refused &refused) {
        QVERIFY2(refused.description().contains(u"Viaggi.dia-key"_s), qPrintable(refused.description()));
    }
    QCOMPARE(readFile(path), before);
    QVERIFY(diary.keyMissing());
    QCOMPARE(diary.unlock(Password).outcome, Diary::Unlock::KeyMissing);

    Page kept = diary.read(sealed);
    kept.Note = u"nota nuova"_s;
    QVERIFY(!diary.needsKey(kept));
    QCOMPARE(diary.save(kept, sealed), sealed);
    QCOMPARE(fieldOf(readFile(path), sealed), fieldOf(before, sealed));
    QCOMPARE(ReservedCipher::open(ReadPage(path, sealed), sealed, *m_key).value(), sealedText(sealed));
    QCOMPARE(Page::FromRecord(ReadPage(path, sealed)).Note, u"nota nuova"_s);
}

// A field that begins as a sealed one but whose mark is damaged is a text
// that cannot be opened, not an empty one; a save without edits keeps it.
void TestDiary::damagedMarkIsUndecryptable()
{
    const QString path = makeDiary();
    QByteArray bytes = readFile(path);
    bytes[RecordSize + TestoAt + 2] = char(bytes[RecordSize + TestoAt + 2] ^ 0x20); // page 2's mark
    writeFile(path, bytes);
    Diary diary;
    diary.open(path);
    QCOMPARE(diary.unlock(Password).outcome, Diary::Unlock::Opened);
    Page page = diary.read(2);
    QVERIFY(page.testoSealed);
    QCOMPARE(page.Testo, QString());
    QVERIFY(!page.testoInClear);
    page.Note = u"nota nuova"_s;
    QCOMPARE(diary.save(page, 2), 2);
    QCOMPARE(fieldOf(readFile(path), 2), fieldOf(bytes, 2));
}

void TestDiary::clearPageBesideTheKeyIsSealedOnSave_data()
{
    QTest::addColumn<bool>("unlocked");
    QTest::newRow("unlocked") << true;
    QTest::newRow("locked") << false;
}

// Pages in the clear beside a key file are what an interrupted conversion
// leaves: the look says so, such a page shows its text with a remark, and a
// save with the key seals it; locked, its field stays as it is.
void TestDiary::clearPageBesideTheKeyIsSealedOnSave()
{
    QFETCH(bool, unlocked);
    QVERIFY(!Diary::look(makeDiary()).interrupted());
    const QString path = makeMixedDiary(3, {1, 3}, true);
    const Diary::Look look = Diary::look(path);
    QVERIFY(look.encrypted());
    QVERIFY(look.interrupted());
    QVERIFY(!look.keyMissing());

    Diary diary;
    diary.open(path);
    QVERIFY(diary.clearPagesSeen());
    if (unlocked)
        QCOMPARE(diary.unlock(Password).outcome, Diary::Unlock::Opened);
    Page page = diary.read(2);
    QVERIFY(page.testoInClear);
    QVERIFY(!page.testoSealed);
    QCOMPARE(page.Testo, u"Testo 2"_s);
    page.Note = u"nota nuova"_s;
    QCOMPARE(diary.save(page, 2), 2);
    const QByteArray field = fieldOf(readFile(path), 2);
    QCOMPARE(ReservedCipher::isSealed(field), unlocked);
    QCOMPARE(field.startsWith("Testo 2"), !unlocked);
    if (unlocked)
        QCOMPARE(ReservedCipher::open(field, 2, *m_key).value(), QByteArray("Testo 2"));
    QCOMPARE(page.testoInClear, !unlocked);
    QCOMPARE(diary.read(2).Testo, u"Testo 2"_s);
}

void TestDiary::saveUnderAReplacedKey_data()
{
    QTest::addColumn<QString>("elsewhere");
    QTest::addColumn<bool>("saved");
    QTest::newRow("decrypted") << u"decrypted"_s << false;
    QTest::newRow("encrypted again, a new key") << u"new key"_s << false;
    QTest::newRow("the same key wrapped anew") << u"rewrapped"_s << true;
    QTest::newRow("the same key under another password") << u"other password"_s << false;
}

// Another copy of the program converted the diary after this one opened its
// key: a text sealed under the old key would be lost, so the save is refused
// and nothing is written. The same key wrapped anew is still the diary's.
void TestDiary::saveUnderAReplacedKey()
{
    QFETCH(QString, elsewhere);
    QFETCH(bool, saved);
    SessionPassword::set(Password);
    const QString path = makeDiary();
    Diary diary;
    diary.open(path);
    QCOMPARE(diary.unlock(Password).outcome, Diary::Unlock::Opened);
    Page page = diary.read(2);

    if (elsewhere == u"decrypted"_s)
        QVERIFY(QFile::remove(DiaryKey::keyPathOf(path)));
    else if (elsewhere == u"new key"_s)
        DiaryKey::write(path, DiaryKey::wrap(DataKey::random(), PasswordComparisonForm(Password)));
    else
        DiaryKey::write(
            path, DiaryKey::wrap(*m_key,
                                 PasswordComparisonForm(elsewhere == u"rewrapped"_s ? Password : u"altra password"_s)));
    const QByteArray before = readFile(path);
    page.Testo = u"testo nuovo"_s;
    page.storedTesto.reset();
    if (saved) {
        QCOMPARE(diary.save(page, 2), 2);
        QCOMPARE(ReservedCipher::open(ReadPage(path, 2), 2, *m_key).value(), QByteArray("testo nuovo"));
    } else {
        QVERIFY_THROWS_EXCEPTION(Diary::Refused, diary.save(page, 2));
        QCOMPARE(readFile(path), before);
    }
    SessionPassword::clear();
}

QTEST_GUILESS_MAIN(TestDiary)
#include "tst_diary.moc"
