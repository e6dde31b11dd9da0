#include "app/Application.h"
#include "app/SingleInstance.h"
#include "platform/ProcessHardening.h"

#include <cstdio>

int main(int argc, char *argv[])
{
    // First of all: nothing secret has been read yet.
    if (!ProcessHardening::disableCoreDumps())
        std::fputs("Ombrivo: impossibile disattivare i core dump del processo.\n", stderr);
    // The backup for a timer runs beside a running copy: before the
    // hand-over to it, and without a window.
    if (IsBackupCommand(argc, argv))
        return RunBackupCommand(argc, argv);
    return RunOmbrivo(argc, argv, SingleInstance::claim);
}
