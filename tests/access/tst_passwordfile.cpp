#include "support/Fixtures.h"
#include "support/StandIns.h"

#include "UnreadablePasswordFile.h"
#include "access/Crypt.h"
#include "access/PasswordFile.h"
#include "platform/IniFile.h"
#include "platform/IoError.h"
#include "support/LockedFolder.h"

#include <QTest>

#include <sys/resource.h>
#include <unistd.h>

using namespace fixtures;

namespace {
// Asks for the path on each call rather than keeping it, because init() makes a new folder fixture
// for every test function and data row.
QString passwordFile()
{
    return ProgramFolder::file(QString::fromLatin1(PasswordFileName));
}

// Writes a whole file with this single entry. The value goes in raw, with no quoting or check, so
// that tests can store broken hashes and half-valid scrambled text.
void writeValue(const QByteArray &value)
{
    writeFile(passwordFile(), "[Accesso]\r\nValore=" + value + "\r\n");
}

// Loads the file anew through IniFile, so the answer reflects what is on disk now. Unlike
// storedValue(), it follows the ini rules for names and sections.
QString entry(const QString &section, const QString &key)
{
    return IniFile::load(passwordFile()).value(section, key);
}

// A hash string as libsodium makes it, of the comparison form of a password.
QByteArray hashOf(const QByteArray &comparisonForm, unsigned long long opsLimit = Sodium::minimumCosts().opsLimit)
{
    // The memory stays at the minimum whatever the passes are, so that even a hash at the highest
    // pass count is quick to make.
    const QByteArray hash = Sodium::hashString(comparisonForm, {opsLimit, Sodium::minimumCosts().memLimit});
    // An empty hash would be written as an empty entry, and the test would then examine a missing
    // password instead of a hash. Stopping the program keeps that from passing unnoticed.
    if (hash.isEmpty())
        qFatal("the hash could not be computed");
    return hash;
}

// The same hash string claiming other costs ("m=...,t=...,p=...").
QByteArray withCosts(const QByteArray &hash, const QByteArray &costs)
{
    // The +1 steps over the dollar sign. In "$argon2id$v=19$m=8,t=1,p=1$..." the match is at 14,
    // so the costs run from 15 up to the next dollar sign at 26, and those 11 characters are
    // replaced. The string must contain "$m=".
    const qsizetype from = hash.indexOf("$m=") + 1;
    const qsizetype to = hash.indexOf('$', from);
    // Works on a copy, as replace() changes the array in place. Salt and digest are kept, so the
    // result is well formed but its digest no longer belongs to the costs it claims.
    return QByteArray(hash).replace(from, to - from, costs);
}

// Caps the address space of the process while it lives, leaving room for
// ordinary work but not for a large allocation.
class AddressSpaceCap
{
public:
    // Sets the cap to what the process uses now plus room bytes. If any step fails no cap is set
    // and capped() stays false, so callers must ask before relying on it.
    explicit AddressSpaceCap(qint64 room)
    {
        // The first field of statm is the total size of the process's address space in pages, the
        // same quantity that RLIMIT_AS limits.
        QFile statm(QStringLiteral("/proc/self/statm"));
        if (!statm.open(QIODevice::ReadOnly) || ::getrlimit(RLIMIT_AS, &m_saved) != 0)
            return;
        // Pages become bytes here: 50000 pages of 4096 bytes give 204800000. A missing or
        // unreadable field converts to 0, which the test on used below rejects.
        const qint64 used = statm.readAll().split(' ').value(0).toLongLong() * ::sysconf(_SC_PAGESIZE);
        // Only the soft limit is lowered. The hard limit stays as it was, because an unprivileged
        // process may raise its soft limit again only up to the hard one.
        rlimit capped = m_saved;
        capped.rlim_cur = rlim_t(used + room);
        // With used at 0 the cap would be room alone, possibly below what is already mapped, and
        // ordinary allocations would start to fail.
        m_capped = used > 0 && ::setrlimit(RLIMIT_AS, &capped) == 0;
    }
    // Restores the limit only if it was changed. When statm could not be opened, getrlimit() was
    // not called and m_saved is still all zeros, which must not be set as a limit.
    ~AddressSpaceCap()
    {
        if (m_capped)
            ::setrlimit(RLIMIT_AS, &m_saved);
    }
    bool capped() const { return m_capped; }

private:
    // The limits found by the constructor, put back by the destructor.
    rlimit m_saved{};
    bool m_capped = false;
};

// Takes the value from the raw bytes, without IniFile, so that tests see exactly what was written.
// It looks for the first "Valore" in that letter case and gives an empty array if there is none.
QByteArray storedValue()
{
    const QByteArray text = readFile(passwordFile());
    const qsizetype at = text.indexOf("Valore");
    if (at < 0)
        return {};
    const qsizetype start = text.indexOf('=', at) + 1;
    const qsizetype end = text.indexOf('\n', start);
    // A length of -1 takes everything to the end when the last line has no line break. trimmed()
    // also drops the carriage return left over from a CRLF line end.
    return text.mid(start, end < 0 ? -1 : end - start).trimmed();
}
} // namespace

class TestPasswordFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void comparisonForm_data();
    void comparisonForm();
    void missingEntryMatchesNothing_data();
    void missingEntryMatchesNothing();
    void typedForms_data();
    void typedForms();
    void fileNeverHoldsThePassword();
    void hashesAreSalted();
    void writeKeepsTheRestOfTheFile();
    void writeCreatesFileAndSection();
    void changeAppliesAtNextCheck();
    void hashOfOtherLimitsVerifies();
    void unreadableValueFails_data();
    void unreadableValueFails();
    void legacyValueAcceptedAndUpgraded_data();
    void legacyValueAcceptedAndUpgraded();
    void legacyValueRefusesOthers_data();
    void legacyValueRefusesOthers();
    void storedValueReadAsWindowsDoes_data();
    void storedValueReadAsWindowsDoes();
    void costAboveSensitiveIsUnreadable_data();
    void costAboveSensitiveIsUnreadable();
    void costAtSensitiveLimitsVerifies();
    void checkThatCannotRunIsNoMismatch();
    void unreadableFileFailsAndIsKept_data();
    void unreadableFileFailsAndIsKept();
    void failedUpgradeIsSilent();
    void failedWriteLeavesFileUnchanged();
    void newHashesCostTheModerateCosts();
    void hashBelowTheCostsIsRaisedAtTheCheck_data();
    void hashBelowTheCostsIsRaisedAtTheCheck();
    void onceReversibleUntilChanged();

private:
    const standins::CostsStandIn m_cheapCosts{Sodium::minimumCosts()};
    // Owned by this object: made in init(), deleted in cleanup() and null in between.
    ProgramFolderFixture *m_folder = nullptr;
};

void TestPasswordFile::init()
{
    m_folder = new ProgramFolderFixture;
}

void TestPasswordFile::cleanup()
{
    // QtTest calls this after a failed or skipped row too, so a QSKIP or a failed comparison in
    // the middle of a test does not leave its folder to the next one.
    delete m_folder;
    m_folder = nullptr;
}

void TestPasswordFile::comparisonForm_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("form");
    QTest::newRow("small") << QStringLiteral("ombrivo") << QStringLiteral("OMBRIVO");
    // Blanks and control characters go at both ends while the inner blank stays, so " \t Ab c\r\n"
    // becomes "AB C".
    QTest::newRow("blanks and controls") << QStringLiteral(" \t Ab c\r\n") << QStringLiteral("AB C");
    // Only the letters a to z are raised. An accented letter keeps its case, which is why "città"
    // and "CITTÀ" are different passwords in the tests below.
    QTest::newRow("accents unchanged") << QStringLiteral("èÈàz") << QStringLiteral("èÈàZ");
    // Blanks alone come to an empty form. Checks must refuse that form, even against an empty
    // stored value.
    QTest::newRow("blank only") << QStringLiteral("   ") << QString();
}

void TestPasswordFile::comparisonForm()
{
    QFETCH(QString, typed);
    QFETCH(QString, form);
    QCOMPARE(PasswordComparisonForm(typed), form);
}

void TestPasswordFile::missingEntryMatchesNothing_data()
{
    QTest::addColumn<QByteArray>("content");
    // Tells a missing file from an empty one, as both rows have empty content.
    QTest::addColumn<bool>("exists");
    QTest::newRow("no file") << QByteArray() << false;
    QTest::newRow("empty file") << QByteArray() << true;
    // The right value in the wrong place: a lookup that ignored the section would find it and
    // accept "X". The next row does the same for the key.
    QTest::newRow("other section") << QByteArray("[Altro]\nValore=" + ScrambleText(QStringLiteral("X")).toLatin1())
                                   << true;
    QTest::newRow("other key") << QByteArray("[Accesso]\nChiave=" + ScrambleText(QStringLiteral("X")).toLatin1())
                               << true;
    QTest::newRow("empty value") << QByteArray("[Accesso]\nValore=\n") << true;
}

void TestPasswordFile::missingEntryMatchesNothing()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, exists);
    if (exists)
        writeFile(passwordFile(), content);
    // A missing file, section, key or value is an ordinary empty state and raises no
    // PasswordReadError.
    QCOMPARE(ReadStoredPassword().form, StoredPassword::Form::Empty);
    QVERIFY(!CheckAccessPassword(QStringLiteral("X")));
    // An empty or blank entry has an empty comparison form, which would equal the empty stored
    // value if the two were simply compared.
    QVERIFY(!CheckAccessPassword(QString()));
    QVERIFY(!CheckAccessPassword(QStringLiteral("   ")));
    // Neither reading nor checking may create the file, or remove one that was there.
    QCOMPARE(QFile::exists(passwordFile()), exists);
}

