// One running copy per program folder, with real processes: the built
// program is copied into portable folders of the test's own and started
// twice, as a double click on the menu entry would.

#include "access/InitialPassword.h"
#include "access/PasswordFile.h"
#include "app/SingleInstance.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A start of the program takes a moment, more on a busy machine.
constexpr int StartWait = 60000;

// A program folder of its own: the program and a password file beside it.
class PortableFolder
{
public:
    PortableFolder()
    {
        if (!m_dir.isValid())
            return;
        const QString program = m_dir.filePath(u"ombrivo"_s);
        m_ready = QFile::copy(QString::fromUtf8(OMBRIVO_EXECUTABLE), program) &&
                  QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) &&
                  PlaceInitialPasswordFile(m_dir.path());
    }
    ~PortableFolder() { QLocalServer::removeServer(serverName()); }

    bool ready() const { return m_ready; }
    QString program() const { return m_dir.filePath(u"ombrivo"_s); }
    QString serverName() const { return SingleInstance::serverName(m_dir.path()); }

    // Whether a running copy answers for the folder. The probe says nothing,
    // so the copy does nothing.
    bool answers() const
    {
        QLocalSocket probe;
        probe.connectToServer(serverName());
        return probe.waitForConnected(500);
    }

private:
    QTemporaryDir m_dir;
    bool m_ready = false;
};

// A copy of the program that says which window it brings up, ended with
// the test.
struct Copy
{
    explicit Copy(const PortableFolder &folder)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"OMBRIVO_REPORT_FRONT_WINDOW"_s, u"1"_s);
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        process.setProcessEnvironment(environment);
        process.setProgram(folder.program());
        process.start();
    }
    ~Copy()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }

    // The lines it wrote, once it has written `count` of them.
    bool wrote(int count)
    {
        output += process.readAllStandardOutput();
        return output.count('\n') >= count;
    }

    QProcess process;
    QByteArray output;
};

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void secondStartBringsTheFirstUp();
    void crashedCopyIsTakenOver();
    void twoFoldersTwoPrograms();

private:
    // The sockets go to a runtime folder of the test's own, apart from any
    // copy of the program the user runs.
    QTemporaryDir m_runtime;
};

void TestSingleInstance::initTestCase()
{
    QVERIFY(m_runtime.isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    SetPasswordHashLimits(MinimumHashLimits());
}

// A second start in the same folder ends at once, successfully, and the
// running copy brings its front window (here the login) up.
void TestSingleInstance::secondStartBringsTheFirstUp()
{
    const PortableFolder folder;
    QVERIFY(folder.ready());
    Copy first(folder);
    QVERIFY(first.process.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(folder.answers(), StartWait);

    for (int again = 1; again <= 2; ++again) {
        Copy second(folder);
        QVERIFY(second.process.waitForFinished(StartWait));
        QCOMPARE(second.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.process.exitCode(), 0);
        QVERIFY(!second.wrote(1));
        QTRY_VERIFY_WITH_TIMEOUT(first.wrote(again), 10000);
    }
    // Once per start; the probes that said nothing brought nothing up.
    QCOMPARE(first.output, QByteArray("front window: TfrmPassword\nfront window: TfrmPassword\n"));
    QCOMPARE(first.process.state(), QProcess::Running);
}

// A copy killed outright leaves its socket behind. The next start takes it
// over without waiting, and answers the start after it.
void TestSingleInstance::crashedCopyIsTakenOver()
{
    const PortableFolder folder;
    QVERIFY(folder.ready());
    {
        Copy crashed(folder);
        QTRY_VERIFY_WITH_TIMEOUT(folder.answers(), StartWait);
        crashed.process.kill();
        QVERIFY(crashed.process.waitForFinished());
    }
    QVERIFY(QFile::exists(folder.serverName())); // what the crash left
    QVERIFY(!folder.answers());

    Copy next(folder);
    QTRY_VERIFY_WITH_TIMEOUT(folder.answers(), StartWait);
    QCOMPARE(next.process.state(), QProcess::Running);
    Copy third(folder);
    QVERIFY(third.process.waitForFinished(StartWait));
    QCOMPARE(third.process.exitCode(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(next.wrote(1), 10000);
    QCOMPARE(next.output, QByteArray("front window: TfrmPassword\n"));
}

// Copies in two folders are two programs: neither hands over to the other.
void TestSingleInstance::twoFoldersTwoPrograms()
{
    const PortableFolder one;
    const PortableFolder other;
    QVERIFY(one.ready() && other.ready());
    QVERIFY(one.serverName() != other.serverName());
    Copy first(one);
    QTRY_VERIFY_WITH_TIMEOUT(one.answers(), StartWait);
    Copy second(other);
    QTRY_VERIFY_WITH_TIMEOUT(other.answers(), StartWait);
    QCOMPARE(second.process.state(), QProcess::Running);
    QCOMPARE(first.process.state(), QProcess::Running);
    QVERIFY(!first.wrote(1));
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
