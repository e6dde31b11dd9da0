#include "app/SingleInstance.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QWidget>

#include <cstdio>
#include <memory>

#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

namespace {

// What a later start says to the running copy.
constexpr char Request[] = "raise\n";
// A running copy answers at once; a name with nobody behind it refuses at
// once. The wait only bounds a copy that is alive but stuck.
constexpr int ConnectWait = 1000;

// Hands the start over to the copy listening on `name`; false when nobody
// listens there.
bool handOver(const QString &name)
{
    QLocalSocket socket;
    socket.connectToServer(name, QIODevice::WriteOnly);
    if (!socket.waitForConnected(ConnectWait))
        return false;
    socket.write(Request);
    socket.waitForBytesWritten(ConnectWait);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(ConnectWait);
    return true;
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
        if (line == Request)
            SingleInstance::bringFrontWindowUp();
        socket->disconnectFromServer();
    });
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

QString serverName(const QString &folder)
{
    const QFileInfo info(folder);
    QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty())
        canonical = QDir::cleanPath(info.absoluteFilePath());
    QByteArray key = canonical.toUtf8();
    key += '\0';
#if defined(Q_OS_UNIX)
    key += QByteArray::number(::getuid());
#else
    key += qgetenv("USERNAME");
#endif
    const QString name =
        QStringLiteral("ombrivo-") +
        QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(24));
#if defined(Q_OS_UNIX)
    // The user's runtime folder is closed to every other account; without
    // one, Qt puts the socket in the shared temporary folder, where the
    // socket's own rights (owner only) keep others out.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return runtime + u'/' + name;
#endif
    return name;
}

bool claim(const QString &folder)
{
    const QString name = serverName(folder);
    if (handOver(name))
        return false;
    auto server = std::make_unique<QLocalServer>();
    if (!server->listen(name)) {
        // Nobody answered on the name, yet it is taken: a copy that ended
        // without closing (a crash) left it. It is removed and taken over,
        // unless another copy started in between and answers now.
        if (server->serverError() == QAbstractSocket::AddressInUseError) {
            if (handOver(name))
                return false;
            QLocalServer::removeServer(name);
        }
        // A name that still cannot be taken (someone else's file in the
        // way, a folder path too long for a socket) never keeps the program
        // from starting: it runs without answering later starts.
        if (!server->listen(name))
            return true;
    }
    // Only this user may ask the running copy for anything.
    QFile::setPermissions(server->fullServerName(), QFile::ReadOwner | QFile::WriteOwner);
    QLocalServer *running = server.release();
    running->setParent(qApp);
    QObject::connect(running, &QLocalServer::newConnection, running, [running] {
        while (QLocalSocket *socket = running->nextPendingConnection())
            answer(socket);
    });
    return true;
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
