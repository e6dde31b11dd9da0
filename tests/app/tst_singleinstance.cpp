// One running copy per program folder, with real processes: the built
// program is copied into portable folders of the test's own and started
// twice, as a double click on the menu entry would.

#include "access/InitialPassword.h"
#include "access/PasswordFile.h"
#include "app/SingleInstance.h"
#include "platform/StandIns.h"
#include "support/StandIns.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdlib>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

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
    QString path() const { return m_dir.path(); }
    QString program() const { return m_dir.filePath(u"ombrivo"_s); }
    QString lockFile() const { return m_dir.filePath(QString::fromLatin1(SingleInstance::LockFileName)); }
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

// A start of the program in this process, for `folder`: the status it ends
// with (none: it would run) and the messages it showed.
struct Start
{
    std::optional<int> status;
    QList<MessageDlg::Record> messages;
};

Start startIn(const QString &folder)
{
    const standins::MessageDlgStandIn boxes;
    Start start;
    start.status = SingleInstance::claim(folder);
    start.messages = MessageDlg::takeRecords();
    return start;
}

// The same, as if from another login of the same account: another runtime
// folder, where the running copy's socket is not.
Start startInAnotherSession(const QString &folder, const QString &runtime)
{
    const QByteArray ours = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    const auto back = qScopeGuard([&] { qputenv("XDG_RUNTIME_DIR", ours); });
    return startIn(folder);
}

// A listener of another account (uid 65534) at `name`, which answers a
// request as the running copy would. Root only. Ended with the object.
class ForeignListener
{
public:
    explicit ForeignListener(const QString &name)
    {
        const QByteArray path = QFile::encodeName(name);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        m_pid = ::fork();
        if (m_pid != 0)
            return;
        // The peer's account is the one in force when it starts listening.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::setgid(65534) != 0 ||
            ::setuid(65534) != 0 || ::listen(fd, 8) != 0)
            ::_exit(1);
        for (;;) {
            const int peer = ::accept(fd, nullptr, nullptr);
            if (peer < 0)
                ::_exit(0);
            char request[16];
            if (::read(peer, request, sizeof request) > 0)
                (void)!::send(peer, "ok\n", 3, MSG_NOSIGNAL);
            ::close(peer);
        }
    }
    ~ForeignListener()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    ForeignListener(const ForeignListener &) = delete;
    ForeignListener &operator=(const ForeignListener &) = delete;

private:
    pid_t m_pid = -1;
};

bool listening(const QString &name)
{
    QLocalSocket probe;
    probe.connectToServer(name);
    return probe.waitForConnected(500);
}

// How a start meets a folder that a running copy holds.
enum class Meeting { AnotherSession, BindMount, Link, StoppedCopy, ForeignAccount };

} // namespace

Q_DECLARE_METATYPE(Meeting)

class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void secondStartBringsTheFirstUp();
    void crashedCopyIsTakenOver();
    void twoFoldersTwoPrograms();
    void serverNameIsPerFolderAndAccount_data();
    void serverNameIsPerFolderAndAccount();
    void strangerAtTheNameDoesNotEndTheStart_data();
    void strangerAtTheNameDoesNotEndTheStart();
    void heldFolderIsNeverPassedInSilence_data();
    void heldFolderIsNeverPassedInSilence();
    void lockFileThatIsALinkIsRefused();
    void socketLiesInAFolderOfTheAccount_data();
    void socketLiesInAFolderOfTheAccount();

private:
    const standins::CostsStandIn m_cheapCosts{Sodium::minimumCosts()};
    // The sockets go to a runtime folder of the test's own, apart from any
    // copy of the program the user runs.
    QTemporaryDir m_runtime;
};

