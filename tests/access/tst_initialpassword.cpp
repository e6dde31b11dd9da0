#include "support/Fixtures.h"
#include "support/StandIns.h"

#include "access/Crypt.h"
#include "access/InitialPassword.h"
#include "access/PasswordFile.h"
#include "access/SessionPassword.h"

#include <BuildSettings.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <sys/stat.h>

using namespace fixtures;
using namespace Qt::StringLiterals;

// The build step that places the password file of a new installation.
class TestInitialPassword : public QObject
{
    Q_OBJECT

private slots:
    void writesHashOfInitialPassword();
    void neverOverwritesExistingFile();
    void createsMissingFolder();
    void fileIsOwnerOnly_data();
    void fileIsOwnerOnly();
    void encryptionBar_data();
    void encryptionBar();
    void encryptionBarAtOnce();

private:
    static int runTool(const QString &folder)
    {
        return QProcess::execute(QStringLiteral(OMBRIVO_INITIAL_PASSWORD_TOOL), {folder});
    }
};

void TestInitialPassword::writesHashOfInitialPassword()
{
    ProgramFolderFixture folder;
    QCOMPARE(runTool(folder.path()), 0);
    const QByteArray file = readFile(folder.file(QString::fromLatin1(PasswordFileName)));
    QVERIFY(file.contains("$argon2id$"));
    const QString initial = QString::fromUtf8(BuildSettings::InitialPassword);
    QVERIFY(!initial.isEmpty());
    QVERIFY(!file.toUpper().contains(initial.toUpper().toUtf8()));
    QVERIFY(CheckAccessPassword(initial));
    QVERIFY(CheckAccessPassword(u"  "_s + initial.toUpper()));
    QVERIFY(!CheckAccessPassword(initial + u"x"_s));
}

void TestInitialPassword::neverOverwritesExistingFile()
{
    ProgramFolderFixture folder;
    const standins::CostsStandIn cheapCosts(Sodium::minimumCosts());
    WriteStoredPassword(u"scelta dall'utente"_s);
    const QByteArray before = readFile(folder.file(QString::fromLatin1(PasswordFileName)));
    QCOMPARE(runTool(folder.path()), 0);
    QCOMPARE(readFile(folder.file(QString::fromLatin1(PasswordFileName))), before);
    QVERIFY(!CheckAccessPassword(QString::fromUtf8(BuildSettings::InitialPassword)));
}

void TestInitialPassword::createsMissingFolder()
{
    ProgramFolderFixture folder;
    const QString inner = folder.path() + u"ombrivo/"_s;
    QCOMPARE(runTool(inner), 0);
    ProgramFolder::setStandIn(inner);
    QVERIFY(CheckAccessPassword(QString::fromUtf8(BuildSettings::InitialPassword)));
}

// The password file of a new installation is the user's alone, whether the
// build lays it out or an installed program writes it at its first start.
void TestInitialPassword::fileIsOwnerOnly_data()
{
    QTest::addColumn<bool>("byBuildTool");
    QTest::newRow("build step") << true;
    QTest::newRow("first start") << false;
}

void TestInitialPassword::fileIsOwnerOnly()
{
    QFETCH(bool, byBuildTool);
    ProgramFolderFixture folder;
    const standins::CostsStandIn cheapCosts(Sodium::minimumCosts());
    const mode_t previous = ::umask(022);
    if (byBuildTool)
        QCOMPARE(runTool(folder.path()), 0);
    else
        QVERIFY(PlaceInitialPasswordFile(folder.path()));
    ::umask(previous);
    struct stat info = {};
    QCOMPARE(::stat(QFile::encodeName(folder.file(QString::fromLatin1(PasswordFileName))).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, mode_t(0600));
    QVERIFY(CheckAccessPassword(QString::fromUtf8(BuildSettings::InitialPassword)));
    // The process goes on creating files as the user's own setting says.
    QCOMPARE(::umask(previous), previous);
    // A second placing finds the file and leaves it.
    QVERIFY(!PlaceInitialPasswordFile(folder.path()));
}

void TestInitialPassword::encryptionBar_data()
{
    // How the password in force got into the password file: "hash" (chosen
    // at a change), "scrambled" (the older form, still there), "scrambled,
    // checked" (replaced by a hash at the login), "scrambled, changed" (a
    // new password chosen since); "none" logs nobody in.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("password");
    QTest::addColumn<EncryptionBar>("bar");
    const QString initial = QString::fromUtf8(BuildSettings::InitialPassword);
    QTest::newRow("initial password") << u"hash"_s << initial << EncryptionBar::InitialPassword;
    QTest::newRow("nobody logged in") << u"none"_s << u"lunga password"_s << EncryptionBar::InitialPassword;
    QTest::newRow("scrambled") << u"scrambled"_s << u"lunga password"_s << EncryptionBar::ReversiblePassword;
    QTest::newRow("scrambled, checked") << u"scrambled, checked"_s << u"lunga password"_s
                                        << EncryptionBar::ReversiblePassword;
    QTest::newRow("scrambled, changed") << u"scrambled, changed"_s << u"lunga password"_s << EncryptionBar::None;
    QTest::newRow("seven characters") << u"hash"_s << u"abcdefg"_s << EncryptionBar::ShortPassword;
    QTest::newRow("eight characters") << u"hash"_s << u"abcdefgh"_s << EncryptionBar::None;
    QTest::newRow("eight accented") << u"hash"_s << u"\u00e0\u00e8\u00ec\u00f2\u00f9\u00e0\u00e8\u00ec"_s
                                    << EncryptionBar::None;
    QTest::newRow("seven, one outside the basic plane")
        << u"hash"_s << u"abcdef\U0001F600"_s << EncryptionBar::ShortPassword;
    QTest::newRow("seven between blanks") << u"hash"_s << u"  abcdefg  "_s << EncryptionBar::ShortPassword;
}

// What keeps a diary from being encrypted under the password of this run.
void TestInitialPassword::encryptionBar()
{
    QFETCH(QString, stored);
    QFETCH(QString, password);
    QFETCH(EncryptionBar, bar);
    ProgramFolderFixture folder;
    const standins::CostsStandIn cheapCosts(Sodium::minimumCosts());
    const QString path = folder.file(QString::fromLatin1(PasswordFileName));
    if (stored.startsWith(u"scrambled"_s))
        writeFile(path, "[Accesso]\r\nValore=" + ScrambleText(PasswordComparisonForm(password)).toLatin1() + "\r\n");
    else
        WriteStoredPassword(password);
    if (stored == u"scrambled, checked"_s)
        QVERIFY(CheckAccessPassword(password));
    if (stored == u"scrambled, changed"_s) {
        QVERIFY(CheckAccessPassword(password));
        WriteStoredPassword(password);
    }
    if (stored != u"none"_s)
        SessionPassword::set(password);
    QCOMPARE(EncryptionBarNow(), bar);
    SessionPassword::clear();
}

// Ticking "Cifra" asks for the bar: with the costs the program stores a
// password under, it answers without deriving the password again.
void TestInitialPassword::encryptionBarAtOnce()
{
    ProgramFolderFixture folder;
    const standins::CostsStandIn realCosts(Sodium::moderateCosts());
    WriteStoredPassword(u"lunga password"_s);
    SessionPassword::set(u"lunga password"_s);
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(EncryptionBarNow(), EncryptionBar::None);
    QVERIFY2(timer.elapsed() < 200, qPrintable(QString::number(timer.elapsed())));
    SessionPassword::clear();
}

QTEST_GUILESS_MAIN(TestInitialPassword)
#include "tst_initialpassword.moc"
