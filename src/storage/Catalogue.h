#pragma once

#include "access/DiaryKey.h"
#include "storage/Archive.h"

#include <QString>
#include <QStringList>

// The catalogue of diaries in the program folder: every diary is one file,
// its name followed by ".dia".
namespace Catalogue {

// The extension of an archive file, with its dot.
inline QString extension()
{
    return QStringLiteral(".dia");
}

// The archive path of a diary name: the folder (with its trailing
// separator), the name and the extension.
QString archivePathOf(const QString &folder, const QString &diaryName);

// Why a diary name cannot become a file of the folder, as an Italian
// sentence; empty when it can. A name is refused when it holds a character
// that Windows file names refuse or a control character (a slash or a
// backslash would also lead out of the folder), when it is "." or "..", when
// Windows reserves it for a device (CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9,
// in any letter case, also with a dot and more after it), when its archive
// path would be longer than MaxArchivePathLength, or when a name made from it
// (its journal, or the name a foreign journal is set aside under) would be
// longer than a file name can be.
QString nameRefusal(const QString &folder, const QString &diaryName);

// Creates an empty archive at the path, never touching a file that already
// lies there, and makes it reach the disk, folder included. What a deleted
// diary of the same name left beside it goes (storage/DiaryFiles.h): the new
// diary is in the clear. Throws IoError, with the system's reason, when the file
// cannot be created or made durable (then no file is left behind).
void createEmptyArchive(const QString &path);

// The same for an encrypted diary: the empty archive and its key file, a new
// random data key wrapped under the password's comparison form. When the key
// file cannot be written, the archive goes too: an encrypted diary never
// lies without its key.
void createEncryptedArchive(const QString &path, const DiaryKey::PasswordForm &passwordForm);

// Removes an archive's directory entry (a link goes, never what it points
// to), then its companions (storage/DiaryFiles.h), and flushes the folder as well as the
// system allows, holding the diary's exclusive lock. False when the archive
// stays; throws ArchiveBlocked while another copy of the program uses it.
bool deleteArchive(const QString &path);

// The order of the list of diaries: character codes compared after folding
// the letters a-z to capitals, every other character (accented letters
// included) by its own code.
bool asciiFoldedLess(const QString &a, const QString &b);

// The file names of the archives lying directly in the folder: plain files
// (or links to plain files) whose name ends in ".dia" in any letter case,
// in the order of asciiFoldedLess. Folders and subfolders are not listed.
// A link is listed also where diaries are not opened through links (see
// ArchiveRefusal): its user sees it, learns why it does not open, and can
// delete the link itself.
QStringList listArchives(const QString &folder);

// The diary name of a listed file name: the name without its extension.
QString diaryNameOf(const QString &fileName);

} // namespace Catalogue
