#pragma once

#include <QString>
#include <QStringList>

// Where the program keeps its files, decided once at start-up.
//
// Portable: the folder of the executable holds the password file (the build
// lays it out there, and a copied folder carries it along), or, once that
// file is gone, the files the program keeps there (diaries, editor
// defaults): deleting the password file resets the password, it does not
// move the program elsewhere. Every file stays beside the program, whether
// that folder is writable or not: root can write to /usr/bin, and its
// diaries must not land there.
//
// Installed: otherwise. The files the program reads and writes live in the
// user's own data folder ($XDG_DATA_HOME/Ombrivo, or
// ~/.local/share/Ombrivo), so each account has its own diaries and its own
// password; the guide is read from the shared data the installation laid
// out next to the executable's folder. That folder is trusted only when it
// is the user's own and nobody else can change it, as ssh treats ~/.ssh.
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

// Decides which folders apply for an executable lying in executableFolder.
// passwordFile is the name of the file whose presence there means portable;
// dataFiles are the names (wildcards allowed, "*.dia") of the files the
// program keeps in its folder, any of which keeps it portable without the
// password file. A link of those names counts as present. Creates nothing.
// The application name must already be set. Throws IoError, naming the
// cause, when installed and the user's data home cannot be told (HOME
// unset, empty, relative or the root folder, and no absolute
// XDG_DATA_HOME).
Folders choose(const QString &executableFolder, const QString &passwordFile, const QStringList &dataFiles = {});

// Creates the user's data folder when it is missing, owner-only (0700), as
// are the folders missing above it; an existing folder keeps the rights it
// has, but is refused unless it is a real folder (no link), owned by the
// user, that neither group nor others can write. Every folder above it, up
// to the user's home (or the root when it lies elsewhere), followed through
// links as well as taken as written, must belong to the user or to root and
// be writable by nobody else unless it is sticky. Nothing to do when
// portable. Throws IoError with an Italian description, touching nothing,
// when the folder cannot be made or cannot be trusted. True when it made
// the folder now.
bool prepare(const Folders &folders);

// Refuses an existing folder that the program would write the user's files
// into, unless it is a real folder (no link), owned by the user, that
// neither group nor others can write: whoever else can change it could
// plant links there, or files of their own. Throws IoError with an Italian
// sentence naming the folder as `called` says ("la cartella dei dati") and
// the cause.
void refuseUntrusted(const QString &folder, const QString &called);

} // namespace FolderChoice
