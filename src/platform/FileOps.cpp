#include "platform/FileOps.h"

#include "platform/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include <memory>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace FileOps {

namespace {

#ifdef Q_OS_WIN
// Windows locks bytes, and a locked byte cannot be read or written through
// another opening. The lock therefore covers one byte far past any page, as
// SQLite's does, and the pages stay free for the holder's other openings.
constexpr DWORD LockOffsetHigh = 0x7FFFFFFF;
#endif

// The system's operations on QFile, which reads and writes the same on every
// system; the handles number the open files.
class SystemOperations final : public Operations
{
public:
    ~SystemOperations() override { qDeleteAll(m_files); }

    Handle open(const QString &path, Open how, Links links) override
    {
        auto file = std::make_unique<QFile>(path);
        if (!openFile(*file, how, links))
            return -1;
        const QMutexLocker lock(&m_mutex);
        const Handle handle = m_next++;
        m_files.insert(handle, file.release());
        return handle;
    }

    qint64 size(Handle handle) override
    {
        QFile *file = find(handle);
        return file ? file->size() : -1;
    }

    qint64 readAt(Handle handle, qint64 offset, char *data, qint64 size) override
    {
        QFile *file = find(handle);
        if (!file)
            return -1;
        if (!file->seek(offset))
            return fail(*file), -1;
        qint64 got = 0;
        while (got < size) {
            const qint64 n = file->read(data + got, size - got);
            if (n < 0)
                return fail(*file), -1;
            if (n == 0)
                break;
            got += n;
        }
        return got;
    }

    bool writeAt(Handle handle, qint64 offset, QByteArrayView bytes) override
    {
        QFile *file = find(handle);
        if (!file)
            return false;
        if (!file->seek(offset) || file->write(bytes.data(), bytes.size()) != bytes.size())
            return fail(*file);
        return true;
    }

    bool truncate(Handle handle, qint64 size) override
    {
        QFile *file = find(handle);
        if (!file)
            return false;
        return file->resize(size) || fail(*file);
    }

    bool syncFile(Handle handle) override
    {
        QFile *file = find(handle);
        if (!file)
            return false;
        const QString reason = SafeFile::syncFile(*file);
        if (!reason.isEmpty())
            return setError(reason);
        return true;
    }

    bool close(Handle handle) override
    {
        std::unique_ptr<QFile> file;
        {
            const QMutexLocker lock(&m_mutex);
            file.reset(m_files.take(handle));
        }
        if (!file)
            return setError(QStringLiteral("File non aperto"));
        file->close();
        if (file->error() != QFileDevice::NoError)
            return fail(*file);
        return true;
    }

    bool syncFolderOf(const QString &path) override
    {
        const QString reason = SafeFile::syncFolderOf(path);
        return reason.isEmpty() || setError(reason);
    }

    bool remove(const QString &path) override
    {
        QFile file(path);
        return file.remove() || fail(file);
    }

    bool rename(const QString &from, const QString &to) override
    {
        const QFileInfo target(to);
        if (target.exists() || target.isSymLink())
            return setError(QStringLiteral("esiste già un file di nome %1").arg(target.fileName()));
#ifdef Q_OS_WIN
        QFile file(from);
        return file.rename(to) || fail(file);
#else
        // QFile::rename would copy what a link names; the system's rename
        // moves the name alone.
        if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
            return setError(qt_error_string(errno));
        return true;
#endif
    }

    bool renameOver(const QString &from, const QString &to) override
    {
#ifdef Q_OS_WIN
        if (!MoveFileExW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(from).utf16()),
                         reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(to).utf16()),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return setError(qt_error_string(int(GetLastError())));
        return true;
#else
        if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
            return setError(qt_error_string(errno));
        return true;
#endif
    }

