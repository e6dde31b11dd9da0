#pragma once

// The few operations an archive file needs, behind one small interface. The
// program uses the system's; a test puts a stand-in in place that records
// each operation with its bytes, so that it can replay any prefix of a save
// the way a power cut would leave the disk, or make one operation fail.

#include <QByteArrayView>
#include <QString>

namespace FileOps {

// An open file, as the operations hand it out; -1 for none.
using Handle = int;

enum class Open {
    ReadWrite, // creates a missing file, never truncates an existing one
    CreateNew, // fails when the file exists
};

class Operations
{
public:
    virtual ~Operations() = default;

    // A file created here is readable and writable by its owner alone.
    virtual Handle open(const QString &path, Open how) = 0;
    virtual qint64 size(Handle file) = 0;
    // The bytes read, fewer at the end of the file; -1 on failure.
    virtual qint64 readAt(Handle file, qint64 offset, char *data, qint64 size) = 0;
    // Writes all the bytes or fails.
    virtual bool writeAt(Handle file, qint64 offset, QByteArrayView bytes) = 0;
    // Cuts the file to `size` bytes.
    virtual bool truncate(Handle file, qint64 size) = 0;
    // Pushes the file's data down to the disk.
    virtual bool syncFile(Handle file) = 0;
    virtual bool close(Handle file) = 0;
    // Pushes the names of the folder holding `path` down to the disk.
    virtual bool syncFolderOf(const QString &path) = 0;
    virtual bool remove(const QString &path) = 0;
    // Why the last operation failed.
    virtual QString errorString() const = 0;
};

// The operations in force.
Operations &current();

// The system's own operations, which a stand-in passes its work on to.
Operations &system();

// Tests put a stand-in in place; nullptr puts the system's back.
void setForTesting(Operations *operations);

} // namespace FileOps
