#include "app/Application.h"
#include "app/Screens.h"

#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>

namespace {

// Without a display Qt would abort with a long trace; one clear line helps more.
bool displayMissing()
{
#if defined(Q_OS_LINUX)
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith("xcb") && !platform.startsWith("wayland"))
        return false;
    return qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
#else
    return false;
#endif
}

} // namespace

int main(int argc, char *argv[])
{
    if (displayMissing()) {
        std::fputs("Ombrivo: nessuno schermo disponibile (DISPLAY non impostato); "
                   "per avviarlo senza schermo: xvfb-run -a ./run\n",
                   stderr);
        return EXIT_FAILURE;
    }
    QCoreApplication::setAttribute(Qt::AA_UseSoftwareOpenGL);
    OmbrivoApplication app(argc, argv);
    app.prepare();

    Screens::CreateAll();
    Screens::ShowMainWindow();
    const int rc = app.exec();
    Screens::DestroyAll();
    return rc;
}