void TestPasswordFile::typedForms_data()
{
    QTest::addColumn<QString>("set");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("same") << QStringLiteral("ombrivo") << QStringLiteral("ombrivo") << true;
    QTest::newRow("capitals") << QStringLiteral("ombrivo") << QStringLiteral("OMBRIVO") << true;
    QTest::newRow("mixed") << QStringLiteral("OMBRIVO") << QStringLiteral("oMbRiVo") << true;
    QTest::newRow("blanks around") << QStringLiteral("ombrivo") << QStringLiteral("  Ombrivo \t") << true;
    QTest::newRow("set with blanks") << QStringLiteral("  chiave  ") << QStringLiteral("chiave") << true;
    // Blanks are dropped only at the ends, so one inside the word is part of the password.
    QTest::newRow("inner blank counts") << QStringLiteral("om brivo") << QStringLiteral("ombrivo") << false;
    QTest::newRow("other word") << QStringLiteral("ombrivo") << QStringLiteral("ombriva") << false;
    QTest::newRow("prefix") << QStringLiteral("ombrivo") << QStringLiteral("ombriv") << false;
    QTest::newRow("longer") << QStringLiteral("ombrivo") << QStringLiteral("ombrivoo") << false;
    QTest::newRow("accent same case") << QStringLiteral("città") << QStringLiteral("CITTà") << true;
    // The capital accented letter is U+00C0 and the small one U+00E0. Neither is folded, so the
    // forms "CITTÀ" and "CITTà" differ.
    QTest::newRow("accent other case") << QStringLiteral("città") << QStringLiteral("CITTÀ") << false;
    QTest::newRow("small e grave vs capital") << QStringLiteral("È") << QStringLiteral("è") << false;
    QTest::newRow("above U+00FF") << QStringLiteral("€uro") << QStringLiteral("€URO") << true;
    // U+20AC cut down to one byte is AC, the same as U+00AC. A conversion that kept only the low
    // byte would hash both words alike and accept the wrong one.
    QTest::newRow("low byte of U+20AC") << QStringLiteral("€uro") << QStringLiteral("\u00ACuro") << false;
}

void TestPasswordFile::typedForms()
{
    QFETCH(QString, set);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    WriteStoredPassword(set);
    // Makes sure that the check below runs against a hash and not by way of the older scrambled
    // form.
    QCOMPARE(ReadStoredPassword().form, StoredPassword::Form::Hash);
    QCOMPARE(CheckAccessPassword(typed), accepted);
}

void TestPasswordFile::fileNeverHoldsThePassword()
{
    const QString password = QStringLiteral("Segreto42");
    WriteStoredPassword(password);
    const QByteArray file = readFile(passwordFile());
    const QByteArray value = storedValue();
    QVERIFY2(value.startsWith("$argon2id$"), value.constData());
    // Looks for the password as typed, in its comparison form and scrambled from either. Both
    // sides are raised to capitals, so a copy in another letter case is found as well.
    for (const QString &form : {password, PasswordComparisonForm(password), ScrambleText(password),
                                ScrambleText(PasswordComparisonForm(password))})
        QVERIFY2(!file.toUpper().contains(form.toUtf8().toUpper()), qPrintable(form));
    // Nothing in the value decodes back to the password by the older form.
    QVERIFY_THROWS_EXCEPTION(UnscrambleError, UnscrambleText(QString::fromLatin1(value)));
}

void TestPasswordFile::hashesAreSalted()
{
    WriteStoredPassword(QStringLiteral("uguale"));
    const QByteArray first = storedValue();
    WriteStoredPassword(QStringLiteral("uguale"));
    const QByteArray second = storedValue();
    // The same password must give a different string on each write, because every hash gets its
    // own random salt. Equal strings would show that two files hold the same password.
    QVERIFY(first != second);
    QVERIFY(CheckAccessPassword(QStringLiteral("UGUALE")));
}

void TestPasswordFile::writeKeepsTheRestOfTheFile()
{
    // Section and key are in small letters on purpose: the write has to find them whatever their
    // case and replace the value in place.
    writeFile(passwordFile(),
              "[Prima]\r\nUno=1\r\n[accesso]\r\nvalore=" + ScrambleText(QStringLiteral("VECCHIA")).toLatin1() +
                  "\r\nAltro=resta\r\n[Dopo]\r\nDue=2\r\n");
    WriteStoredPassword(QStringLiteral("nuova"));
    QCOMPARE(entry(QStringLiteral("Prima"), QStringLiteral("Uno")), QStringLiteral("1"));
    QCOMPARE(entry(QStringLiteral("Accesso"), QStringLiteral("Altro")), QStringLiteral("resta"));
    QCOMPARE(entry(QStringLiteral("Dopo"), QStringLiteral("Due")), QStringLiteral("2"));
    const QByteArray file = readFile(passwordFile());
    QVERIFY(!file.contains(ScrambleText(QStringLiteral("VECCHIA")).toLatin1()));
    QCOMPARE(file.count("$argon2id$"), 1);
    // A second key beside the old one would be a real fault, not just clutter: the first of two
    // keys counts, so the old password would go on being accepted.
    QCOMPARE(file.toLower().count("valore"), 1);
    QVERIFY(CheckAccessPassword(QStringLiteral("NUOVA")));
    QVERIFY(!CheckAccessPassword(QStringLiteral("VECCHIA")));
}

