#include "platform/FileOps.h"

#include "platform/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include <algorithm>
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

#ifndef Q_OS_WIN
// The system's operations on descriptors: an opening of an archive is a
// handful of system calls (browsing opens it at every step), with no
// buffering between the program and the file.
class SystemOperations final : public Operations
{
public:
    ~SystemOperations() override
    {
        // Closes what is still open at the end. The const view keeps the loop from detaching the
        // hash.
        for (const int fd : std::as_const(m_fds))
            ::close(fd);
    }

    Handle open(const QString &path, Open how, Links links) override
    {
        int flags = O_CLOEXEC;
        switch (how) {
        case Open::ReadWrite:
            flags |= O_RDWR;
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
        int fd;
        // A signal can interrupt the opening before it is done; it is then simply tried again.
        do {
            fd = ::open(QFile::encodeName(path).constData(), flags, 0600);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            // Kept at once, because later calls may overwrite errno before the text is made.
            const int error = errno;
            // With O_NOFOLLOW the system answers ELOOP when the last name of the path is a link;
            // links among the folders above it are still followed.
            if (error == ELOOP && links == Links::Refuse)
                return setError(QStringLiteral("il file è un collegamento simbolico, che qui non viene seguito")), -1;
            return setError(qt_error_string(error)), -1;
        }
        const QMutexLocker lock(&m_mutex);
        // Handles only count up, while the system reuses descriptor numbers: a handle kept after
        // its close finds nothing instead of somebody else's file.
        const Handle handle = m_next++;
        m_fds.insert(handle, fd);
        return handle;
    }

    qint64 size(Handle handle) override
    {
        const int fd = find(handle);
        struct stat status
        {
        };
        if (fd < 0)
            return -1;
        if (::fstat(fd, &status) != 0)
            return setError(qt_error_string(errno)), -1;
        return qint64(status.st_size);
    }

    // Reads until size bytes are in or the file ends, so a short count is not an error: 100 bytes
    // asked at offset 4000 of a 4060-byte file return 60. pread() takes its own offset and leaves
    // the file position alone.
    qint64 readAt(Handle handle, qint64 offset, char *data, qint64 size) override
    {
        const int fd = find(handle);
        if (fd < 0)
            return -1;
        qint64 got = 0;
        while (got < size) {
            const ssize_t n = ::pread(fd, data + got, size_t(size - got), off_t(offset + got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return setError(qt_error_string(errno)), -1;
            if (n == 0)
                break;
            got += n;
        }
        return got;
    }

    // Writes all the bytes or fails; after a failure the first part of them may already be in the
    // file.
    bool writeAt(Handle handle, qint64 offset, QByteArrayView bytes) override
    {
        const int fd = find(handle);
        if (fd < 0)
            return false;
        qint64 put = 0;
        while (put < bytes.size()) {
            const ssize_t n = ::pwrite(fd, bytes.data() + put, size_t(bytes.size() - put), off_t(offset + put));
            if (n < 0 && errno == EINTR)
                continue;
            // Zero counts as a failure too, or the loop could go round for ever without progress.
            // errno says nothing in that case, hence the fixed text.
            if (n <= 0)
                return setError(n < 0 ? qt_error_string(errno) : QStringLiteral("scrittura incompleta"));
            put += n;
        }
        return true;
    }

    // Sets the length in either direction: a size beyond the end lengthens the file with zero
    // bytes.
    bool truncate(Handle handle, qint64 size) override
    {
        const int fd = find(handle);
        if (fd < 0)
            return false;
        return ::ftruncate(fd, off_t(size)) == 0 || setError(qt_error_string(errno));
    }

    bool syncFile(Handle handle) override
    {
        const int fd = find(handle);
        if (fd < 0)
            return false;
        // The SafeFile functions answer with a reason, and an empty one means success.
        const QString reason = SafeFile::syncDescriptorOf(fd);
        return reason.isEmpty() || setError(reason);
    }

    // The handle leaves the table before the descriptor is closed, so a second close reports "File
    // non aperto" and cannot hit a descriptor number that has been given out again.
    bool close(Handle handle) override
    {
        int fd;
        {
            const QMutexLocker lock(&m_mutex);
            const auto found = m_fds.constFind(handle);
            // Copied out before the removal, which makes the iterator invalid.
            fd = found == m_fds.cend() ? -1 : *found;
            m_fds.remove(handle);
        }
        if (fd < 0)
            return setError(QStringLiteral("File non aperto"));
        // A close is never retried: the descriptor is gone whatever it says.
        return ::close(fd) == 0 || errno == EINTR || setError(qt_error_string(errno));
    }

    bool syncFolderOf(const QString &path) override
    {
        const QString reason = SafeFile::syncFolderOf(path);
        return reason.isEmpty() || setError(reason);
    }

    // Takes away the name itself: for a link, the link goes and its target stays.
    bool remove(const QString &path) override
    {
        return ::unlink(QFile::encodeName(path).constData()) == 0 || setError(qt_error_string(errno));
    }

    // Refuses a target name that exists, which the system's rename() would replace without asking.
    // lstat() also sees a link that points nowhere.
    bool rename(const QString &from, const QString &to) override
    {
        struct stat status
        {
        };
        if (::lstat(QFile::encodeName(to).constData(), &status) == 0)
            return setError(QStringLiteral("esiste già un file di nome %1").arg(QFileInfo(to).fileName()));
        // The name moves, never what a link names.
        return renameOver(from, to);
    }

    // Replaces the target in one step: whoever opens that name finds either the old file or the
    // new one. Both names must be on the same file system, or the call fails.
    bool renameOver(const QString &from, const QString &to) override
    {
        if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
            return setError(qt_error_string(errno));
        return true;
    }

    // Gives the file a second name; it fails when that name exists.
    bool hardLink(const QString &from, const QString &to) override
    {
        // linkat() without AT_SYMLINK_FOLLOW names the link itself, never
        // what it points to.
        if (::linkat(AT_FDCWD, QFile::encodeName(from).constData(), AT_FDCWD, QFile::encodeName(to).constData(), 0) !=
            0)
            return setError(qt_error_string(errno));
        return true;
    }

    // Never waits: a conflicting lock of another opening gives Busy at once, and other errors give
    // Failed. With the byte locks an exclusive lock needs a handle opened for writing. Giving a
    // lock up also answers Taken.
    LockResult lock(Handle handle, Lock how) override
    {
        const int fd = find(handle);
        if (fd < 0)
            return LockResult::Failed;
#ifdef F_OFD_SETLK
        // Locks of the opening, not of the process: closing another opening
        // of the same file (as a save does) never drops them, and a second
        // opening in this process conflicts as another program would.
        return setLock(fd, how == Lock::Shared ? F_RDLCK : how == Lock::Exclusive ? F_WRLCK : F_UNLCK, 0, TurnAt);
#else
        // flock() locks belong to the opening too.
        const int operation = how == Lock::Shared ? LOCK_SH : how == Lock::Exclusive ? LOCK_EX : LOCK_UN;
        // LOCK_NB makes a conflict come back as EWOULDBLOCK instead of a wait.
        if (::flock(fd, operation | LOCK_NB) == 0)
            return LockResult::Taken;
        const int error = errno;
        setError(qt_error_string(error));
        return error == EWOULDBLOCK ? LockResult::Busy : LockResult::Failed;
#endif
    }

    // A writer claims one byte beside the archive's lock, and a check tells whether another
    // opening has claimed it. For a check, Taken means that the way is free, not that something is
    // now held.
    LockResult turn(Handle handle, Turn what) override
    {
        const int fd = find(handle);
        if (fd < 0)
            return LockResult::Failed;
#ifdef F_OFD_SETLK
        // Only Claim and GiveUp pass here, so what is not a claim unlocks the byte.
        if (what != Turn::Check)
            return setLock(fd, what == Turn::Claim ? F_WRLCK : F_UNLCK, TurnAt, 1);
        // Asked, not taken: a reader that took the turn even for an instant
        // could be what keeps a writer from claiming it.
        struct flock range
        {
        };
        // A read lock conflicts with a write lock only, so the question finds a claimed turn. The
        // struct starts zeroed because these locks demand an l_pid of 0.
        range.l_type = F_RDLCK;
        range.l_whence = SEEK_SET;
        range.l_start = TurnAt;
        range.l_len = 1;
        if (::fcntl(fd, F_OFD_GETLK, &range) != 0)
            return setError(qt_error_string(errno)), LockResult::Failed;
        // The call overwrites the struct with the lock in the way, or sets the type to F_UNLCK
        // when there is none. The handle's own claim does not conflict with itself.
        return range.l_type == F_UNLCK ? LockResult::Taken : LockResult::Busy;
#else
        // flock() has one lock per opening and no bytes of its own for the
        // turn: readers go as they come, and a writer waits for a pause.
        Q_UNUSED(what);
        return LockResult::Taken;
#endif
    }

    // Tells whether the path still leads to the opened file, by device and inode number. A file
    // put in its place by a rename has another inode and gives false, as does a path that is gone.
    // stat() follows links, so a link to the opened file counts as the file.
    bool isAt(Handle handle, const QString &path) override
    {
        const int fd = find(handle);
        struct stat opened
        {
        };
        struct stat named
        {
        };
        if (fd < 0 || ::fstat(fd, &opened) != 0 || ::stat(QFile::encodeName(path).constData(), &named) != 0)
            return false;
        return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
    }

    // The number of hard links, 0 once the last name is removed and -1 when it cannot be told. The
    // cap of 1000 keeps the value within an int.
    int nameCount(Handle handle) override
    {
        const int fd = find(handle);
        struct stat status
        {
        };
        if (fd < 0 || ::fstat(fd, &status) != 0)
            return -1;
        return int(std::min<nlink_t>(status.st_nlink, 1000));
    }

    // One system call each: every opening of a diary asks it of the
    // journal's name.
    bool exists(const QString &path) override
    {
        // lstat() makes a link that points nowhere count as existing. A failure of the call for
        // whatever reason reads as absent, and no reason is recorded.
        struct stat status
        {
        };
        return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
    }

    // Asks about the name itself, so for a link it is the link's owner that counts, compared with
    // the effective user. A missing file gives false.
    bool ownedByUser(const QString &path) override
    {
        struct stat status
        {
        };
        return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && status.st_uid == ::geteuid();
    }

    // Gives the second file the group and the permission bits of the first; the owner is left
    // alone. The group is settled before the mode, because a refused change of group takes the
    // group's bits out of the mode.
    bool copyRights(Handle from, Handle to) override
    {
        const int fromFd = find(from);
        const int toFd = find(to);
        struct stat source
        {
        };
        struct stat target
        {
        };
        if (fromFd < 0 || toFd < 0)
            return false;
        if (::fstat(fromFd, &source) != 0 || ::fstat(toFd, &target) != 0)
            return setError(qt_error_string(errno));
        // Only the nine read, write and execute bits are taken over, not set-user-ID, set-group-ID
        // or sticky.
        mode_t mode = source.st_mode & (S_IRWXU | S_IRWXG | S_IRWXO);
        // Only what differs is changed: a file system without rights (FAT)
        // shows the same for both and refuses any change.
        if (target.st_gid != source.st_gid && ::fchown(toFd, uid_t(-1), source.st_gid) != 0) {
            // Only a missing permission is tolerated. A source of 0660 in a group the user cannot
            // give then ends as 0600.
            if (errno != EPERM)
                return setError(qt_error_string(errno));
            mode &= ~mode_t(S_IRWXG); // the group's rights would go to another group
        }
        // Compared over all twelve bits, so a special bit on the target counts as a difference and
        // is cleared.
        if ((target.st_mode & 07777) != mode && ::fchmod(toFd, mode) != 0)
            return setError(qt_error_string(errno));
        return true;
    }

    QString errorString() const override
    {
        const QMutexLocker lock(&m_mutex);
        return m_error;
    }

private:
#ifdef F_OFD_SETLK
    // The archive's lock covers every byte a page can take (an archive
    // stays below 2^31 bytes); the turn is the byte after them.
    static constexpr off_t TurnAt = 0x7FFFFFFF;

    // Places, changes or removes a lock on a range without waiting. From 0 for TurnAt bytes covers
    // 0 to 0x7FFFFFFE, so the archive's lock and the turn never overlap.
    LockResult setLock(int fd, int type, off_t start, off_t length)
    {
        struct flock range
        {
        };
        range.l_type = short(type);
        range.l_whence = SEEK_SET;
        range.l_start = start;
        range.l_len = length;
        if (::fcntl(fd, F_OFD_SETLK, &range) == 0)
            return LockResult::Taken;
        const int error = errno;
        setError(qt_error_string(error));
        // The system may report a conflict with either of these two codes.
        return error == EAGAIN || error == EACCES ? LockResult::Busy : LockResult::Failed;
    }
#endif
    int find(Handle handle)
    {
        // The mutex covers the lookup only, not the system call that follows, so a handle must not
        // be closed while another thread is using it. The error is assigned directly: setError()
        // would lock the same non-recursive mutex again and hang.
        const QMutexLocker lock(&m_mutex);
        const int fd = m_fds.value(handle, -1);
        if (fd < 0)
            m_error = QStringLiteral("File non aperto");
        return fd;
    }
    // Returns false in every case, so that callers can write "succeeded || setError(reason)" or,
    // with a comma, record the reason and return another value.
    bool setError(const QString &reason)
    {
        const QMutexLocker lock(&m_mutex);
        m_error = reason;
        return false;
    }

    // Guards the table, the next handle and the error text; mutable because errorString() is
    // const.
    mutable QMutex m_mutex;
    QHash<Handle, int> m_fds;
    Handle m_next = 0;
    QString m_error;
};
#else
// Windows: the system's operations on QFile; the handles number the open
// files.
class SystemOperations final : public Operations
{
public:
    // The table owns the QFile objects; deleting them closes what is still open.
    ~SystemOperations() override { qDeleteAll(m_files); }

    Handle open(const QString &path, Open how, Links links) override
    {
        // Looked at before the opening, as the open modes below have no flag for refusing a link.
        if (links == Links::Refuse && QFileInfo(path).isSymLink())
            return setError(QStringLiteral("il file è un collegamento simbolico, che qui non viene seguito")), -1;
        auto file = std::make_unique<QFile>(path);
        QIODevice::OpenMode mode = QIODevice::Unbuffered;
        mode |= how == Open::ReadOnly ? QIODevice::ReadOnly : QIODevice::ReadWrite;
        if (how == Open::CreateNew)
            mode |= QIODevice::NewOnly;
        // Without ExistingOnly, QFile would create a missing file when opened for reading and
        // writing.
        if (how != Open::CreateNew)
            mode |= QIODevice::ExistingOnly;
        if (!file->open(mode, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            return fail(*file), -1;
        const QMutexLocker lock(&m_mutex);
        const Handle handle = m_next++;
        // From here on the table owns the file; up to this point an early return deletes it.
        m_files.insert(handle, file.release());
        return handle;
    }

    qint64 size(Handle handle) override
    {
        QFile *file = find(handle);
        return file ? file->size() : -1;
    }

    // Gives a short count at the end of the file, like the POSIX version, but moves the QFile's
    // own position first. Two threads must therefore not read or write through one handle at the
    // same time.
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
        // One write has to take all the bytes; a smaller count is a failure and is not continued.
        if (!file->seek(offset) || file->write(bytes.data(), bytes.size()) != bytes.size())
            return fail(*file);
        return true;
    }

    bool truncate(Handle handle, qint64 size) override
    {
        QFile *file = find(handle);
        return file && (file->resize(size) || fail(*file));
    }

    bool syncFile(Handle handle) override
    {
        QFile *file = find(handle);
        if (!file)
            return false;
        const QString reason = SafeFile::syncFile(*file);
        return reason.isEmpty() || setError(reason);
    }

    bool close(Handle handle) override
    {
        std::unique_ptr<QFile> file;
        {
            const QMutexLocker lock(&m_mutex);
            // Taken out of the table under the mutex; the unique_ptr then deletes the file on
            // either way out.
            file.reset(m_files.take(handle));
        }
        if (!file)
            return setError(QStringLiteral("File non aperto"));
        file->close();
        return file->error() == QFileDevice::NoError || fail(*file);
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
        QFile file(from);
        // QFile refuses a target name that exists, so no look beforehand is needed here.
        return file.rename(to) || fail(file);
    }

    bool renameOver(const QString &from, const QString &to) override
    {
        // The write-through flag makes the call return only once the move is on the disk. Copying
        // is not allowed, so a target on another volume fails.
        if (!MoveFileExW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(from).utf16()),
                         reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(to).utf16()),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return setError(qt_error_string(int(GetLastError())));
        return true;
    }

    bool hardLink(const QString &from, const QString &to) override
    {
        // The system takes the new name first and the existing file second, the reverse of this
        // method's order.
        if (!CreateHardLinkW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(to).utf16()),
                             reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(from).utf16()), nullptr))
            return setError(qt_error_string(int(GetLastError())));
        return true;
    }

