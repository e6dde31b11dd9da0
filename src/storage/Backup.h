#pragma once

// Backups of every diary, made without the user's help and checked once
// written, and a restore that only ever adds a diary.
//
// The copies lie in a folder of their own: "Copie" in the program folder, or
// one the user chose (kept in Impostazioni.ini). Each copy is a set, a
// folder named after the instant it was made ("yyyy-MM-dd hh.mm.ss"),
// holding every diary with its key file, and last of all the set's list
// ("elenco.ini": names, sizes, pages, checksums, encrypted or not). A set is
// a copy only once its list is whole; a set folder without one was left by
// a crash, and goes at the next run. Nothing else in the folder is ever
// touched.

#include "platform/IoError.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

class QTextStream;

namespace Backup {

// The set folder's name for the instant it was made, and back (an invalid
// time for a name that is not one).
QString setNameOf(const QDateTime &made);
QDateTime timeOfSetName(const QString &name);

inline constexpr char ListName[] = "elenco.ini";
// The lock of the copies folder, made there by the first set and left
// there: one copy of the program at a time makes a set or removes one.
inline constexpr char LockName[] = ".ombrivo-copie.lock";

// The folder the user chose for the copies, as kept in the settings of the
// program folder; empty for the default one.
QString chosenFolder(const QString &programFolder);

// Keeps the user's choice (empty: the default folder again), once the folder
// passed the checks of prepareFolder. Throws IoError, and then the earlier
// choice stays.
void choose(const QString &programFolder, const QString &folder);

// Where the copies go: the chosen folder, or "Copie" in the program folder.
QString folderOf(const QString &programFolder);

// Makes the default folder when it is missing, owner-only (0700), and
// refuses a folder that is not the user's alone, is a link, or is gone (a
// disk unplugged). Returns the folder's path; throws IoError naming the
// cause.
QString prepareFolder(const QString &programFolder);

// Why the copies cannot go to their folder now (the chosen folder gone, or
// a folder that is not the user's alone); empty when they can, or when the
// default folder is still to be made. Makes nothing.
QString folderRefusal(const QString &programFolder);

// The bytes the sets of the folder take on the disk: a file that several
// sets share is counted once.
qint64 roomTaken(const QString &folder);

// A number of bytes as the windows say it ("12,5 MB", "640 byte").
QString sizeText(qint64 bytes);

// One diary of a set, as its list records it.
struct Entry
{
    QString fileName; // "<name>.dia"
    qint64 size = 0;
    int pages = 0;
    QByteArray checksum; // BLAKE2b of the whole file, 32 bytes
    bool encrypted = false;
    qint64 keySize = 0;
    QByteArray keyChecksum;
    // The diary's modification time when it was copied (ms since the
    // epoch), or -1 when it was modified too close to the copy for the time
    // to tell a later change apart.
    qint64 modified = -1;
};

struct Set
{
    QString path; // the set folder
    QDateTime made;
    QList<Entry> diaries;
};

// The sets of the folder whose list is whole, newest first. A set folder
// without a list, or with one that cannot be read, is left out.
QList<Set> listSets(const QString &folder);

// Removes the set folders a crash left without their list: only folders
// whose name is a set's and that hold no list, and in them only files.
void removeUnfinishedSets(const QString &folder);

// Why the copy of a diary in a set does not match its list (size or
// checksum, of the diary or of its key file); empty when it does.
QString checkCopy(const Set &set, const Entry &entry);

// Whether a set is due: a diary changed since the newest set (or there is
// none), and that set was not made on the day of `now`. Looks only at the
// names, sizes and times of the files, so it is quick.
bool due(const QString &programFolder, const QDateTime &now);

struct Made
{
    bool made = false;
    QString setPath;
    int copied = 0; // diaries written anew
    int linked = 0; // diaries that share the bytes of the previous set
};

// Makes a set of every diary when it is due, or at once when `force` (no
// set, even then, when the program folder holds no diary), then removes the
// sets the keep rules no longer keep. The set is named after `now`, or a
// second after the sets named in the same second or just after it, so that
// the names keep the order the sets were made in. While another copy of the
// program makes a set in the same folder, waits for it to end. Throws
// IoError naming the cause; then no set of this run counts as a copy.
Made makeSet(const QString &programFolder, const QDateTime &now, bool force);

// What a restore brought back.
struct Restored
{
    QString diaryName;
    QString archivePath;
    // The diary is encrypted and its key file, restored as it was, is not
    // opened by the current password (it was changed since the copy). The
    // caller asks for the password of that time and wraps the key again
    // under the current one; until then the diary does not open.
    bool keyOfAnotherPassword = false;
};

// Brings a diary of a set back into the program folder under a new name,
// "<name> (copia del dd-MM-yyyy)" (with " 2", " 3"... when that is taken,
// shortened to fit the length of a name), never over an existing file,
// once the copy matched its list. `passwordForm`, when given, is the
// current password's comparison form, to tell whether the key opens.
// Throws IoError, leaving nothing behind.
Restored restore(const QString &programFolder, const Set &set, const Entry &entry, const QString &passwordForm = {});

// "ombrivo --copia": makes a set at once, prints one line naming it (or
// saying there was no diary to copy) and returns 0, or prints the cause on
// `err` and returns 1.
int backupFromCommandLine(const QString &programFolder, QTextStream &out, QTextStream &err);

// Tests pretend the disk of the copies has this many bytes free; -1 asks
// the system again.
void setFreeRoomStandIn(qint64 bytes);

// How long a set waits for the one another copy of the program is making
// in the same folder before it gives up, in milliseconds.
inline constexpr int DefaultSetLockWait = 5 * 60 * 1000;
void setSetLockWait(int milliseconds);

} // namespace Backup
