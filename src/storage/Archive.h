#pragma once

#include "platform/FileOps.h"
#include "storage/ArchiveLock.h"
#include "storage/Record.h"

#include <QString>

#include <functional>

// The longest archive path, in characters: the limit of a classic Windows
// path, so that archives and their folder can travel between systems.
inline constexpr int MaxArchivePathLength = 259;

// What a window says when an archive cannot be read or written: the folder
// of the program is where to look. The editor and the search both show it.
inline const QString ArchiveAccessMessage = QStringLiteral(
    "Attenzione: il sistema non permette di accedere all'archivio.\n\r\n\rAccertarsi di possedere i privilegi "
    "di scrittura nella cartella di installazione del programma.");

// One open archive file. Every operation but the field operations throws
// IoError on failure; the file is released when the object goes, so a
// command's guarded block always closes it.
class Archive
{
public:
    // Opens the existing file at the trimmed path for reading and writing,
    // shared with other openers, and takes its lock: shared to read,
    // exclusive to write (see ArchiveLock.h). A page that a crash left half
    // written is put back first, as far as the folder lets it. The position
    // is index 0. A missing file is never created (only the creation of a
    // diary makes one): when the diary is gone, or is a link that the program
    // does not follow, it throws ArchiveBlocked saying so (ArchiveRefusal).
    static Archive OpenArchive(const QString &path, ArchiveAccess access = ArchiveAccess::Read);

    Archive(Archive &&) noexcept;
    Archive &operator=(Archive &&) noexcept;
    ~Archive();

    int RecordCount() const;
    void SeekRecord(int index);
    TScheda ReadRecord();
    int RecordPosition() const { return m_position; }
    bool AtEnd() const;
    // Pushes what was written down to the disk.
    void Sync();
    void CloseArchive();

    // The file's size in bytes, a partial page at its end included.
    qint64 size() const;
    // The trimmed path the archive was opened with.
    const QString &path() const { return m_path; }
    // The opening that holds the lock.
    FileOps::Handle handle() const { return m_handle; }

private:
    Archive(const QString &path, int handle);
    [[noreturn]] void fail(const QString &what) const;
    friend void ScanArchive(const QString &, const std::function<bool(int, RecordView)> &);

    QString m_path;
    int m_handle = -1;
    int m_position = 0;
};

// Why the program does not open the archive at `path` as it lies now, as a
// sentence the screens show as it is: the diary is gone (deleted or moved,
// perhaps by another copy of the program), or it is a link and links to
// diaries are not followed (FileOps::archiveLinks). Empty when neither
// stands in the way.
QString ArchiveRefusal(const QString &path);

// Reads every page of an archive in file order in one buffered pass, handing
// each record and its record number (1-based) to the visitor, which returns
// false to stop. Opening follows OpenArchive. Throws IoError.
void ScanArchive(const QString &path, const std::function<bool(int recordNumber, RecordView record)> &visit);
