#pragma once

// A diary the program cannot reach for a while, the two ways a user meets:
// another copy of the program holds it past the wait, or its file is gone.

#include "platform/FileOps.h"
#include "storage/Archive.h"

#include <QFile>
#include <QMetaType>
#include <QString>

namespace fixtures {

enum class Unreachable { HeldByAnotherCopy, Gone };

// While it lives, the diary at `path` is unreachable for `cause`: its
// exclusive lock is held through the system's own file operations, as
// another process would hold it, and the openings made meanwhile wait only
// a moment; or its file is deleted. message() is what the program says of
// it.
class UnreachableDiary
{
public:
    UnreachableDiary(const QString &path, Unreachable cause)
    {
        if (cause == Unreachable::Gone) {
            if (!QFile::remove(path))
                qFatal("cannot delete %s", qPrintable(path));
            m_message = ArchiveRefusal(path);
            return;
        }
        FileOps::Operations &files = FileOps::system();
        m_holder = files.open(path, FileOps::Open::ReadWrite, FileOps::Links::Follow);
        if (m_holder < 0 || files.lock(m_holder, FileOps::Lock::Exclusive) != FileOps::LockResult::Taken)
            qFatal("cannot hold %s", qPrintable(path));
        SetLockWait(50);
        m_message = BusyError(path).description();
    }
    ~UnreachableDiary()
    {
        if (m_holder < 0)
            return;
        SetLockWait(DefaultLockWait);
        FileOps::system().close(m_holder);
    }
    UnreachableDiary(const UnreachableDiary &) = delete;
    UnreachableDiary &operator=(const UnreachableDiary &) = delete;

    QString message() const { return m_message; }

private:
    FileOps::Handle m_holder = -1;
    QString m_message;
};

} // namespace fixtures

Q_DECLARE_METATYPE(fixtures::Unreachable)