void TestPasswordFile::writeCreatesFileAndSection()
{
    // Confirms that the folder starts without a password file, as otherwise the write below would
    // not show that it creates one.
    QVERIFY(!QFile::exists(passwordFile()));
    WriteStoredPassword(QStringLiteral("prima"));
    QVERIFY(readFile(passwordFile()).contains("[Accesso]"));
    QVERIFY(CheckAccessPassword(QStringLiteral("prima")));

    // The second case: the file exists but lacks the section, which must be added without losing
    // the entries already there.
    writeFile(passwordFile(), "[Altro]\nK=v\n");
    WriteStoredPassword(QStringLiteral("seconda"));
    QCOMPARE(entry(QStringLiteral("Altro"), QStringLiteral("K")), QStringLiteral("v"));
    QVERIFY(CheckAccessPassword(QStringLiteral("seconda")));
}

void TestPasswordFile::changeAppliesAtNextCheck()
{
    WriteStoredPassword(QStringLiteral("uno"));
    QVERIFY(CheckAccessPassword(QStringLiteral("uno")));
    // Another writer (a second copy of the program) replaces the file.
    const QByteArray before = readFile(passwordFile());
    WriteStoredPassword(QStringLiteral("due"));
    // Confirms that the file did change, so the two checks below show the password being read from
    // disk again. A value kept in memory would still accept "uno".
    QVERIFY(readFile(passwordFile()) != before);
    QVERIFY(!CheckAccessPassword(QStringLiteral("uno")));
    QVERIFY(CheckAccessPassword(QStringLiteral("due")));
}

void TestPasswordFile::hashOfOtherLimitsVerifies()
{
    // A file written with the program's interactive cost still verifies when
    // the current cost is lower, and the other way round.
    {
        // Lasts until the closing brace, so only this write is made at the interactive costs and
        // the check that follows runs under the lower ones.
        const standins::CostsStandIn interactive(Sodium::interactiveCosts());
        WriteStoredPassword(QStringLiteral("costosa"));
    }
    // The hash string carries its own costs and salt, and verification takes them from there
    // rather than from the current settings.
    QVERIFY(CheckAccessPassword(QStringLiteral("COSTOSA")));
    WriteStoredPassword(QStringLiteral("leggera"));
    const standins::CostsStandIn interactive(Sodium::interactiveCosts());
    QVERIFY(CheckAccessPassword(QStringLiteral("leggera")));
}

void TestPasswordFile::unreadableValueFails_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("word") << QByteArray("ombrivo");
    // Two good characters followed by a pair that does not decode. The value must fail as a whole
    // rather than count as "AB".
    QTest::newRow("bad pair late") << QByteArray(ScrambleText(QStringLiteral("AB")).toLatin1() + "ZZ");
    // Starts like a real hash and has readable costs, but salt and digest are missing.
    QTest::newRow("broken hash") << QByteArray("$argon2id$v=19$m=65536,t=2,p=1$rotto");
    QTest::newRow("unknown scheme") << QByteArray("$1$abcdef$0123456789");
    // Must be taken neither for an empty entry nor for scrambled text.
    QTest::newRow("bare dollar") << QByteArray("$");
}

void TestPasswordFile::unreadableValueFails()
{
    QFETCH(QByteArray, value);
    writeValue(value);
    const QByteArray before = readFile(passwordFile());
    QVERIFY_THROWS_EXCEPTION(PasswordReadError, ReadStoredPassword());
    QVERIFY_THROWS_EXCEPTION(PasswordReadError, CheckAccessPassword(QStringLiteral("ombrivo")));
    // A value that cannot be read must survive the check, since the upgrade of older values
    // happens inside CheckAccessPassword() too.
    QCOMPARE(readFile(passwordFile()), before);
}

void TestPasswordFile::legacyValueAcceptedAndUpgraded_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("typed");
    const QByteArray form = ScrambleText(QStringLiteral("OMBRIVO")).toLatin1();
    QTest::newRow("upper-case digits") << form << QStringLiteral("ombrivo");
    QTest::newRow("lower-case digits") << form.toLower() << QStringLiteral(" OMBRIVO ");
    // A single digit left over at the end is ignored, unlike the complete but invalid pair in
    // unreadableValueFails_data().
    QTest::newRow("odd length") << QByteArray(form + "A") << QStringLiteral("Ombrivo");
    // Blanks around the stored password are dropped before comparing, so "  OMBRIVO " and
    // "ombrivo" meet as "OMBRIVO".
    QTest::newRow("stored with blanks") << ScrambleText(QStringLiteral("  OMBRIVO ")).toLatin1()
                                        << QStringLiteral("ombrivo");
    QTest::newRow("accented") << ScrambleText(QStringLiteral("CITTà")).toLatin1() << QStringLiteral("città");
}

