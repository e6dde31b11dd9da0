// Build step: places the password file of a new installation in the program
// folder, holding the hash of the initial access password. An existing file
// is never touched, so rebuilding keeps the password that the user chose.

#include "access/InitialPassword.h"
#include "platform/IoError.h"

#include <QDir>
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
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "impossibile creare la cartella %s\n", argv[1]);
        return EXIT_FAILURE;
    }
    try {
        PlaceInitialPasswordFile(folder);
    } catch (const IoError &e) {
        std::fprintf(stderr, "%s\n", e.description().toLocal8Bit().constData());
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