void TestSingleInstance::initTestCase()
{
    QVERIFY(m_runtime.isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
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
    // The running copy's mark in the folder is its own alone.
    QCOMPARE(QFile::permissions(folder.lockFile()),
             QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);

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
    QVERIFY(QFile::exists(folder.lockFile()));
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

// The socket's name is the folder's, whatever the path to it, and the
// account's: another account starting from the same folder never reaches
// this account's copy.
void TestSingleInstance::serverNameIsPerFolderAndAccount_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("otherFolder");
    QTest::addColumn<QString>("otherAccount");
    QTest::addColumn<bool>("same");

    QTest::newRow("two accounts, one folder") << u"one"_s << u"0"_s << u"one"_s << u"65534"_s << false;
    QTest::newRow("two folders, one account") << u"one"_s << u"1000"_s << u"two"_s << u"1000"_s << false;
    QTest::newRow("a link to the folder") << u"one"_s << u"1000"_s << u"link"_s << u"1000"_s << true;
    QTest::newRow("the folder through ..") << u"one"_s << u"1000"_s << u"two/../one"_s << u"1000"_s << true;
}

void TestSingleInstance::serverNameIsPerFolderAndAccount()
{
    QFETCH(QString, folder);
    QFETCH(QString, account);
    QFETCH(QString, otherFolder);
    QFETCH(QString, otherAccount);
    QFETCH(bool, same);

    const QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QDir root(dir.path());
    QVERIFY(root.mkdir(u"one"_s) && root.mkdir(u"two"_s));
    QVERIFY(QFile::link(root.filePath(u"one"_s), root.filePath(u"link"_s)));

    const QString name = SingleInstance::serverName(root.filePath(folder), account);
    QCOMPARE(SingleInstance::serverName(root.filePath(otherFolder), otherAccount) == name, same);
    // The name in use is this account's.
    QVERIFY(SingleInstance::serverName(root.filePath(folder))
                .endsWith(u'/' + SingleInstance::serverName(root.filePath(folder), QString::number(::geteuid()))));
}

// Something else at the socket's name (not the program, or a copy that
// hangs without the folder) never ends a start: with nobody holding the
// folder, the start is the running copy, and answers the next one.
void TestSingleInstance::strangerAtTheNameDoesNotEndTheStart_data()
{
    QTest::addColumn<QByteArray>("reply");

    QTest::newRow("never answers") << QByteArray();
    QTest::newRow("answers garbage") << QByteArray("garbage\n");
}

void TestSingleInstance::strangerAtTheNameDoesNotEndTheStart()
{
    QFETCH(QByteArray, reply);

    const PortableFolder folder;
    QVERIFY(folder.ready());
    QLocalServer stranger;
    QVERIFY(stranger.listen(folder.serverName()));
    connect(&stranger, &QLocalServer::newConnection, &stranger, [&] {
        while (QLocalSocket *socket = stranger.nextPendingConnection()) {
            socket->setParent(&stranger);
            socket->write(reply);
        }
    });

    Copy first(folder);
    // Once the copy has the name, a probe no longer reaches the stranger.
    const auto reachesTheCopy = [&] {
        if (!listening(folder.serverName()))
            return false;
        bool timedOut = false;
        return !stranger.waitForNewConnection(200, &timedOut) && timedOut;
    };
    QTRY_VERIFY_WITH_TIMEOUT(reachesTheCopy() || first.process.state() == QProcess::NotRunning, StartWait);
    QCOMPARE(first.process.state(), QProcess::Running);

    const Start next = startIn(folder.path());
    QCOMPARE(next.status, std::optional<int>(EXIT_SUCCESS));
    QVERIFY(next.messages.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(first.wrote(1), 10000);
    QCOMPARE(first.output, QByteArray("front window: TfrmPassword\n"));
}

// A folder a running copy holds, met where that copy cannot be reached, or
// where it does not answer: the start ends with a failure and says why,
// within a few seconds. Reached by another path, the copy takes it over.
void TestSingleInstance::heldFolderIsNeverPassedInSilence_data()
{
    QTest::addColumn<Meeting>("meeting");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said");

    const QString elsewhere = u"Ombrivo è già aperto su questa cartella in un'altra sessione di questo account, "
                              "oppure da un altro percorso della stessa cartella"_s;
    QTest::newRow("another session") << Meeting::AnotherSession << EXIT_FAILURE << elsewhere;
    QTest::newRow("a bind mount of the folder") << Meeting::BindMount << EXIT_FAILURE << elsewhere;
    QTest::newRow("a link to the folder") << Meeting::Link << EXIT_SUCCESS << QString();
    QTest::newRow("a stopped copy") << Meeting::StoppedCopy << EXIT_FAILURE
                                    << u"Ombrivo è già aperto su questa cartella, ma non risponde"_s;
    QTest::newRow("another account's listener") << Meeting::ForeignAccount << EXIT_FAILURE << elsewhere;
}

void TestSingleInstance::heldFolderIsNeverPassedInSilence()
{
    QFETCH(Meeting, meeting);
    QFETCH(int, status);
    QFETCH(QString, said);

    if (meeting == Meeting::ForeignAccount && ::geteuid() != 0)
        QSKIP("only root can listen as another account");
    const PortableFolder folder;
    QVERIFY(folder.ready());
    Copy first(folder);
    QTRY_VERIFY_WITH_TIMEOUT(folder.answers(), StartWait);

    const QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    QString startFolder = folder.path();
    QElapsedTimer took;
    Start next;
    switch (meeting) {
    case Meeting::AnotherSession:
        took.start();
        next = startInAnotherSession(folder.path(), elsewhere.path());
        break;
    case Meeting::BindMount: {
        QProcess mount;
        mount.start(u"mount"_s, {u"--bind"_s, folder.path(), elsewhere.path()});
        if (!mount.waitForFinished() || mount.exitStatus() != QProcess::NormalExit || mount.exitCode() != 0)
            QSKIP("bind mounts are not permitted here");
        const auto unmount = qScopeGuard([&] { QProcess::execute(u"umount"_s, {elsewhere.path()}); });
        startFolder = elsewhere.path();
        took.start();
        next = startIn(startFolder);
        break;
    }
    case Meeting::Link: {
        const QString link = elsewhere.filePath(u"link"_s);
        QVERIFY(QFile::link(folder.path(), link));
        startFolder = link;
        took.start();
        next = startIn(link);
        break;
    }
    case Meeting::StoppedCopy: {
        const qint64 pid = first.process.processId();
        QCOMPARE(::kill(pid_t(pid), SIGSTOP), 0);
        const auto resume = qScopeGuard([&] { ::kill(pid_t(pid), SIGCONT); });
        took.start();
        next = startIn(folder.path());
        break;
    }
    case Meeting::ForeignAccount: {
        const QString runtime = elsewhere.filePath(u"runtime"_s);
        QVERIFY(QDir().mkdir(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QString name = runtime + u'/' + SingleInstance::serverName(folder.path(), QString::number(::geteuid()));
        const ForeignListener stranger(name);
        QTRY_VERIFY(listening(name));
        took.start();
        next = startInAnotherSession(folder.path(), runtime);
        break;
    }
    }
    QVERIFY2(took.elapsed() < 10000, qPrintable(QString::number(took.elapsed())));
    QCOMPARE(next.status, std::optional<int>(status));
    if (said.isEmpty()) {
        QVERIFY(next.messages.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(first.wrote(1), 10000);
        QCOMPARE(first.output, QByteArray("front window: TfrmPassword\n"));
    } else {
        QCOMPARE(next.messages.size(), 1);
        QCOMPARE(next.messages.first().kind, MessageDlg::Kind::Warning);
        QVERIFY2(next.messages.first().text.startsWith(said), qPrintable(next.messages.first().text));
        QVERIFY(next.messages.first().text.contains(QDir::toNativeSeparators(startFolder)));
    }
    QCOMPARE(first.process.state(), QProcess::Running);
}

// A lock file that is not a file of ours is neither read nor removed: the
// start says so and ends.
void TestSingleInstance::lockFileThatIsALinkIsRefused()
{
    const PortableFolder folder;
    QVERIFY(folder.ready());
    QVERIFY(QFile::link(folder.program(), folder.lockFile()));

    const Start start = startIn(folder.path());
    QCOMPARE(start.status, std::optional<int>(EXIT_FAILURE));
    QCOMPARE(start.messages.size(), 1);
    QCOMPARE(start.messages.first().kind, MessageDlg::Kind::Error);
    QVERIFY2(start.messages.first().text.contains(u"non è un file normale"_s), qPrintable(start.messages.first().text));
    QVERIFY(QFileInfo(folder.lockFile()).isSymLink());
    QVERIFY(QFile::exists(folder.program()));
}

// The socket's folder: the runtime folder when it is the account's alone,
// else a folder of the account's own in the temporary folder, never one
// another account made or could enter; with neither, no socket at all.
void TestSingleInstance::socketLiesInAFolderOfTheAccount_data()
{
    QTest::addColumn<QString>("runtime");   // relative to the test's folder; empty: unset
    QTest::addColumn<int>("runtimeMode");   // rights given to it
    QTest::addColumn<QString>("ownFolder"); // temp/ombrivo-<uid> made beforehand: by whom
    QTest::addColumn<QString>("expected");  // the socket's folder; empty: none

    const QString own = u"tmp/ombrivo-"_s + QString::number(::geteuid());
    QTest::newRow("a private runtime folder") << u"run"_s << 0700 << QString() << u"run"_s;
    QTest::newRow("no runtime folder") << QString() << 0700 << QString() << own;
    QTest::newRow("a runtime folder others can enter") << u"run"_s << 0755 << QString() << own;
    QTest::newRow("a runtime folder that is a link") << u"link"_s << 0700 << QString() << own;
    QTest::newRow("its own folder already there") << QString() << 0700 << u"this account"_s << own;
    QTest::newRow("its own folder made by another account") << QString() << 0700 << u"another account"_s << QString();
}

void TestSingleInstance::socketLiesInAFolderOfTheAccount()
{
    QFETCH(QString, runtime);
    QFETCH(int, runtimeMode);
    QFETCH(QString, ownFolder);
    QFETCH(QString, expected);

    const uint me = ::geteuid();
    const bool another = ownFolder == u"another account"_s;
    if (another && me != 0)
        QSKIP("only root can make a folder for another account");
    const QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QDir root(dir.path());
    QVERIFY(root.mkdir(u"run"_s) && root.mkdir(u"tmp"_s));
    QVERIFY(QFile::link(root.filePath(u"run"_s), root.filePath(u"link"_s)));
    QCOMPARE(::chmod(QFile::encodeName(root.filePath(u"run"_s)).constData(), mode_t(runtimeMode)), 0);
    if (!ownFolder.isEmpty()) {
        const QByteArray made = QFile::encodeName(root.filePath(u"tmp/ombrivo-"_s + QString::number(me)));
        QCOMPARE(::mkdir(made.constData(), 0700), 0);
        if (another)
            QCOMPARE(::chown(made.constData(), 65534, 65534), 0);
    }

    const QByteArray ours = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray temporary = qgetenv("TMPDIR");
    const auto back = qScopeGuard([&] {
        qputenv("XDG_RUNTIME_DIR", ours);
        if (temporary.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", temporary);
    });
    if (runtime.isEmpty())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root.filePath(runtime)));
    qputenv("TMPDIR", QFile::encodeName(root.filePath(u"tmp"_s)));

    const QString name = SingleInstance::serverName(dir.path());
    if (expected.isEmpty()) {
        QCOMPARE(name, QString());
        return;
    }
    QCOMPARE(QFileInfo(name).path(), root.filePath(expected));
    QCOMPARE(QFile::permissions(root.filePath(expected)), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                              QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
