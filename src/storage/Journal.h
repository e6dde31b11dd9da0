#pragma once

// One writer per diary, and the rollback journal of its saves.
//
// The lock: every opening of an archive holds an advisory lock on it, shared
// for reading, exclusive for a save (see FileOps). A save takes it before it
// counts the pages and keeps it until its journal is gone, so two copies of
// the program never add a page into the same place, and a reader never
// mistakes the journal of a save under way for the leftover of a crash. A
// save that waits claims its turn (see FileOps), so that readers coming
// after it let it in first. Where the disk keeps no locks nothing is
// written: reading goes on, and a save or a removal says why it cannot be
// done.
//
// The journal: before a page is written over, its old bytes are kept in a
// file beside the archive ("<name>.dia-journal", which no diary name
// matches) and pushed to the disk, together with a checksum of each 512-byte
// sector of the new page; the journal goes once the new page is on the disk.
// A journal found by an opening that holds the exclusive lock is a crash's.
// When it is whole and the page on disk is, sector by sector, the old page or
// the new one (a page of this very save, perhaps torn), the old page goes
// back. A torn journal was being written before the archive was touched, and
// simply goes. Anything else at the journal's name belongs to some other
// file (a backup restored under the diary's name, a leftover of an older
// version): it is set aside under a name of its own and the user is told.

#include "platform/FileOps.h"
#include "platform/IoError.h"
#include "storage/Record.h"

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

QString JournalPathOf(const QString &archivePath);

// The name a journal that does not belong to its diary is set aside under:
// the journal's name followed by the date and time (and a count, should the
// name be taken), which a diary name must leave room for.
QString AsidePathOf(const QString &journalPath);
inline constexpr int AsideSuffixLength = 19; // "-yyyyMMdd-hhmmss-nn"

enum class ArchiveAccess { Read, Write };

// Takes the lock of a freshly opened archive: shared to read, exclusive to
// write. A crash's journal is dealt with first, under the exclusive lock;
// when that fails a reader reads the archive as it is, and a writer throws
// (ArchiveBlocked when the journal stays because the folder cannot be
// written). Waits a little for another copy of the program to finish its
// work, then throws ArchiveBlocked. Where the disk keeps no locks, a reader
// reads unlocked and a writer throws ArchiveBlocked. False, with no lock
// held, when the name no longer names the file opened (another copy put a
// new one in its place while this one waited): the caller opens it again.
bool LockArchive(FileOps::Handle archive, const QString &archivePath, ArchiveAccess access);

// Writes `record` over page `number` (1-based, within the archive) through
// the journal, the opening `archive` holding the exclusive lock, and returns
// once the page is on the disk and the journal gone. Throws IoError; the old
// page is then back, or its journal is on the disk to put it back.
void WriteOverJournaled(FileOps::Handle archive, const QString &archivePath, int number, const TScheda &record);

// Adds `record` after the last whole page, `archive` holding the exclusive
// lock, and returns its number once it is on the disk. A partial page that a
// crash left at the end is written over. Throws IoError, and then the page
// is not there.
int AppendLocked(FileOps::Handle archive, const QString &archivePath, const TScheda &record);

// Takes away a journal left by a diary of the same name, before a new diary
// is made: its page belongs to a diary that is gone. Throws IoError when a
// journal stays.
void DiscardStaleJournal(const QString &archivePath);

// Removes a diary, then its journal and its key file (an encrypted diary's),
// holding the exclusive lock while it does.
// Returns false, leaving everything, when the diary cannot be removed;
// throws ArchiveBlocked while another copy of the program uses it, or where
// the disk keeps no locks.
bool RemoveArchiveFiles(const QString &archivePath);

// What the user is told of, when it happens: a journal set aside. The
// program shows it once the command at work is over; by default nobody is
// told.
void SetJournalNoticeHandler(std::function<void(const QString &message)> handler);

// Called with true when an opening starts waiting for another copy's lock,
// and with false when the wait is over, so that the pointer can say so.
void SetLockWaitIndicator(std::function<void(bool waiting)> indicator);

// How long an opening waits for another copy's lock, in milliseconds.
inline constexpr int DefaultLockWait = 2000;
void SetLockWait(int milliseconds);