void TestPasswordFile::legacyValueAcceptedAndUpgraded()
{
    QFETCH(QByteArray, value);
    QFETCH(QString, typed);
    writeFile(passwordFile(), "[Altro]\r\nK=v\r\n[Accesso]\r\nValore=" + value + "\r\n");
    // Reading alone reports the older form. The change to a hash comes with the successful check
    // on the next line, as only then is the password known to be right.
    QCOMPARE(ReadStoredPassword().form, StoredPassword::Form::Legacy);
    QVERIFY(CheckAccessPassword(typed));
    // Replaced by a hash of the same password; the rest of the file stays.
    QCOMPARE(ReadStoredPassword().form, StoredPassword::Form::Hash);
    QVERIFY(storedValue().startsWith("$argon2id$"));
    QCOMPARE(entry(QStringLiteral("Altro"), QStringLiteral("K")), QStringLiteral("v"));
    // The comparison form with an extra blank must match too, which shows that the new hash was
    // made from the comparison form and not from the text as typed.
    QVERIFY(CheckAccessPassword(PasswordComparisonForm(typed) + QStringLiteral(" ")));
    QVERIFY(!CheckAccessPassword(QStringLiteral("altra")));
}

void TestPasswordFile::legacyValueRefusesOthers_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("typed");
    QTest::newRow("wrong word") << ScrambleText(QStringLiteral("OMBRIVO")).toLatin1() << QStringLiteral("ombriva");
    // A hand-made file holding small letters matches no entry.
    QTest::newRow("small letters stored")
        << ScrambleText(QStringLiteral("ombrivo")).toLatin1() << QStringLiteral("ombrivo");
    QTest::newRow("accent other case") << ScrambleText(QStringLiteral("CITTà")).toLatin1() << QStringLiteral("CITTÀ");
    // Both sides come to an empty form here, and two empty forms must still not match.
    QTest::newRow("blank-only stored") << ScrambleText(QStringLiteral("   ")).toLatin1() << QStringLiteral(" ");
}

void TestPasswordFile::legacyValueRefusesOthers()
{
    QFETCH(QByteArray, value);
    QFETCH(QString, typed);
    writeValue(value);
    const QByteArray before = readFile(passwordFile());
    QVERIFY(!CheckAccessPassword(typed));
    // A refused password must not set off the upgrade, or a wrong entry would replace the stored
    // password with itself.
    QCOMPARE(readFile(passwordFile()), before);
}

void TestPasswordFile::storedValueReadAsWindowsDoes_data()
{
    QTest::addColumn<QByteArray>("content");
    // The two hashes belong to different passwords, so the test can tell which of two entries was
    // read: "ombrivo" must pass and "altra" must fail.
    const QByteArray right = hashOf("OMBRIVO");
    const QByteArray other = hashOf("ALTRA");
    QTest::newRow("value in double quotes") << QByteArray("[Accesso]\r\nValore=\"" + right + "\"\r\n");
    QTest::newRow("first of two keys") << QByteArray("[Accesso]\r\nValore=" + right + "\r\nvalore=" + other + "\r\n");
    QTest::newRow("first of two sections")
        << QByteArray("[Accesso]\r\nValore=" + right + "\r\n[ACCESSO]\r\nValore=" + other + "\r\n");
    // The NUL byte is added as a separate array because a string literal passed as a C string
    // would end there. A reader that stopped at the byte would never reach the section that
    // counts.
    QTest::newRow("after a NUL byte") << QByteArray("[Altro]\r\nX=a" + QByteArray(1, '\0') +
                                                    "b\r\n[Accesso]\r\nValore=" + right + "\r\n");
}

void TestPasswordFile::storedValueReadAsWindowsDoes()
{
    QFETCH(QByteArray, content);
    writeFile(passwordFile(), content);
    QVERIFY(CheckAccessPassword(QStringLiteral("ombrivo")));
    QVERIFY(!CheckAccessPassword(QStringLiteral("altra")));
}

