#pragma once

// The files the program lays beside a diary, "<name>.dia" followed by a
// suffix of their own, which no diary name matches. Each is named here and
// nowhere else; a diary deleted takes them all with it, and a new diary of
// the same name finds none of them.

#include <QString>
#include <QStringList>

namespace DiaryFiles {

// The rollback journal of a save over a page (storage/Journal.h).
QString journalPathOf(const QString &archivePath);

// A journal that does not belong to its diary is set aside under the
// journal's name followed by the date and time (and a count, should the
// name be taken); a diary name must leave room for it.
QString asidePathOf(const QString &journalPath);
inline constexpr int AsideSuffixLength = 19; // "-yyyyMMdd-hhmmss-nn"

// A whole copy of the diary that a conversion writes before it takes the
// diary's place; after a crash it may hold every page in the clear.
QString convertedPathOf(const QString &archivePath);

// An encrypted diary's key file (access/DiaryKey.h).
QString keyPathOf(const QString &archivePath);

// Every companion of a diary, in the order a deletion removes them: the key
// last, so that an encrypted diary never stays without it.
QStringList companionsOf(const QString &archivePath);

// The length of the longest name the program may give a file beside the
// diary, a journal set aside included: in bytes of the system's encoding,
// in UTF-16 units on Windows, as file systems count a name.
qsizetype longestCompanionName(const QString &archiveFileName);

} // namespace DiaryFiles
