#pragma once

// The rollback journal of an archive. Before a page is written over, its old
// bytes are kept in a file beside the archive ("<name>.dia-journal", which no
// diary name matches) and pushed to the disk; the journal goes once the new
// page is on the disk. A crash at any instant then leaves either a whole
// journal, whose page is put back, or a torn one, written before the archive
// was touched, which is simply dropped: every page is the old one or the
// new one. The archive's own bytes keep their format.

#include "storage/Archive.h"

#include <QString>

QString JournalPathOf(const QString &archivePath);

// Writes the journal of page `number` (1-based) of an archive of
// `archiveSize` bytes whose stored bytes are `oldRecord`, and pushes it and
// its name to the disk. Throws IoError; a journal already there is never
// written over.
void WriteJournal(const QString &archivePath, int number, qint64 archiveSize, const TScheda &oldRecord);

// Drops the journal once the page it kept is no longer needed. Throws
// IoError when the journal stays.
void RemoveJournal(const QString &archivePath);

// Puts back the page that a crash left half written, if any, and drops the
// journal. Throws IoError when that cannot be done (a folder or an archive
// that cannot be written); the archive is then as the crash left it.
void RecoverArchive(const QString &archivePath);

// Takes away a journal left by a diary of the same name, before a new diary
// is made: its page belongs to a diary that is gone. Throws IoError when a
// journal stays.
void DiscardStaleJournal(const QString &archivePath);
