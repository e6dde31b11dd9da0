#include "app/SingleInstance.h"

#include "platform/MessageDlg.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>
#include <QWidget>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

#if defined(Q_OS_UNIX)
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// What a later start says to the running copy, and what the copy answers
// once its front window is up.
constexpr char Request[] = "raise\n";
constexpr char Reply[] = "ok\n";
// A running copy accepts at once; a name with nobody behind it refuses at
// once. The wait only bounds a copy that is alive but stuck.
constexpr int ConnectWait = 1000;
// The running copy answers from its event loop: a copy still drawing its
// first window answers a moment later, a stuck one never.
constexpr int AnswerWait = 3000;
// A copy listens a moment after it took the folder's lock: a start that
// finds the lock held and nobody listening looks again for this long
// before it says the copy is elsewhere.
constexpr int ListenWait = 1000;
constexpr int LookAgain = 100;

QString currentAccount()
{
#if defined(Q_OS_UNIX)
    return QString::number(::geteuid());
#else
    return qEnvironmentVariable("USERNAME");
#endif
}

#if defined(Q_OS_UNIX)
// A real folder (not a link) of this account that nobody else can enter:
// no other account can put a socket of its own at our name there.
bool privateFolder(const QString &path)
{
    struct stat status = {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == ::geteuid() && (status.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

QString socketFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && privateFolder(runtime))
        return runtime;
    // In the shared temporary folder anyone can take a name first: the
    // socket goes into a folder of the user's own there, made closed from
    // the start. One that someone else made is never used.
    const QString own = QDir::tempPath() + QStringLiteral("/ombrivo-") + currentAccount();
    ::mkdir(QFile::encodeName(own).constData(), S_IRWXU);
    return privateFolder(own) ? own : QString();
}

// A socket at our name speaks for a copy of ours only when this account
// made it; anything another account answers is not believed.
bool peerIsThisAccount(const QLocalSocket &socket)
{
#if defined(Q_OS_LINUX)
    struct ucred peer = {};
    socklen_t size = sizeof peer;
    if (::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
        return false;
    return peer.uid == ::geteuid();
#else
    // The socket's folder is the user's alone: nobody else could bind there.
    Q_UNUSED(socket);
    return true;
#endif
}
#endif

enum class HandOver { Done, NobodyThere, NoAnswer };

// Asks the copy listening on `name` to take this start over, and waits for
// its answer.
HandOver handOver(const QString &name)
{
    if (name.isEmpty())
        return HandOver::NobodyThere;
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(ConnectWait))
        return HandOver::NobodyThere;
#if defined(Q_OS_UNIX)
    if (!peerIsThisAccount(socket))
        return HandOver::NobodyThere;
#endif
    socket.write(Request);
    socket.waitForBytesWritten(ConnectWait);
    const QDeadlineTimer deadline(AnswerWait);
    while (!socket.canReadLine() && socket.bytesAvailable() < qint64(sizeof Reply) && !deadline.hasExpired() &&
           socket.waitForReadyRead(int(deadline.remainingTime()))) {
    }
    if (!socket.canReadLine() || socket.readLine(sizeof Reply + 1) != Reply)
        return HandOver::NoAnswer;
    return HandOver::Done;
}

void answer(QLocalSocket *socket)
{
    QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket] {
        if (!socket->canReadLine()) {
            // Only our own short request is ever sent; anything longer is not one.
            if (socket->bytesAvailable() > qint64(sizeof Request))
                socket->abort();
            return;
        }
        const QByteArray line = socket->readLine(sizeof Request + 1);
        if (line == Request) {
            SingleInstance::bringFrontWindowUp();
            socket->write(Reply);
        }
        socket->disconnectFromServer();
    });
}

// The running copy's hold on its folder: the lock file, removed when the
// application object ends, and the socket that later starts reach.
class RunningCopy : public QObject
{
public:
    RunningCopy(std::unique_ptr<QLockFile> lock, const QString &name) : QObject(qApp), m_lock(std::move(lock))
    {
        if (name.isEmpty())
            return;
        auto *server = new QLocalServer(this);
        server->setSocketOptions(QLocalServer::UserAccessOption);
        // Whatever lies at the name belongs to no running copy of this
        // folder, since none holds its lock: one that crashed left it, or it
        // is not ours at all.
        QLocalServer::removeServer(name);
        // A name that still cannot be taken (a folder path too long for a
        // socket) never keeps the program from starting: it runs without
        // answering later starts, its lock still keeping them out.
        if (!server->listen(name)) {
            delete server;
            return;
        }
        QObject::connect(server, &QLocalServer::newConnection, server, [server] {
            while (QLocalSocket *socket = server->nextPendingConnection())
                answer(socket);
        });
    }

private:
    std::unique_ptr<QLockFile> m_lock;
};

