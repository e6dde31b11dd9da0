#pragma once

// One writer per diary. Every opening of an archive holds an advisory lock
// on it, shared for reading, exclusive for a save or a removal (see
// FileOps). A save takes it before it counts the pages and keeps it until
// its journal is gone, so two copies of the program never add a page into
// the same place, and a reader never mistakes the journal of a save under
// way for the leftover of a crash (storage/Journal.h). A writer that waits
// claims its turn (see FileOps), so that readers coming after it let it in
// first. Where the disk keeps no locks nothing is written: reading goes on,
// and a save or a removal says why it cannot be done.

#include "platform/FileOps.h"
#include "platform/IoError.h"

#include <QString>

#include <functional>

// A failure that a user can do something about, other than check the rights
// of the folder: its description says the cause and what to do, and the
// screens show it as it is.
class ArchiveBlocked : public IoError
{
public:
    using IoError::IoError;
};

// What an opening says when another copy holds the diary past the wait.
ArchiveBlocked BusyError(const QString &archivePath);

// What a writer says where the disk keeps no locks (a network share, an
// older system), with the system's reason.
ArchiveBlocked NoLocksError(const QString &archivePath);

enum class ArchiveAccess { Read, Write };

// Takes the lock of an open archive, waiting a little while another copy
// holds one in its way: Taken, or Failed where the disk keeps no locks.
// A writer claims the turn while it waits, and a reader waits while another
// copy holds it. Throws BusyError once the wait is over.
FileOps::LockResult TakeArchiveLock(FileOps::Handle archive, const QString &archivePath, FileOps::Lock how);

// Called with true when an opening starts waiting for another copy's lock,
// and with false when the wait is over, so that the pointer can say so.
void SetLockWaitIndicator(std::function<void(bool waiting)> indicator);

// How long an opening waits for another copy's lock, in milliseconds.
inline constexpr int DefaultLockWait = 2000;
void SetLockWait(int milliseconds);
