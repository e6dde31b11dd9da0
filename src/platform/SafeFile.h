#pragma once

// The one home of careful file work: reading a small file that anyone may
// have dropped in the program folder, replacing a file whole without ever
// leaving it half written, and pushing a change down to the disk before it
// is reported as done.

#include "platform/IoError.h"

#include <QByteArray>
#include <QString>

#include <functional>

class QFileDevice;
class QIODevice;

namespace SafeFile {

enum class ReadResult { Read, Missing, Unreadable };

// Reads a regular file of at most `maxSize` bytes into `data`. Something
// else in its place (a fifo, a device, a huge file) is Unreadable: it
// neither blocks the program nor fills its memory. So is a link, whatever
// it points to (a dangling one included): the program's files are never
// read through one, so nobody can make it read a file it was not meant to.
// Never throws but for memory.
ReadResult readSmallRegularFile(const QString &path, qint64 maxSize, QByteArray &data);

// Whether replaceFile may fall back to emptying the file and writing it anew
// where it lies, when its folder cannot hold a temporary file (a folder the
// user cannot write, holding a file the user can). A failure then leaves the
// file cut short: only for files that are copies of data kept elsewhere.
// Only a regular file that belongs to the user is rewritten so.
enum class InPlace { Refused, Allowed };

// What replaceFile throws when a link lies in the file's place, so that a
// screen can say so rather than guess at another cause.
class LinkRefused : public IoError
{
public:
    using IoError::IoError;
};

// Replaces the file at `path` with what `write` puts into the device it is
// handed. The new content is written beside the old file, flushed, synced
// and renamed over it only when complete, so a failure at any step (a full
// disk included, `write` throwing included) throws IoError and leaves the
// old file as it was. A file that did not exist is created readable and
// writable by its owner alone; so is one that another account owned. The
// user's own file keeps the rights it had. A link in the file's place is
// never written through: LinkRefused, and nothing changes (a link planted in
// the program's folder would otherwise have the user overwrite whatever
// file it points to).
//
// Once the rename is done every reader sees the new file. Should the folder
// then fail to reach the disk, a power cut could still bring the old file
// back, but reporting a failure now would be worse: the user would take the
// old content (an old password, an old export) to be the one in force, when
// it is not. So the folder is flushed as well as the system allows and the
// replacement stands.
void replaceFile(const QString &path, const std::function<void(QIODevice &)> &write,
                 InPlace inPlace = InPlace::Refused);

// Flushes an open file down to the disk. Empty on success, the system's
// reason otherwise.
QString syncFile(QFileDevice &file);
#ifndef Q_OS_WIN
// The same for a file open as a descriptor.
QString syncDescriptorOf(int fd);
#endif

// Flushes the folder that holds the file, so that the file's name survives a
// power cut. For a link, that is the folder of its target, where a rename
// through the link happened. Empty on success, the system's reason
// otherwise; a file system that keeps nothing to flush for a folder counts
// as success, and so does Windows, which keeps no folder data a program
// could flush.
QString syncFolderOf(const QString &path);

} // namespace SafeFile
