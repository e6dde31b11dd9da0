#pragma once

// Stands in for the C library's fsync, fdatasync and rename calls of the test
// program (Qt's included) and records them in order, so that a test sees
// whether a file and its folder reached the disk after the file got its name.
// A sync of one chosen path, and a rename to one chosen file name, can be
// made to fail. Include it in one source
// file of a test program only: it defines the functions.

#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace synclog {

// "sync <path>" for a file or folder flushed, "rename <file name>" for a
// file given a new name.
inline QStringList &events()
{
    static QStringList list;
    return list;
}

// A path (as QFileInfo::canonicalFilePath gives it) whose sync fails with
// EIO; empty for none.
inline QString &failingPath()
{
    static QString path;
    return path;
}

// A file name (without its folder) that no rename may give; empty for none.
inline QString &failingRename()
{
    static QString name;
    return name;
}

inline QString pathOf(int fd)
{
    char target[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t size = ::readlink(link.c_str(), target, sizeof target - 1);
    return size < 0 ? QString() : QString::fromLocal8Bit(target, size);
}

inline int recordSync(int fd, const char *name)
{
    const QString path = pathOf(fd);
    events().append(QStringLiteral("sync ") + path);
    if (!failingPath().isEmpty() && path == failingPath()) {
        errno = EIO;
        return -1;
    }
    using Sync = int (*)(int);
    static const auto real = reinterpret_cast<Sync>(::dlsym(RTLD_NEXT, name));
    return real(fd);
}

// Records the rename; false when it is to be refused (errno set).
inline bool recordRename(const char *newName)
{
    const QString name = QFileInfo(QString::fromLocal8Bit(newName)).fileName();
    events().append(QStringLiteral("rename ") + name);
    if (!failingRename().isEmpty() && name == failingRename()) {
        errno = EACCES;
        return false;
    }
    return true;
}

template <typename F> F realFunction(const char *name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

} // namespace synclog

extern "C" int fsync(int fd)
{
    return synclog::recordSync(fd, "fsync");
}

extern "C" int fdatasync(int fd)
{
    return synclog::recordSync(fd, "fdatasync");
}

extern "C" int rename(const char *oldName, const char *newName) noexcept
{
    if (!synclog::recordRename(newName))
        return -1;
    static const auto real = synclog::realFunction<int (*)(const char *, const char *)>("rename");
    return real(oldName, newName);
}

extern "C" int renameat(int oldFolder, const char *oldName, int newFolder, const char *newName) noexcept
{
    if (!synclog::recordRename(newName))
        return -1;
    static const auto real = synclog::realFunction<int (*)(int, const char *, int, const char *)>("renameat");
    return real(oldFolder, oldName, newFolder, newName);
}

extern "C" int renameat2(int oldFolder, const char *oldName, int newFolder, const char *newName,
                         unsigned int flags) noexcept
{
    if (!synclog::recordRename(newName))
        return -1;
    static const auto real =
        synclog::realFunction<int (*)(int, const char *, int, const char *, unsigned int)>("renameat2");
    return real(oldFolder, oldName, newFolder, newName, flags);
}
