// Build step: places the password file of a new installation in the program
// folder, holding the hash of the initial access password. An existing file
// is never touched, so rebuilding keeps the password that the user chose.

#include "access/PasswordFile.h"
#include "platform/IoError.h"

#include <BuildSettings.h>

#include <QDir>
#include <QFileInfo>
#include <QString>

#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fputs("uso: ombrivo_initial_password <cartella del programma>\n", stderr);
        return EXIT_FAILURE;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString path = QDir(folder).filePath(QString::fromLatin1(PasswordFileName));
    if (QFileInfo::exists(path))
        return EXIT_SUCCESS;
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "impossibile creare la cartella %s\n", argv[1]);
        return EXIT_FAILURE;
    }
    try {
        WriteStoredPassword(QString::fromUtf8(BuildSettings::InitialPassword), path);
    } catch (const IoError &e) {
        std::fprintf(stderr, "%s\n", e.description().toLocal8Bit().constData());
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