    // Windows locks bytes, and a locked byte cannot be read or written
    // through another opening. The lock therefore covers one byte far past
    // any page, as SQLite's does, and the pages stay free for the holder's
    // other openings; the turn is the byte after it.
    LockResult lock(Handle handle, Lock how) override
    {
        QFile *file = find(handle);
        if (!file)
            return LockResult::Failed;
        const HANDLE h = HANDLE(_get_osfhandle(file->handle()));
        // Windows changes a lock by giving it up first.
        unlockByte(h, LockAt);
        if (how == Lock::Unlocked)
            return LockResult::Taken;
        // The earlier lock is already given up at this point, so after Busy or Failed the handle
        // holds none; a caller must not count on a shared lock surviving a refused change to an
        // exclusive one.
        return lockByte(h, LockAt, how == Lock::Exclusive);
    }

    LockResult turn(Handle handle, Turn what) override
    {
        QFile *file = find(handle);
        if (!file)
            return LockResult::Failed;
        const HANDLE h = HANDLE(_get_osfhandle(file->handle()));
        if (what == Turn::GiveUp) {
            unlockByte(h, TurnAt);
            return LockResult::Taken;
        }
        // A check asks for a shared lock, so checks by several readers do not get in each other's
        // way; only a claim is exclusive.
        const LockResult result = lockByte(h, TurnAt, what == Turn::Claim);
        // A check holds nothing: Windows has no way to ask without taking.
        if (what == Turn::Check && result == LockResult::Taken)
            unlockByte(h, TurnAt);
        return result;
    }

