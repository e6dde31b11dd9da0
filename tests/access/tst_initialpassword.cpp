#include "support/Fixtures.h"
#include "support/StandIns.h"

#include "access/InitialPassword.h"
#include "access/PasswordFile.h"

#include <BuildSettings.h>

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

QTEST_GUILESS_MAIN(TestInitialPassword)
#include "tst_initialpassword.moc"
