#include "platform/FolderChoice.h"

#include "platform/IoError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace FolderChoice {

namespace {

// Whether the folder holds the file (or a link of its name, even a dangling
// one).
bool holds(const QDir &folder, const QString &name)
{
    const QFileInfo file(folder.filePath(name));
    return file.exists() || file.isSymLink();
}

// The same for names with wildcards, in any letter case, as diaries are
// listed.
bool holdsAnyOf(const QDir &folder, const QStringList &patterns)
{
    return !patterns.isEmpty() && !folder.entryList(patterns, QDir::Files | QDir::System | QDir::Hidden).isEmpty();
}

IoError noDataHome(const QString &cause)
{
    return IoError(QStringLiteral("Impossibile trovare la cartella dei dati dell'utente: %1.").arg(cause));
}

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
// The XDG base directory rules, read here rather than through Qt, which
// takes a relative XDG_DATA_HOME relative to the current folder and a
// missing HOME as the root folder.
QString userDataHome()
{
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    // "If an implementation encounters a relative path in any of these
    // variables it should consider the path invalid and ignore it."
    if (QDir::isAbsolutePath(xdg))
        return QDir::cleanPath(xdg);
    if (!qEnvironmentVariableIsSet("HOME"))
        throw noDataHome(QStringLiteral("la variabile d'ambiente HOME non è impostata"));
    const QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty())
        throw noDataHome(QStringLiteral("la variabile d'ambiente HOME è vuota"));
    if (!QDir::isAbsolutePath(home))
        throw noDataHome(QStringLiteral("la variabile d'ambiente HOME non indica un percorso assoluto (%1)").arg(home));
    if (QDir::cleanPath(home) == QDir::rootPath())
        throw noDataHome(QStringLiteral("la variabile d'ambiente HOME indica la cartella radice del sistema (/)"));
    return QDir::cleanPath(home) + QStringLiteral("/.local/share");
}

QString userDataFolder()
{
    return userDataHome() + u'/' + QCoreApplication::applicationName();
}
#else
QString userDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}
#endif

IoError untrusted(const QString &folder, const QString &why)
{
    return IoError(QStringLiteral("La cartella dei dati %1 %2: per sicurezza il programma non la usa.")
                       .arg(QDir::toNativeSeparators(folder), why));
}

// An existing data folder is used only when it is a folder, not a link to
// one, that belongs to the user and that neither group nor others can
// write: anyone else who could change it could plant links or files there
// and have the user's program write through them, or delete the password
// file.
void refuseUntrusted(const QString &folder)
{
#ifdef Q_OS_WIN
    if (QFileInfo(folder).isSymLink())
        throw untrusted(folder, QStringLiteral("è un collegamento ad altra cartella"));
#else
    struct stat status = {};
    if (::lstat(QFile::encodeName(folder).constData(), &status) != 0)
        throw IoError(QStringLiteral("Impossibile usare la cartella dei dati %1: %2.")
                          .arg(QDir::toNativeSeparators(folder), qt_error_string(errno)));
    if (S_ISLNK(status.st_mode))
        throw untrusted(folder, QStringLiteral("è un collegamento ad altra cartella"));
    if (status.st_uid != ::geteuid())
        throw untrusted(folder, QStringLiteral("appartiene a un altro utente"));
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        throw untrusted(folder, QStringLiteral("può essere modificata anche da altri utenti (per usarla, toglierne "
                                               "i permessi di scrittura al gruppo e agli altri: chmod go-w)"));
#endif
}

} // namespace

Folders choose(const QString &executableFolder, const QString &passwordFile, const QStringList &dataFiles)
{
    const QDir program(executableFolder);
    if (holds(program, passwordFile) || holdsAnyOf(program, dataFiles))
        return {Mode::Portable, program.absolutePath(), program.absolutePath()};
    // The shared data lies where the install rules put it relative to the
    // executable, so any installation prefix works.
    const QString installed =
        QDir::cleanPath(program.absoluteFilePath(QStringLiteral(OMBRIVO_INSTALLED_DATA_FROM_EXECUTABLE)));
    return {Mode::Installed, userDataFolder(), installed};
}

bool prepare(const Folders &folders)
{
    if (folders.mode == Mode::Portable)
        return false;
    if (folders.data.isEmpty())
        throw noDataHome(QStringLiteral("la cartella personale non è impostata"));
    const QFileInfo data(folders.data);
    // Looked at without following a link: a link is there, even a dangling one.
    if (data.exists() || data.isSymLink()) {
        if (data.isDir() || data.isSymLink()) {
            refuseUntrusted(data.absoluteFilePath());
            return false;
        }
    }
    const QString parent = data.absolutePath();
    QDir().mkpath(parent);
    // Created with its final rights at once: no moment in which another
    // account could open it. Should another account make it first, this
    // fails, and nothing of theirs is used.
    errno = 0;
    if (!QDir().mkdir(data.absoluteFilePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        const QString reason = errno != 0 ? qt_error_string(errno) : QStringLiteral("percorso non valido");
        throw IoError(QStringLiteral("Impossibile creare la cartella dei dati %1: %2.")
                          .arg(QDir::toNativeSeparators(data.absoluteFilePath()), reason));
    }
    return true;
}

} // namespace FolderChoice