// A lock file that is a link, a folder or anything but a file was not
// made by a copy of ours; reading or removing it would follow someone
// else's lead.
bool lockFileUsable(const QString &path)
{
#if defined(Q_OS_UNIX)
    struct stat status = {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return errno == ENOENT;
    return S_ISREG(status.st_mode);
#else
    const QFileInfo info(path);
    return !info.isSymLink() && (!info.exists() || info.isFile());
#endif
}

bool takeLock(QLockFile &lock)
{
#if defined(Q_OS_UNIX)
    // Made with owner-only rights at once: it names this machine and the
    // copy's process.
    const mode_t previous = ::umask(S_IRWXG | S_IRWXO);
    const bool taken = lock.tryLock(0);
    ::umask(previous);
    return taken;
#else
    return lock.tryLock(0);
#endif
}

QWidget *frontWindow()
{
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget *active = QApplication::activeWindow())
        return active;
    // No window of ours is active while another program has the focus: the
    // screen shown is the one (the long-lived screens show one at a time).
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        const Qt::WindowType type = window->windowType();
        if (window->isVisible() && (type == Qt::Window || type == Qt::Dialog))
            return window;
    }
    return nullptr;
}

} // namespace

namespace SingleInstance {

QString serverName(const QString &folder, const QString &account)
{
    const QFileInfo info(folder);
    QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty())
        canonical = QDir::cleanPath(info.absoluteFilePath());
    QByteArray key = canonical.toUtf8();
    key += '\0';
    key += account.toUtf8();
    return QStringLiteral("ombrivo-") +
           QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(24));
}

QString serverName(const QString &folder)
{
    const QString name = serverName(folder, currentAccount());
#if defined(Q_OS_UNIX)
    const QString where = socketFolder();
    return where.isEmpty() ? QString() : where + u'/' + name;
#else
    return name;
#endif
}

std::optional<int> claim(const QString &folder)
{
    const QString lockPath = QDir(folder).filePath(QString::fromLatin1(LockFileName));
    if (!lockFileUsable(lockPath)) {
        MessageDlg::error(QStringLiteral("Ombrivo non può partire: %1 non è un file normale (forse un collegamento). "
                                         "Eliminarlo e avviare di nuovo il programma.")
                              .arg(QDir::toNativeSeparators(lockPath)));
        return EXIT_FAILURE;
    }
    auto lock = std::make_unique<QLockFile>(lockPath);
    // Stale only when its process is gone: a copy left open for days still
    // holds its folder.
    lock->setStaleLockTime(0);
    const QString name = serverName(folder);
    const QDeadlineTimer listening(ListenWait);
    for (;;) {
        if (takeLock(*lock)) {
            new RunningCopy(std::move(lock), name);
            return std::nullopt;
        }
        if (lock->error() != QLockFile::LockFailedError) {
            // A folder that takes no lock file (a read-only medium) takes no
            // diary either: the socket alone keeps one copy per session.
            if (handOver(name) == HandOver::Done)
                return EXIT_SUCCESS;
            new RunningCopy(nullptr, name);
            return std::nullopt;
        }
        switch (handOver(name)) {
        case HandOver::Done:
            return EXIT_SUCCESS;
        case HandOver::NoAnswer:
            MessageDlg::warning(QStringLiteral("Ombrivo è già aperto su questa cartella, ma non risponde:\n%1\n\n"
                                               "Attendere che risponda, oppure chiuderlo, e avviarlo di nuovo.")
                                    .arg(QDir::toNativeSeparators(folder)));
            return EXIT_FAILURE;
        case HandOver::NobodyThere:
            if (listening.hasExpired()) {
                MessageDlg::warning(
                    QStringLiteral("Ombrivo è già aperto su questa cartella in un'altra sessione di questo account, "
                                   "oppure da un altro percorso della stessa cartella:\n%1\n\n"
                                   "Chiudere quella copia prima di avviarlo di nuovo.")
                        .arg(QDir::toNativeSeparators(folder)));
                return EXIT_FAILURE;
            }
            QThread::msleep(LookAgain);
            break;
        }
    }
}

void bringFrontWindowUp()
{
    QWidget *window = frontWindow();
    if (!window)
        return;
    // A modal dialog comes up with the screens under it, restored first
    // when they were minimised.
    for (QWidget *w = window; w; w = w->parentWidget() ? w->parentWidget()->window() : nullptr) {
        if (w->isMinimized())
            w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
    }
    window->raise();
    window->activateWindow();
    if (!qEnvironmentVariableIsEmpty("OMBRIVO_REPORT_FRONT_WINDOW")) {
        std::printf("front window: %s\n", qPrintable(window->objectName()));
        std::fflush(stdout);
    }
}

} // namespace SingleInstance