    bool isAt(Handle, const QString &) override
    {
        return true; // a file open here cannot be replaced by a rename
    }

    bool exists(const QString &path) override
    {
        const QFileInfo info(path);
        // exists() follows a link and is false when its target is missing; the second question
        // lets such a link count as present.
        return info.exists() || info.isSymLink();
    }

    // The program's files are the user's own here.
    bool ownedByUser(const QString &path) override { return exists(path); }

    // Nothing is copied here and success is reported.
    bool copyRights(Handle, Handle) override { return true; }

    // The same answer that the POSIX version gives when the number cannot be told.
    int nameCount(Handle) override { return -1; }

    QString errorString() const override
    {
        const QMutexLocker lock(&m_mutex);
        return m_error;
    }

private:
    // The low 32 bits of the two bytes' offsets; the high ones are 0x7FFFFFFF.
    static constexpr DWORD LockAt = 0;
    static constexpr DWORD TurnAt = 1;

    // Puts the two halves of the 64-bit offset together: LockAt becomes 0x7FFFFFFF00000000 and
    // TurnAt 0x7FFFFFFF00000001. Locking beyond the end of a file is allowed and does not lengthen
    // it.
    static OVERLAPPED byteAt(DWORD offset)
    {
        OVERLAPPED at{};
        at.Offset = offset;
        at.OffsetHigh = 0x7FFFFFFF;
        return at;
    }
    // The result is not looked at, since lock() calls this even when nothing is held and the
    // unlocking then fails.
    static void unlockByte(HANDLE h, DWORD offset)
    {
        OVERLAPPED at = byteAt(offset);
        UnlockFileEx(h, 0, 1, 0, &at);
    }
    // Tries to lock one byte and returns at once; without the fail-immediately flag the call would
    // wait for the other holder.
    LockResult lockByte(HANDLE h, DWORD offset, bool exclusive)
    {
        OVERLAPPED at = byteAt(offset);
        const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
        if (LockFileEx(h, flags, 0, 1, 0, &at))
            return LockResult::Taken;
        const DWORD error = GetLastError();
        setError(qt_error_string(int(error)));
        return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? LockResult::Busy : LockResult::Failed;
    }
    QFile *find(Handle handle)
    {
        // As in the POSIX version, the error is set directly because setError() would wait for the
        // mutex held here.
        const QMutexLocker lock(&m_mutex);
        QFile *file = m_files.value(handle);
        if (!file)
            m_error = QStringLiteral("File non aperto");
        return file;
    }
    // Records the QFile's own text and returns false, for the same use after "||".
    bool fail(const QFile &file) { return setError(file.errorString()); }
    bool setError(const QString &reason)
    {
        const QMutexLocker lock(&m_mutex);
        m_error = reason;
        return false;
    }

