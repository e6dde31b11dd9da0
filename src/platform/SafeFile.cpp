#include "platform/SafeFile.h"

#include "platform/IoError.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace SafeFile {

namespace {

#ifndef Q_OS_WIN
class FileDescriptor
{
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

int syncDescriptor(int fd)
{
    int rc;
    do {
        rc = ::fsync(fd);
    } while (rc != 0 && errno == EINTR);
    return rc;
}
#endif

} // namespace

#ifdef Q_OS_WIN
ReadResult readSmallRegularFile(const QString &path, qint64 maxSize, QByteArray &data)
{
    const QFileInfo info(path);
    if (info.isSymLink())
        return ReadResult::Unreadable;
    if (!info.exists())
        return ReadResult::Missing;
    if (!info.isFile() || info.size() > maxSize)
        return ReadResult::Unreadable;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ReadResult::Unreadable;
    data = file.read(maxSize + 1);
    if (data.size() > maxSize || file.error() != QFileDevice::NoError)
        return ReadResult::Unreadable;
    return ReadResult::Read;
}
#else
// The type is looked at before opening, so that no device is ever opened,
// and again on what was opened, in case the file was swapped meanwhile; the
// open itself never waits for a writer and never follows a link put in the
// file's place meanwhile.
ReadResult readSmallRegularFile(const QString &path, qint64 maxSize, QByteArray &data)
{
    const auto isSmallRegularFile = [maxSize](const struct stat &status) {
        return S_ISREG(status.st_mode) && status.st_size <= maxSize;
    };
    const QByteArray name = QFile::encodeName(path);
    struct stat status
    {
    };
    if (::lstat(name.constData(), &status) != 0)
        return errno == ENOENT || errno == ENOTDIR ? ReadResult::Missing : ReadResult::Unreadable;
    if (!isSmallRegularFile(status))
        return ReadResult::Unreadable;
    const FileDescriptor fd(::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW));
    if (fd.get() < 0)
        return errno == ENOENT ? ReadResult::Missing : ReadResult::Unreadable;
    if (::fstat(fd.get(), &status) != 0 || !isSmallRegularFile(status))
        return ReadResult::Unreadable;
    // One byte more than allowed tells a file that grew past the limit.
    QByteArray buffer(maxSize + 1, Qt::Uninitialized);
    qsizetype size = 0;
    while (size < buffer.size()) {
        const ssize_t got = ::read(fd.get(), buffer.data() + size, size_t(buffer.size() - size));
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return ReadResult::Unreadable;
        }
        size += got;
    }
    if (size > maxSize)
        return ReadResult::Unreadable;
    buffer.truncate(size);
    data = buffer;
    return ReadResult::Read;
}
#endif

namespace {

LinkRefused linkRefused(const QString &path)
{
    return LinkRefused(QStringLiteral("Il file %1 è un collegamento ad altro file: per sicurezza non viene "
                                      "scritto attraverso di esso.")
                           .arg(path));
}

// What is at the path now, looked at without following a link.
struct Existing
{
    bool exists = false;
    bool link = false;
    // The file belongs to the account running the program, so its rights
    // are that user's own choice.
    bool own = false;
};

Existing existingAt(const QString &path)
{
#ifdef Q_OS_WIN
    const QFileInfo info(path);
    const bool exists = info.exists() || info.isSymLink();
    return {exists, info.isSymLink(), exists};
#else
    struct stat status
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    return {true, S_ISLNK(status.st_mode), status.st_uid == ::geteuid()};
#endif
}

// Empties the file and writes it anew where it lies: the way left when its
// folder takes no temporary file. A failure half way leaves it cut short.
// Only a regular file of the user's own is written so: a link is not
// followed, and a file another account owns keeps its owner and rights
// whatever is written into it, so it would hand them what it now holds.
void rewriteInPlace(const QString &path, const std::function<void(QIODevice &)> &write)
{
    QFile file;
#ifdef Q_OS_WIN
    file.setFileName(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw IoError(QStringLiteral("Impossibile creare il file %1: %2").arg(path, file.errorString()));
#else
    // Not truncated at the open: only once it is known to be ours.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ELOOP)
            throw linkRefused(path);
        throw IoError(QStringLiteral("Impossibile creare il file %1: %2").arg(path, qt_error_string(errno)));
    }
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw IoError(QStringLiteral("Impossibile creare il file %1: %2").arg(path, file.errorString()));
    }
    struct stat status
    {
    };
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid())
        throw IoError(QStringLiteral("Impossibile scrivere il file %1: non è un file di questo utente.").arg(path));
    if (::ftruncate(fd, 0) != 0)
        throw IoError(QStringLiteral("Impossibile scrivere il file %1: %2").arg(path, qt_error_string(errno)));
