#pragma once

// The rollback journal of a diary's saves, and the recovery that an opening
// runs under the diary's lock (storage/ArchiveLock.h).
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
#include "storage/ArchiveLock.h"
#include "storage/Record.h"

#include <QString>

#include <functional>

// Takes the lock of a freshly opened archive: shared to read, exclusive to
// write. A crash's journal is dealt with first, under the exclusive lock;
// when that fails a reader reads the archive as it is, and a writer throws
// (ArchiveBlocked when the journal stays because the folder cannot be
// written). Waits a little for another copy of the program to finish its
// work, then throws ArchiveBlocked. Where the disk keeps no locks, a reader
// reads unlocked and a writer throws ArchiveBlocked. False, with no lock
// held, when the name no longer names the file opened (another copy put a
// new one in its place while this one waited): the caller opens it again.
// It lives with the journal, as the recovery runs inside it.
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

// What the user is told of, when it happens: a journal set aside. The
// program shows it once the command at work is over; by default nobody is
// told.
void SetJournalNoticeHandler(std::function<void(const QString &message)> handler);
