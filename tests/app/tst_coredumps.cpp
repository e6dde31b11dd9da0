// The running program writes no core and lets no peer read its memory: it
// is started for real from a portable folder of its own, and looked at from
// outside once it holds that folder.

#include "access/InitialPassword.h"
#include "app/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// A start of the program takes a moment, more on a busy machine.
constexpr int StartWait = 60000;

// The account the program runs under: root's own would hide the mark we
// look for, so root lends the start to nobody.
uid_t programAccount()
{
    return ::geteuid() == 0 ? 65534 : ::geteuid();
}

bool giveTo(const QString &path, uid_t account)
{
    return ::geteuid() != 0 || ::chown(QFile::encodeName(path).constData(), account, account) == 0;
}

} // namespace

class TestCoreDumps : public QObject
{
    Q_OBJECT

private slots:
    void runningProgramCannotDump();
};

// The kernel hands a non-dumpable process's /proc entries to root, whoever
// runs it; that is the one mark of the flag another process can see.
void TestCoreDumps::runningProgramCannotDump()
{
    rlimit inherited = {};
    QVERIFY(::getrlimit(RLIMIT_CORE, &inherited) == 0);

    QTemporaryDir folder;
    QTemporaryDir runtime;
    QVERIFY(folder.isValid() && runtime.isValid());
    const uid_t account = programAccount();
    const QString program = folder.filePath(u"ombrivo"_s);
    QVERIFY(QFile::copy(QString::fromUtf8(OMBRIVO_EXECUTABLE), program));
    QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QVERIFY(PlaceInitialPasswordFile(folder.path()));
    for (const QString &path : {folder.path(), runtime.path(), program, folder.filePath(u"unins000.dll"_s)})
        QVERIFY2(giveTo(path, account), qPrintable(path));

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    environment.insert(u"XDG_RUNTIME_DIR"_s, runtime.path());
    process.setProcessEnvironment(environment);
    process.setProgram(program);
    process.setChildProcessModifier([account, inherited] {
        // A start whose limit lets it dump, so that only the program's own
        // step can bring the limit to zero.
        const rlimit open = {inherited.rlim_max, inherited.rlim_max};
        if (::setrlimit(RLIMIT_CORE, &open) != 0 ||
            (::geteuid() == 0 && (::setgid(account) != 0 || ::setuid(account) != 0)))
            ::_exit(127);
    });
    process.start();
    QVERIFY(process.waitForStarted(StartWait));
    const auto stop = qScopeGuard([&process] {
        process.kill();
        process.waitForFinished();
    });

    // The folder's lock is taken well after the start's first step.
    const QString lock = QDir(folder.path()).filePath(QString::fromLatin1(SingleInstance::LockFileName));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(lock) || process.state() == QProcess::NotRunning, StartWait);
    QCOMPARE(process.state(), QProcess::Running);

    const pid_t pid = pid_t(process.processId());
    struct stat entry = {};
    QVERIFY(::stat(QByteArray("/proc/" + QByteArray::number(pid) + "/status").constData(), &entry) == 0);
    QCOMPARE(entry.st_uid, uid_t(0));

    // Its limits are open to every reader, which prlimit() is not when
    // root looks at another account's process.
    QFile limits(u"/proc/%1/limits"_s.arg(pid));
    QVERIFY(limits.open(QIODevice::ReadOnly));
    QByteArrayList core;
    for (const QByteArray &line : limits.readAll().split('\n')) {
        if (line.startsWith("Max core file size"))
            core = line.mid(qsizetype(sizeof "Max core file size") - 1).simplified().split(' ');
    }
    QCOMPARE(core.value(0), "0"); // soft
    QCOMPARE(core.value(1), "0"); // hard
    if (inherited.rlim_max == 0)
        QSKIP("the core limit was already zero here: only the dumpable flag was seen to change");
}

QTEST_GUILESS_MAIN(TestCoreDumps)
#include "tst_coredumps.moc"
