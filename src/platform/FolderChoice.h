#pragma once

#include <QString>

// Where the program keeps its files, decided once at start-up.
//
// Portable: the folder of the executable holds the password file (the build
// lays it out there, and a copied folder carries it along). Every file stays
// beside the program, whether that folder is writable or not: root can write
// to /usr/bin, and its diaries must not land there.
//
// Installed: otherwise. The files the program reads and writes live in the
// user's own data folder (QStandardPaths::AppDataLocation, for instance
// ~/.local/share/Ombrivo/, following XDG_DATA_HOME), so each account has its
// own diaries and its own password; the guide is read from the shared data
// the installation laid out next to the executable's folder.
namespace FolderChoice {

enum class Mode { Portable, Installed };

struct Folders
{
    Mode mode = Mode::Portable;
    // Diaries, password file, editor defaults, export.
    QString data;
    // What the installation supplies and the program only reads: the guide.
    QString installed;
};

// The data folder's name under the user's data home; also the application
// name that QStandardPaths builds AppDataLocation from.
inline constexpr char ApplicationName[] = "Ombrivo";

// Decides which folders apply for an executable lying in executableFolder;
// markerFile is the name of the file whose presence there means portable
// (the password file). Creates nothing. The application name must already
// be set.
Folders choose(const QString &executableFolder, const QString &markerFile);

// Creates the user's data folder when it is missing, owner-only (0700); an
// existing folder keeps the rights it has. Nothing to do when portable.
// Throws IoError with an Italian description when the folder cannot be
// made.
void prepare(const Folders &folders);

} // namespace FolderChoice