// A hand-made value must not freeze the login (t=4294967295 runs for hours)
// nor take a gigabyte per check: above libsodium's sensitive limits, or in a
// shape libsodium never writes, the value is unreadable.
void TestPasswordFile::costAboveSensitiveIsUnreadable_data()
{
    QTest::addColumn<QByteArray>("value");
    const QByteArray hash = hashOf("OMBRIVO");
    // This hash is really computed with one pass too many, so its digest is right and only the
    // limit on passes can refuse it.
    QTest::newRow("passes above, hash right") << hashOf("OMBRIVO", Sodium::highestCosts().opsLimit + 1);
    QTest::newRow("passes of 32 bits") << withCosts(hash, "m=8,t=4294967295,p=1");
    // 4294967296 is 2 to the power of 32 and would wrap to 0 in a 32-bit number. The value must be
    // refused, not cut down.
    QTest::newRow("passes beyond 32 bits") << withCosts(hash, "m=8,t=4294967296,p=1");
    // The memory cost counts KiB: 1048576 is exactly 1 GiB, so this is the smallest step above it.
    QTest::newRow("memory above") << withCosts(hash, "m=1048577,t=1,p=1");
    QTest::newRow("memory of 32 bits") << withCosts(hash, "m=4294967295,t=1,p=1");
    QTest::newRow("no passes") << withCosts(hash, "m=8,t=0,p=1");
    // Argon2 needs at least 8 KiB for each lane, so 7 is just too little for one.
    QTest::newRow("memory below the minimum") << withCosts(hash, "m=7,t=1,p=1");
    // 16 KiB is enough for two lanes, so the number of lanes is the only thing wrong here.
    QTest::newRow("two lanes") << withCosts(hash, "m=16,t=1,p=2");
    QTest::newRow("costs out of order") << withCosts(hash, "t=1,m=8,p=1");
    QTest::newRow("argon2i") << QByteArray(hash).replace("$argon2id$", "$argon2i$");
    // The salt has 6 base64 characters, which hold 4 bytes where libsodium uses 16. The digest
    // after the last dollar sign is kept, so that only the salt is out of shape.
    QTest::newRow("short salt") << QByteArray("$argon2id$v=19$m=8,t=1,p=1$c2FsdA$") +
                                       hash.mid(hash.lastIndexOf('$') + 1);
}

void TestPasswordFile::costAboveSensitiveIsUnreadable()
{
    QFETCH(QByteArray, value);
    writeValue(value);
    // Reading must already fail, which means the costs are judged from the text of the value,
    // before any hash is computed from them.
    QVERIFY_THROWS_EXCEPTION(PasswordReadError, ReadStoredPassword());
    QVERIFY_THROWS_EXCEPTION(PasswordReadError, CheckAccessPassword(QStringLiteral("ombrivo")));
}

void TestPasswordFile::costAtSensitiveLimitsVerifies()
{
    // Exactly at the limit on passes, the counterpart of the row with one pass more above: here
    // the hash must be computed and give both answers correctly.
    writeValue(hashOf("OMBRIVO", Sodium::highestCosts().opsLimit));
    QVERIFY(CheckAccessPassword(QStringLiteral("ombrivo")));
    QVERIFY(!CheckAccessPassword(QStringLiteral("ombriva")));
    // The largest memory allowed is still a readable value.
    writeValue(withCosts(hashOf("OMBRIVO"), "m=1048576,t=4,p=1"));
    // Only the form is read. The digest was made at other costs and could not match, and a check
    // would need a full gigabyte.
    QCOMPARE(ReadStoredPassword().form, StoredPassword::Form::Hash);
}

// libsodium's own check answers a wrong password and a check that could not
// run (memory refused) alike; the second is a read failure, never "password
// errata".
void TestPasswordFile::checkThatCannotRunIsNoMismatch()
{
#if defined(__SANITIZE_ADDRESS__)
    // The address sanitizer reserves a huge range of addresses for its shadow memory, far beyond
    // what a cap would leave.
    QSKIP("the address sanitizer cannot run with a capped address space");
#endif
    // One GiB is within the limits, so the value reads as a hash and the failure can come only
    // from computing it.
    writeValue(withCosts(hashOf("OMBRIVO"), "m=1048576,t=1,p=1"));
    // The outcome is kept in flags and judged after the block, when the cap is gone and the test
    // framework can allocate freely again.
    bool unreadable = false;
    bool checked = false;
    {
        // Leaves 268435456 bytes, a quarter of the gigabyte that the stored costs ask for.
        AddressSpaceCap cap(256 << 20);
        if (!cap.capped())
            QSKIP("the address space cannot be capped here");
        try {
            // The answer itself does not matter: returning at all, whether true or false, would
            // mean that a check which could not run was taken as a result.
            CheckAccessPassword(QStringLiteral("ombrivo"));
            checked = true;
        } catch (const PasswordReadError &) {
            unreadable = true;
        }
    }
    QVERIFY2(!checked, "a check without its memory was taken as an answer");
    QVERIFY(unreadable);
}

// A password file that is there but cannot be read is no empty password:
// every check fails as unreadable, rather than answering "wrong" to every
// password, the right one included; and it is never replaced by a write
// that would lose what it holds. A link is never read through.
void TestPasswordFile::unreadableFileFailsAndIsKept_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("folder") << QStringLiteral("folder");
    QTest::newRow("over the size limit") << QStringLiteral("large");
    for (const QString &kind : unreadablepassword::kinds())
        QTest::newRow(qPrintable(kind)) << kind;
}

