#include "support/Fixtures.h"

#include "access/PasswordFile.h"

#include <BuildSettings.h>

#include <QProcess>
#include <QTest>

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
    SetPasswordHashLimits(MinimumHashLimits());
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
    ProgramFolder::setForTesting(inner);
    QVERIFY(CheckAccessPassword(QString::fromUtf8(BuildSettings::InitialPassword)));
}

QTEST_GUILESS_MAIN(TestInitialPassword)
#include "tst_initialpassword.moc"
