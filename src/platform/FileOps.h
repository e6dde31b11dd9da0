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
    // Read-write, Read-only: an existing file, never created and never
    // truncated. Only CreateNew makes a file, so that a diary deleted in one
    // copy of the program is not brought back empty by the other.
    ReadWrite,
    CreateNew, // fails when the name exists, as a file, a folder or a link
    ReadOnly,
};

// Whether opening a name that is a symbolic link reaches the file it names.
enum class Links { Follow, Refuse };

// An advisory lock on an open file: many may hold it shared, one exclusive.
// It belongs to the opening of the file, so a second opening in the same
// process is another holder, and it goes with the opening when the file is
// closed or the process ends, however it ends.
enum class Lock { Shared, Exclusive, Unlocked };

// A second lock of each opening, on bytes of its own apart from the first:
// the turn of a copy that waits to write. A writer claims it while it waits
// for the readers to go; a reader first checks, holding nothing, that no
// other opening holds it, and waits while one does. Readers that follow one
// another without a pause thus never keep a save out.
enum class Turn { Claim, Check, GiveUp };

enum class LockResult {
    Taken,
    Busy,   // another opening holds a lock that this one would conflict with
    Failed, // the file system keeps no locks (see errorString)
};

class Operations
{
public:
    virtual ~Operations() = default;

    // A file created here is readable and writable by its owner alone.
    virtual Handle open(const QString &path, Open how, Links links) = 0;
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
    // Gives a name another one in the same folder; fails when `to` exists.
    // A link is renamed itself, never what it names.
    virtual bool rename(const QString &from, const QString &to) = 0;
    // Puts `from` in the place of `to` at once: every reader sees the old
    // file or the new one, never none.
    virtual bool renameOver(const QString &from, const QString &to) = 0;
    // Gives the file `from` a second name `to`, which must not exist; a link
    // at `from` is never followed. Fails where the file system has no such
    // names (FAT) or `to` lies on another one.
    virtual bool hardLink(const QString &from, const QString &to) = 0;
    // Takes, changes or gives up the lock of an open file, without waiting.
    virtual LockResult lock(Handle file, Lock how) = 0;
    // Claims or gives up the turn of an open file, or checks it: Taken when
    // no other opening holds it, Busy when one does, without waiting.
    virtual LockResult turn(Handle file, Turn what) = 0;
    // Whether `path` still names the open file: another program may have
    // put a new file in its place (a diary converted) since it was opened.
    virtual bool isAt(Handle file, const QString &path) = 0;
    // Whether the name exists, as anything: a link counts, even one that
    // leads nowhere.
    virtual bool exists(const QString &path) = 0;
    // Whether the name itself (a link, never what it names) belongs to the
    // user the program runs as. False when it does not exist.
    virtual bool ownedByUser(const QString &path) = 0;
    // Gives the open file `to` the rights and the group of the open file
    // `from`, as far as the system lets: a file that takes another's place
    // keeps what was chosen for it, never wider. The owner stays the user's;
    // where the group cannot be given, its rights go. Windows keeps rights
    // in the folder's lists, which a new file takes: nothing to do there.
    virtual bool copyRights(Handle from, Handle to) = 0;
    // How many names the open file has: 0 once another file took the place
    // of its last one; -1 where the system does not tell (Windows, where a
    // file open here is never replaced).
    virtual int nameCount(Handle file) = 0;
    // Why the last operation failed.
    virtual QString errorString() const = 0;
};

// A stand-in that changes a few operations derives from this one, which
// passes every operation on to the system's.
class Forwarding : public Operations
{
public:
    Handle open(const QString &path, Open how, Links links) override;
    qint64 size(Handle file) override;
    qint64 readAt(Handle file, qint64 offset, char *data, qint64 size) override;
    bool writeAt(Handle file, qint64 offset, QByteArrayView bytes) override;
    bool truncate(Handle file, qint64 size) override;
    bool syncFile(Handle file) override;
    bool close(Handle file) override;
    bool syncFolderOf(const QString &path) override;
    bool remove(const QString &path) override;
    bool rename(const QString &from, const QString &to) override;
    bool renameOver(const QString &from, const QString &to) override;
    bool hardLink(const QString &from, const QString &to) override;
    LockResult lock(Handle file, Lock how) override;
    LockResult turn(Handle file, Turn what) override;
    bool isAt(Handle file, const QString &path) override;
    bool exists(const QString &path) override;
    bool ownedByUser(const QString &path) override;
    bool copyRights(Handle from, Handle to) override;
    int nameCount(Handle file) override;
    QString errorString() const override;
};

// The operations in force.
Operations &current();

// The system's own operations, which a stand-in passes its work on to.
Operations &system();

// Tests put a stand-in in place; nullptr puts the system's back.
void setStandIn(Operations *operations);

// Whether diaries are opened through a link. An installed program keeps its
// files in the user's data folder, where it never follows one: a link there
// could make it write into any file of the user's. A portable folder is the
// user's own arrangement and may hold links to diaries kept elsewhere.
Links archiveLinks();
void setArchiveLinks(Links links);

} // namespace FileOps