void TestPasswordFile::unreadableFileFailsAndIsKept()
{
    QFETCH(QString, what);
    if (what == u"folder") {
        QVERIFY(QDir().mkpath(passwordFile()));
    } else if (what == u"large") {
        QByteArray content("[Accesso]\r\nValore=" + hashOf("OMBRIVO") + "\r\n");
        // Adds as many bytes as the limit itself, so the entry in front pushes the file over it.
        // That entry holds the right hash, so a reader that only cut the file short would wrongly
        // accept the password.
        content.append(IniFile::MaxSize, ';');
        writeFile(passwordFile(), content);
    } else if (!unreadablepassword::make(what, passwordFile())) {
        // Permission bits do not stop root from reading a file, so under root such a row would
        // prove nothing.
        QSKIP("root reads every file");
    }
    const QByteArray before = readFile(passwordFile());
    // Empty unless the path is a symbolic link, so the comparison at the end holds for the other
    // kinds as well.
    const QString linkTarget = QFileInfo(passwordFile()).symLinkTarget();
    QVERIFY_THROWS_EXCEPTION(PasswordReadError, ReadStoredPassword());
    QVERIFY_THROWS_EXCEPTION(PasswordReadError, CheckAccessPassword(QStringLiteral("ombrivo")));
    // A write reports IoError where reads report PasswordReadError. It must fail here although the
    // new password itself is fine.
    QVERIFY_THROWS_EXCEPTION(IoError, WriteStoredPassword(QStringLiteral("nuova")));
    QCOMPARE(readFile(passwordFile()), before);
    // Equal content would not show that a folder or a link had been swapped for a plain file, so
    // the type and the link target are compared too.
    QCOMPARE(QFileInfo(passwordFile()).isDir(), what == u"folder");
    QCOMPARE(QFileInfo(passwordFile()).symLinkTarget(), linkTarget);
}

void TestPasswordFile::failedUpgradeIsSilent()
{
    writeValue(ScrambleText(QStringLiteral("OMBRIVO")).toLatin1());
    const QByteArray before = readFile(passwordFile());
    bool accepted = false;
    {
        // With the folder locked, the hash that should replace the scrambled value cannot be
        // saved. The password is still right, so the check must accept it and raise no error.
        LockedFolder locked(m_folder->path());
        if (!locked.available())
            QSKIP("this file system cannot lock a folder");
        accepted = CheckAccessPassword(QStringLiteral("ombrivo"));
    }
    QVERIFY(accepted);
    QCOMPARE(readFile(passwordFile()), before);
    // A write that broke off must not leave a temporary file beside the password file.
    QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files), QStringList{QString::fromLatin1(PasswordFileName)});
}

void TestPasswordFile::failedWriteLeavesFileUnchanged()
{
    WriteStoredPassword(QStringLiteral("vecchia"));
    const QByteArray before = readFile(passwordFile());
    {
        LockedFolder locked(m_folder->path());
        if (!locked.available())
            QSKIP("this file system cannot lock a folder");
        // A password change that cannot be saved has to be reported, in contrast to the silent
        // upgrade inside a check.
        QVERIFY_THROWS_EXCEPTION(IoError, WriteStoredPassword(QStringLiteral("nuova")));
    }
    QCOMPARE(readFile(passwordFile()), before);
    QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files), QStringList{QString::fromLatin1(PasswordFileName)});
    // The old password must go on working, so the failed change has locked nobody out.
    QVERIFY(CheckAccessPassword(QStringLiteral("vecchia")));
}

// Without a stand-in, a new hash or key slot costs 3 passes over 256 MiB,
// which the ceilings on stored costs admit; more than the ceilings is never
// admitted.
void TestPasswordFile::newHashesCostTheModerateCosts()
{
    Sodium::setStandIn(std::nullopt);
    const Sodium::Costs program = Sodium::costs();
    // Put back before the first comparison, because a failed QCOMPARE leaves the function at once
    // and later tests would then hash at full cost.
    Sodium::setStandIn(Sodium::minimumCosts());
    QCOMPARE(program.opsLimit, 3ULL);
    QCOMPARE(program.memLimit, std::size_t(256) << 20);
    QVERIFY(Sodium::withinCeilings(program));
    // Each limit is broken alone while the other cost stays allowed, which shows that both are
    // checked.
    QVERIFY(!Sodium::withinCeilings({Sodium::highestCosts().opsLimit + 1, program.memLimit}));
    // 1024 bytes is one KiB, the smallest step in memory that a stored hash string can express.
    QVERIFY(!Sodium::withinCeilings({program.opsLimit, Sodium::highestCosts().memLimit + 1024}));
}

