#pragma once

// Making a change reach the disk before it is reported as done. A file's own
// data is flushed with the file; the name under which it lies belongs to its
// folder, which must be flushed too when the file was created or renamed into
// place, or a power cut can bring back the old state of the folder.

#include <QFileDevice>
#include <QFileInfo>
#include <QString>

#include <cerrno>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace FileSync {

// Flushes an open file down to the disk. Empty on success, the system's
// reason otherwise.
inline QString syncFile(QFileDevice &file)
{
    if (!file.flush())
        return file.errorString();
#ifdef Q_OS_WIN
    if (::_commit(file.handle()) != 0)
        return qt_error_string(errno);
#else
    int rc;
    do {
        rc = ::fsync(file.handle());
    } while (rc != 0 && errno == EINTR);
    if (rc != 0)
        return qt_error_string(errno);
#endif
    return {};
}

// Flushes the folder that holds the file, so that the file's name survives a
// power cut. Empty on success, the system's reason otherwise. Windows keeps
// no folder data that a program could flush: nothing to do there.
inline QString syncFolderOf(const QString &filePath)
{
#ifdef Q_OS_WIN
    Q_UNUSED(filePath);
    return {};
#else
    // The name to keep is the one the file was last renamed to, which for a
    // link is the name of its target.
    const QFileInfo file(filePath);
    const QString canonical = file.canonicalFilePath();
    const QString folder = canonical.isEmpty() ? file.absolutePath() : QFileInfo(canonical).absolutePath();
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return qt_error_string(errno);
    int rc;
    do {
        rc = ::fsync(fd);
    } while (rc != 0 && errno == EINTR);
    const int error = errno;
    ::close(fd);
    // EINVAL: a file system that keeps nothing to flush for a folder.
    if (rc != 0 && error != EINVAL)
        return qt_error_string(error);
    return {};
#endif
}

} // namespace FileSync
