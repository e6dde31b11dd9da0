#pragma once

// Locks a folder while it lives: nothing can be created, renamed or removed
// in it. The files already there stay readable, so a replacement of one of
// them fails at the start. An ordinary user loses the write permission;
// root, whom permissions do not stop, marks the folder immutable, which not
// every file system offers. available() tells whether the lock holds.
// Given a file instead, it locks the file the same way: it stays readable
// but cannot be opened for writing.

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

class LockedFolder
{
public:
    explicit LockedFolder(const QString &path) : m_path(path)
    {
        if (::geteuid() != 0) {
            m_permissions = QFile::permissions(path);
            const bool folder = QFileInfo(path).isDir();
            m_locked = m_chmodded =
                QFile::setPermissions(path, folder ? QFile::ReadOwner | QFile::ExeOwner : QFile::ReadOwner);
            return;
        }
        m_fd = ::open(path.toLocal8Bit().constData(), O_RDONLY);
        if (m_fd < 0)
            return;
        if (::ioctl(m_fd, FS_IOC_GETFLAGS, &m_flags) != 0)
            return;
        int locked = m_flags | FS_IMMUTABLE_FL;
        m_locked = ::ioctl(m_fd, FS_IOC_SETFLAGS, &locked) == 0;
    }
    ~LockedFolder()
    {
        if (m_chmodded)
            QFile::setPermissions(m_path, m_permissions);
        else if (m_locked)
            ::ioctl(m_fd, FS_IOC_SETFLAGS, &m_flags);
        if (m_fd >= 0)
            ::close(m_fd);
    }
    LockedFolder(const LockedFolder &) = delete;
    LockedFolder &operator=(const LockedFolder &) = delete;

    bool available() const { return m_locked; }

private:
    QString m_path;
    QFile::Permissions m_permissions;
    bool m_chmodded = false;
    int m_fd = -1;
    int m_flags = 0;
    bool m_locked = false;
};
