// "ombrivo --copia" as a timer of the system runs it: the built program,
// copied into a portable folder of the test's own, started as a process,
// alone or beside a running copy of itself.

#include "access/InitialPassword.h"
#include "app/SingleInstance.h"
#include "storage/Backup.h"
#include "storage/Catalogue.h"

#include "support/Fixtures.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// In milliseconds, and only an upper bound: the waits that use it return as soon as their
// condition holds.
constexpr int StartWait = 60000;

// Adds to the inherited environment instead of replacing it, so the child still gets the variables
// it needs to load; the offscreen platform lets it start without a display.
QProcessEnvironment offscreen()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    return environment;
}

} // namespace

class TestBackupCommand : public QObject
{
    Q_OBJECT

private slots:
    void makesASetAndNamesIt_data();
    void makesASetAndNamesIt();
};

void TestBackupCommand::makesASetAndNamesIt_data()
{
    QTest::addColumn<bool>("besideARunningCopy");
    QTest::addColumn<QString>("chosenFolder");
    QTest::addColumn<int>("sets");
    QTest::addColumn<QString>("cause");

    QTest::newRow("alone") << false << QString() << 1 << QString();
    QTest::newRow("beside a running copy") << true << QString() << 1 << QString();
    QTest::newRow("folder unplugged") << false << u"staccato"_s << 0 << u"non si trova"_s;
}

void TestBackupCommand::makesASetAndNamesIt()
{
    QFETCH(bool, besideARunningCopy);
    QFETCH(QString, chosenFolder);
    QFETCH(int, sets);
    QFETCH(QString, cause);

    QTemporaryDir dir;
    const QString program = dir.filePath(u"ombrivo"_s);
    // Each row runs its own copy in its own folder. The server name is derived from that folder,
    // so copies from other rows are not met.
    QVERIFY(QFile::copy(QString::fromUtf8(OMBRIVO_EXECUTABLE), program));
    QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QVERIFY(PlaceInitialPasswordFile(dir.path()));
    Catalogue::createEmptyArchive(dir.filePath(u"Viaggi.dia"_s));
    fixtures::writeFile(dir.filePath(u"Viaggi.dia"_s), fixtures::numberedPage(1));
    if (!chosenFolder.isEmpty()) {
        const QString folder = dir.filePath(chosenFolder);
        QVERIFY(QDir().mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        Backup::choose(dir.path(), folder);
        // The folder exists while it is chosen and is removed afterwards, which leaves a recorded
        // choice that leads nowhere. rmdir() succeeds only on an empty folder.
        QVERIFY(QDir().rmdir(folder));
    }

    QProcess running;
    if (besideARunningCopy) {
        running.setProcessEnvironment(offscreen());
        running.start(program, QStringList());
        QVERIFY(running.waitForStarted(StartWait));
        // A started process may not be listening yet. Each try makes a new socket and gives it 200
        // ms; without this wait the command could run first and the row would repeat "alone".
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                QLocalSocket probe;
                probe.connectToServer(SingleInstance::serverName(dir.path()));
                return probe.waitForConnected(200);
            }(),
            StartWait);
    }

    QProcess copy;
    copy.setProcessEnvironment(offscreen());
    copy.start(program, {u"--copia"_s});
    QVERIFY(copy.waitForFinished(StartWait));
    const QString out = QString::fromUtf8(copy.readAllStandardOutput());
    const QString err = QString::fromUtf8(copy.readAllStandardError());
    if (besideARunningCopy) {
        // The command must leave the other copy running. That is checked before the kill, and the
        // socket name a killed process can leave behind is then removed.
        QCOMPARE(running.state(), QProcess::Running);
        running.kill();
        running.waitForFinished();
        QLocalServer::removeServer(SingleInstance::serverName(dir.path()));
    }

    // Comes before the exit code, which means something only after a normal exit.
    QCOMPARE(copy.exitStatus(), QProcess::NormalExit);
    const QList<Backup::Set> made = Backup::listSets(Backup::folderOf(dir.path()));
    QCOMPARE(made.size(), sets);
    if (cause.isEmpty()) {
        QCOMPARE(copy.exitCode(), 0);
        QCOMPARE(err, QString());
        QCOMPARE(out.count(u'\n'), 1);
        // made[0] exists here: the rows without a cause expect one set, and the size comparison
        // above has already ended the test otherwise.
        QVERIFY2(out.contains(QDir::toNativeSeparators(made[0].path)), qPrintable(out));
        QCOMPARE(made[0].diaries.size(), 1);
    } else {
        QVERIFY(copy.exitCode() != 0);
        // A failure speaks on standard error alone, so standard output holds either the one line
        // naming the set or nothing.
        QCOMPARE(out, QString());
        QVERIFY2(err.contains(cause), qPrintable(err));
    }
}

QTEST_GUILESS_MAIN(TestBackupCommand)
#include "tst_backupcommand.moc"