    LockResult lock(Handle handle, Lock how) override
    {
        QFile *file = find(handle);
        if (!file)
            return LockResult::Failed;
#ifdef Q_OS_WIN
        const HANDLE h = HANDLE(_get_osfhandle(file->handle()));
        OVERLAPPED at{};
        at.OffsetHigh = LockOffsetHigh;
        // Windows changes a lock by giving it up first.
        UnlockFileEx(h, 0, 1, 0, &at);
        if (how == Lock::Unlocked)
            return LockResult::Taken;
        const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (how == Lock::Exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
        if (LockFileEx(h, flags, 0, 1, 0, &at))
            return LockResult::Taken;
        const DWORD error = GetLastError();
        setError(qt_error_string(int(error)));
        return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? LockResult::Busy : LockResult::Failed;
#else
        const int fd = file->handle();
#ifdef F_OFD_SETLK
        // Locks of the opening, not of the process: closing another opening
        // of the same file (as a save does) never drops them, and a second
        // opening in this process conflicts as another program would.
        struct flock range
        {
        };
        range.l_type = short(how == Lock::Shared ? F_RDLCK : how == Lock::Exclusive ? F_WRLCK : F_UNLCK);
        range.l_whence = SEEK_SET;
        if (::fcntl(fd, F_OFD_SETLK, &range) == 0)
            return LockResult::Taken;
        const int error = errno;
        setError(qt_error_string(error));
        return error == EAGAIN || error == EACCES ? LockResult::Busy : LockResult::Failed;
#else
        // flock() locks belong to the opening too.
        const int operation = how == Lock::Shared ? LOCK_SH : how == Lock::Exclusive ? LOCK_EX : LOCK_UN;
        if (::flock(fd, operation | LOCK_NB) == 0)
            return LockResult::Taken;
        const int error = errno;
        setError(qt_error_string(error));
        return error == EWOULDBLOCK ? LockResult::Busy : LockResult::Failed;
#endif
#endif
    }

    bool isAt(Handle handle, const QString &path) override
    {
        QFile *file = find(handle);
        if (!file)
            return false;
#ifdef Q_OS_WIN
        Q_UNUSED(path);
        return true; // a file open here cannot be replaced by a rename
#else
        struct stat opened
        {
        };
        struct stat named
        {
        };
        if (::fstat(file->handle(), &opened) != 0 || ::stat(QFile::encodeName(path).constData(), &named) != 0)
            return false;
        return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
#endif
    }

    QString errorString() const override
    {
        const QMutexLocker lock(&m_mutex);
        return m_error;
    }

private:
    bool openFile(QFile &file, Open how, Links links)
    {
        const auto permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
#ifdef Q_OS_WIN
        if (links == Links::Refuse && QFileInfo(file.fileName()).isSymLink())
            return setError(QStringLiteral("il file è un collegamento simbolico"));
        QIODevice::OpenMode mode = QIODevice::Unbuffered;
        mode |= how == Open::ReadOnly ? QIODevice::ReadOnly : QIODevice::ReadWrite;
        if (how == Open::CreateNew)
            mode |= QIODevice::NewOnly;
        if (how == Open::ReadOnly)
            mode |= QIODevice::ExistingOnly;
        return file.open(mode, permissions) || fail(file);
#else
        int flags = O_CLOEXEC;
        switch (how) {
        case Open::ReadWrite:
            flags |= O_RDWR | O_CREAT;
            break;
        case Open::CreateNew:
            flags |= O_RDWR | O_CREAT | O_EXCL; // a link in the way fails too
            break;
        case Open::ReadOnly:
            flags |= O_RDONLY;
            break;
        }
        if (links == Links::Refuse)
            flags |= O_NOFOLLOW;
        const int fd = ::open(QFile::encodeName(file.fileName()).constData(), flags, 0600);
        if (fd < 0) {
            const int error = errno;
            if (error == ELOOP && links == Links::Refuse)
                return setError(QStringLiteral("il file è un collegamento simbolico, che qui non viene seguito"));
            return setError(qt_error_string(error));
        }
        const QIODevice::OpenMode mode =
            QIODevice::Unbuffered | (how == Open::ReadOnly ? QIODevice::ReadOnly : QIODevice::ReadWrite);
        if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            return fail(file);
        }
        Q_UNUSED(permissions);
        return true;
#endif
    }

    QFile *find(Handle handle)
    {
        const QMutexLocker lock(&m_mutex);
        QFile *file = m_files.value(handle);
        if (!file)
            m_error = QStringLiteral("File non aperto");
        return file;
    }
    bool fail(const QFile &file)
    {
        return setError(file.errorString());
    }
    bool setError(const QString &reason)
    {
        const QMutexLocker lock(&m_mutex);
        m_error = reason;
        return false;
    }

    mutable QMutex m_mutex;
    QHash<Handle, QFile *> m_files;
    Handle m_next = 0;
    QString m_error;
};

Operations *inForce = nullptr;
Links archiveLinkPolicy = Links::Follow;

} // namespace

Handle Forwarding::open(const QString &path, Open how, Links links)
{
    return system().open(path, how, links);
}
qint64 Forwarding::size(Handle file)
{
    return system().size(file);
}
qint64 Forwarding::readAt(Handle file, qint64 offset, char *data, qint64 size)
{
    return system().readAt(file, offset, data, size);
}
bool Forwarding::writeAt(Handle file, qint64 offset, QByteArrayView bytes)
{
    return system().writeAt(file, offset, bytes);
}
bool Forwarding::truncate(Handle file, qint64 size)
{
    return system().truncate(file, size);
}
bool Forwarding::syncFile(Handle file)
{
    return system().syncFile(file);
}
bool Forwarding::close(Handle file)
{
    return system().close(file);
}
bool Forwarding::syncFolderOf(const QString &path)
{
    return system().syncFolderOf(path);
}
bool Forwarding::remove(const QString &path)
{
    return system().remove(path);
}
bool Forwarding::rename(const QString &from, const QString &to)
{
    return system().rename(from, to);
}
LockResult Forwarding::lock(Handle file, Lock how)
{
    return system().lock(file, how);
}
bool Forwarding::renameOver(const QString &from, const QString &to)
{
    return system().renameOver(from, to);
}
bool Forwarding::isAt(Handle file, const QString &path)
{
    return system().isAt(file, path);
}
QString Forwarding::errorString() const
{
    return system().errorString();
}

Operations &system()
{
    static SystemOperations operations;
    return operations;
}

Operations &current()
{
    return inForce ? *inForce : system();
}

void setStandIn(Operations *operations)
{
    inForce = operations;
}

Links archiveLinks()
{
    return archiveLinkPolicy;
}

void setArchiveLinks(Links links)
{
    archiveLinkPolicy = links;
}

} // namespace FileOps