void TestPasswordFile::hashBelowTheCostsIsRaisedAtTheCheck_data()
{
    // The rows are built around the minimum. If that is 1 pass over 8 KiB, new hashes in this test
    // cost 2 passes over 16 KiB, and each row stores a hash below, at or above that.
    const unsigned long long ops = Sodium::minimumCosts().opsLimit;
    const std::size_t memory = Sodium::minimumCosts().memLimit;
    QTest::addColumn<QString>("typed");
    QTest::addColumn<unsigned long long>("storedOps");
    QTest::addColumn<std::size_t>("storedMemory");
    QTest::addColumn<bool>("raised");
    // New hashes cost ops + 1 passes over twice the memory.
    QTest::newRow("fewer passes") << QStringLiteral("uno") << ops << 2 * memory << true;
    QTest::newRow("less memory") << QStringLiteral("uno") << ops + 1 << memory << true;
    // Extra passes do not make up for missing memory: either cost being lower is enough to make
    // the hash again.
    QTest::newRow("more passes, less memory") << QStringLiteral("uno") << ops + 2 << memory << true;
    QTest::newRow("same costs") << QStringLiteral("uno") << ops + 1 << 2 * memory << false;
    // A hash that costs more than a new one is left alone, as replacing it would weaken it.
    QTest::newRow("higher costs") << QStringLiteral("uno") << ops + 2 << 4 * memory << false;
    // Both costs are too low here, yet nothing may change: a hash can only be made again from a
    // password that has just matched.
    QTest::newRow("wrong password") << QStringLiteral("due") << ops << memory << false;
}

// A check that matches a hash made at lower costs than a new one makes it
// again at the program's costs; the password still matches.
void TestPasswordFile::hashBelowTheCostsIsRaisedAtTheCheck()
{
    QFETCH(QString, typed);
    QFETCH(unsigned long long, storedOps);
    QFETCH(std::size_t, storedMemory);
    QFETCH(bool, raised);
    // The hash is made from "UNO", the comparison form of "uno", since that is what a check
    // compares.
    writeValue(Sodium::hashString("UNO", {storedOps, storedMemory}));
    const QByteArray before = readFile(passwordFile());
    const Sodium::Costs program{Sodium::minimumCosts().opsLimit + 1, 2 * Sodium::minimumCosts().memLimit};
    // Set after the value is stored and kept to the end of the function, so that the check sees
    // these costs as the program's own.
    const standins::CostsStandIn costs(program);
    QCOMPARE(CheckAccessPassword(typed), typed == QStringLiteral("uno"));
    QCOMPARE(readFile(passwordFile()) != before, raised);
    // The hash string gives memory in KiB, so the limit in bytes is divided by 1024: 16384 bytes
    // would appear as "m=16".
    if (raised)
        QVERIFY(entry(QStringLiteral("Accesso"), QStringLiteral("Valore"))
                    .contains(QStringLiteral("$m=%1,t=%2,").arg(program.memLimit / 1024).arg(program.opsLimit)));
    // Comes after the file comparison, because in the row with the wrong password this check
    // matches and may itself raise the hash.
    QVERIFY(CheckAccessPassword(QStringLiteral("uno")));
}

// A password the file once held in the older scrambled form stays marked
// as such through the check that replaces it with a hash and through a
// raise of its costs, until a new password is written.
void TestPasswordFile::onceReversibleUntilChanged()
{
    WriteStoredPassword(QStringLiteral("nuova"));
    QVERIFY(!StoredPasswordWasReversible());
    writeValue(ScrambleText(QStringLiteral("LUNGAPASSWORD")).toLatin1());
    QVERIFY(StoredPasswordWasReversible());
    QVERIFY(CheckAccessPassword(QStringLiteral("lungapassword")));
    QCOMPARE(ReadStoredPassword().form, StoredPassword::Form::Hash);
    // The value is a hash by now and no longer shows where it came from, so the mark has to be
    // carried along when the check rewrites the file.
    QVERIFY(StoredPasswordWasReversible());
    {
        // One pass more than the stored hash was made with, so the next matching check has to make
        // it again.
        const standins::CostsStandIn raised({Sodium::minimumCosts().opsLimit + 1, Sodium::minimumCosts().memLimit});
        const QByteArray before = readFile(passwordFile());
        QVERIFY(CheckAccessPassword(QStringLiteral("lungapassword")));
        // Proves that the hash really was rewritten. Otherwise the mark could survive below simply
        // because nothing had happened.
        QVERIFY(readFile(passwordFile()) != before);
    }
    QVERIFY(StoredPasswordWasReversible());
    WriteStoredPassword(QStringLiteral("altra password"));
    QVERIFY(!StoredPasswordWasReversible());
    QVERIFY(CheckAccessPassword(QStringLiteral("altra password")));
}

// Runs the tests with a core application and no GUI. The class is defined in a source file, so the
// moc output has to be included after it.
QTEST_GUILESS_MAIN(TestPasswordFile)
#include "tst_passwordfile.moc"