    // Guards the table, the next handle and the error text, but not the work done on a file after
    // its lookup.
    mutable QMutex m_mutex;
    QHash<Handle, QFile *> m_files;
    Handle m_next = 0;
    QString m_error;
};
#endif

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
LockResult Forwarding::turn(Handle file, Turn what)
{
    return system().turn(file, what);
}
bool Forwarding::renameOver(const QString &from, const QString &to)
{
    return system().renameOver(from, to);
}
bool Forwarding::hardLink(const QString &from, const QString &to)
{
    return system().hardLink(from, to);
}
bool Forwarding::isAt(Handle file, const QString &path)
{
    return system().isAt(file, path);
}
bool Forwarding::exists(const QString &path)
{
    return system().exists(path);
}
bool Forwarding::ownedByUser(const QString &path)
{
    return system().ownedByUser(path);
}
bool Forwarding::copyRights(Handle from, Handle to)
{
    return system().copyRights(from, to);
}
int Forwarding::nameCount(Handle file)
{
    return system().nameCount(file);
}
QString Forwarding::errorString() const
{
    return system().errorString();
}

// Created at the first call and the same object from then on, so the handles it gives out stay
// valid across callers. Its destruction at the end of the program closes the files left open.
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

// Only hands out the stored policy: open() does not consult it, so a caller has to pass the value
// on as the links argument.
Links archiveLinks()
{
    return archiveLinkPolicy;
}

// Affects later calls of archiveLinks() only; files that are already open stay as they are.
void setArchiveLinks(Links links)
{
    archiveLinkPolicy = links;
}

} // namespace FileOps