#endif
    write(file);
    const QString reason = syncFile(file);
    if (!reason.isEmpty())
        throw IoError(QStringLiteral("Impossibile scrivere il file %1: %2").arg(path, reason));
    file.close();
    if (file.error() != QFileDevice::NoError)
        throw IoError(QStringLiteral("Impossibile scrivere il file %1: %2").arg(path, file.errorString()));
}

} // namespace

void replaceFile(const QString &path, const std::function<void(QIODevice &)> &write, InPlace inPlace)
{
    const Existing existing = existingAt(path);
    if (existing.link)
        throw linkRefused(path);
    QSaveFile file(path);
    // Qt's own fallback covers only a refusal for lack of rights, not a
    // folder that refuses every change (an immutable one).
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) {
        const QFileInfo target(path);
        if (inPlace == InPlace::Allowed && existing.exists && target.isFile() && target.isWritable())
            return rewriteInPlace(path, write);
        throw IoError(QStringLiteral("Impossibile creare il file %1: %2").arg(path, file.errorString()));
    }
    // QSaveFile gives the new file the old one's rights. The user's own file
    // keeps them; a file put there by another account gets no say in who
    // reads what the user writes now.
    if (!existing.own && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw IoError(QStringLiteral("Impossibile riservare il file %1: %2").arg(path, file.errorString()));
    write(file); // an exception discards the temporary file
    // commit() does not always see a buffered write that fails late (a full
    // disk), so the buffer is pushed out and synced here, where a failure
    // still leaves the old file in place.
    const QString reason = syncFile(file);
    if (!reason.isEmpty()) {
        file.cancelWriting();
        throw IoError(QStringLiteral("Impossibile scrivere il file %1: %2").arg(path, reason));
    }
    if (!file.commit())
        throw IoError(QStringLiteral("Impossibile scrivere il file %1: %2").arg(path, file.errorString()));
    syncFolderOf(path);
}

QString syncFile(QFileDevice &file)
{
    if (!file.flush())
        return file.errorString();
#ifdef Q_OS_WIN
    if (::_commit(file.handle()) != 0)
        return qt_error_string(errno);
#else
    if (syncDescriptor(file.handle()) != 0)
        return qt_error_string(errno);
#endif
    return {};
}

#ifndef Q_OS_WIN
QString syncDescriptorOf(int fd)
{
    return syncDescriptor(fd) == 0 ? QString() : qt_error_string(errno);
}
#endif

QString syncFolderOf(const QString &path)
{
#ifdef Q_OS_WIN
    Q_UNUSED(path);
    return {};
#else
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    const QString folder = canonical.isEmpty() ? info.absolutePath() : QFileInfo(canonical).absolutePath();
    const FileDescriptor fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0)
        return qt_error_string(errno);
    // EINVAL: a file system that keeps nothing to flush for a folder.
    if (syncDescriptor(fd.get()) != 0 && errno != EINVAL)
        return qt_error_string(errno);
    return {};
#endif
}

} // namespace SafeFile
