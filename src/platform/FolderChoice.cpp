#include "platform/FolderChoice.h"

#include "platform/IoError.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>

namespace FolderChoice {

Folders choose(const QString &executableFolder, const QString &markerFile)
{
    const QDir program(executableFolder);
    if (QFileInfo::exists(program.filePath(markerFile)))
        return {Mode::Portable, program.absolutePath(), program.absolutePath()};
    // The shared data lies where the install rules put it relative to the
    // executable, so any installation prefix works.
    const QString installed =
        QDir::cleanPath(program.absoluteFilePath(QStringLiteral(OMBRIVO_INSTALLED_DATA_FROM_EXECUTABLE)));
    return {Mode::Installed, QStandardPaths::writableLocation(QStandardPaths::AppDataLocation), installed};
}

void prepare(const Folders &folders)
{
    if (folders.mode == Mode::Portable)
        return;
    if (folders.data.isEmpty())
        throw IoError(QStringLiteral("Impossibile trovare la cartella dei dati dell'utente: "
                                     "la cartella personale non è impostata."));
    const QFileInfo data(folders.data);
    if (data.isDir())
        return;
    const QString parent = data.absolutePath();
    QDir().mkpath(parent);
    // Created with its final rights at once: no moment in which another
    // account could open it.
    errno = 0;
    if (!QDir().mkdir(data.absoluteFilePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        const QString reason = errno != 0 ? qt_error_string(errno) : QStringLiteral("percorso non valido");
        throw IoError(QStringLiteral("Impossibile creare la cartella dei dati %1: %2.")
                          .arg(QDir::toNativeSeparators(data.absoluteFilePath()), reason));
    }
}

} // namespace FolderChoice
