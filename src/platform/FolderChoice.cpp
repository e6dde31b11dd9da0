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

} // namespace

void refuseUntrusted(const QString &folder, const QString &called)
{
    const QString sentence = called.left(1).toUpper() + called.mid(1);
    const auto untrusted = [&](const QString &why) {
        return IoError(QStringLiteral("%1 %2 %3: per sicurezza il programma non la usa.")
                           .arg(sentence, QDir::toNativeSeparators(folder), why));
    };
#ifdef Q_OS_WIN
    if (QFileInfo(folder).isSymLink())
        throw untrusted(QStringLiteral("è un collegamento ad altra cartella"));
#else
    struct stat status = {};
    if (::lstat(QFile::encodeName(folder).constData(), &status) != 0)
        throw IoError(QStringLiteral("Impossibile usare %1 %2: %3.")
                          .arg(called, QDir::toNativeSeparators(folder), qt_error_string(errno)));
    if (S_ISLNK(status.st_mode))
        throw untrusted(QStringLiteral("è un collegamento ad altra cartella"));
    if (!S_ISDIR(status.st_mode))
        throw untrusted(QStringLiteral("non è una cartella"));
    if (status.st_uid != ::geteuid())
        throw untrusted(QStringLiteral("appartiene a un altro utente"));
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        throw untrusted(QStringLiteral("può essere modificata anche da altri utenti (per usarla, toglierne "
                                       "i permessi di scrittura al gruppo e agli altri: chmod go-w)"));
#endif
}

namespace {

#ifndef Q_OS_WIN
// The user's home as the environment names it, when it can be one.
QString userHome()
{
    const QString home = qEnvironmentVariable("HOME");
    if (!QDir::isAbsolutePath(home) || QDir::cleanPath(home) == QDir::rootPath())
        return {};
    return QDir::cleanPath(home);
}

QString parentOf(const QString &folder)
{
    const qsizetype slash = folder.lastIndexOf(u'/');
    return slash <= 0 ? QDir::rootPath() : folder.left(slash);
}

// The folders from `folder` up to `home` when it lies below it (home
// included), else up to the root.
QStringList upTo(const QString &folder, const QString &home)
{
    const bool belowHome =
        !home.isEmpty() && (folder == home || folder.startsWith(home == QDir::rootPath() ? home : home + u'/'));
    QStringList folders{folder};
    while (folders.constLast() != QDir::rootPath() && !(belowHome && folders.constLast() == home))
        folders.append(parentOf(folders.constLast()));
    return folders;
}

IoError untrustedParent(const QString &folder, const QString &dataFolder, const QString &why)
{
    return IoError(QStringLiteral("La cartella %1, che contiene la cartella dei dati %2, %3: per sicurezza il "
                                  "programma non usa la cartella dei dati.")
                       .arg(QDir::toNativeSeparators(folder), QDir::toNativeSeparators(dataFolder), why));
}

// Whoever can rename or replace a folder on the way to the data folder can
// swap the data folder itself for one of theirs while the program runs, and
// have the user's next page written into their file. So every folder above
// it, up to the user's home, must belong to the user or to root, and
// nobody else may write it unless it is sticky (as /tmp is: there only the
// owner of an entry can rename it). The way is checked twice: as it runs
// through the links to the real folders, and as it is written, since a
// link can be swapped in the folder that holds it.
void refuseUntrustedParents(const QString &existing, const QString &dataFolder)
{
    const QString home = userHome();
    const QString realFolder = QFileInfo(existing).canonicalFilePath();
    if (realFolder.isEmpty())
        throw IoError(QStringLiteral("Impossibile usare la cartella %1: %2.")
                          .arg(QDir::toNativeSeparators(existing), qt_error_string(errno)));
    const QString realHome = home.isEmpty() ? QString() : QFileInfo(home).canonicalFilePath();
    // Each folder by its real name: a link's target is what can be written.
    QStringList folders = upTo(realFolder, realHome);
    for (const QString &written : upTo(QDir::cleanPath(existing), home)) {
        const QString real = QFileInfo(written).canonicalFilePath();
        if (!folders.contains(real))
            folders.append(real.isEmpty() ? written : real);
    }
    for (const QString &folder : std::as_const(folders)) {
        struct stat status = {};
        if (::stat(QFile::encodeName(folder).constData(), &status) != 0)
            throw IoError(QStringLiteral("Impossibile usare la cartella %1: %2.")
                              .arg(QDir::toNativeSeparators(folder), qt_error_string(errno)));
        if (status.st_uid != ::geteuid() && status.st_uid != 0)
            throw untrustedParent(folder, dataFolder, QStringLiteral("appartiene a un altro utente"));
        if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (status.st_mode & S_ISVTX) == 0)
            throw untrustedParent(folder, dataFolder,
                                  QStringLiteral("può essere modificata anche da altri utenti (per usarla, toglierne "
                                                 "i permessi di scrittura al gruppo e agli altri: chmod go-w)"));
    }
}
#endif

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
    const QString dataFolder = data.absoluteFilePath();
    // Looked at without following a link: a link is there, even a dangling one.
    if (data.exists() || data.isSymLink()) {
        if (data.isDir() || data.isSymLink()) {
            refuseUntrusted(dataFolder, QStringLiteral("la cartella dei dati"));
#ifndef Q_OS_WIN
            refuseUntrustedParents(data.absolutePath(), dataFolder);
#endif
            return false;
        }
    }
    // The folders still missing on the way are made here, one by one, each
    // the user's alone, below the nearest one that exists, checked first.
    QStringList missing;
    QString existing = data.absolutePath();
    while (!QFileInfo::exists(existing) && existing != QDir::rootPath()) {
        missing.prepend(existing);
        existing = QFileInfo(existing).absolutePath();
    }
#ifndef Q_OS_WIN
    if (QFileInfo(existing).isDir())
        refuseUntrustedParents(existing, dataFolder);
#endif
    missing.append(dataFolder);
    for (const QString &folder : std::as_const(missing)) {
        // Created with its final rights at once: no moment in which another
        // account could open it. Should another account make it first, this
        // fails, and nothing of theirs is used.
        errno = 0;
        if (!QDir().mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
            const QString reason = errno != 0 ? qt_error_string(errno) : QStringLiteral("percorso non valido");
            throw IoError(QStringLiteral("Impossibile creare la cartella dei dati %1: %2.")
                              .arg(QDir::toNativeSeparators(dataFolder), reason));
        }
    }
    return true;
}

} // namespace FolderChoice
