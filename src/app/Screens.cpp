/*
 * Keeps the six screens in one static set and turns their signals into hand-overs from one to the
 * next. createAll has to run before showMainWindow: it fills the set, then connects the signals,
 * and until then the accessors give null. Both exit signals lead to endProgram, whose flag sits in
 * the same set as the screens.
 */
#include "app/Screens.h"

#include "access/CambiaPassword.h"
#include "access/Password.h"
#include "app/Avvio.h"
#include "editor/Diario.h"
#include "storage/ApriArchivio.h"
#include "storage/CreaArchivio.h"

#include <QApplication>

namespace {

struct ScreenSet
{
    TfrmPassword *password = nullptr;
    TfrmAvvio *avvio = nullptr;
    TfrmCambiaPassword *cambiaPassword = nullptr;
    TfrmCreaArchivio *creaArchivio = nullptr;
    TfrmApriArchivio *apriArchivio = nullptr;
    TfrmDiario *diario = nullptr;
    bool ended = false;
};

ScreenSet &screens()
{
    static ScreenSet set;
    return set;
}

// The program's flow, in one place.
void WireFlow(const ScreenSet &s)
{
    using Screens::handOver;

    // Login: the hub once the password is right; the change of password,
    // which always comes back here; or the end.
    QObject::connect(s.password, &TfrmPassword::loggedIn, s.password, [s] { handOver(s.password, s.avvio); });
    QObject::connect(s.password, &TfrmPassword::changeRequested, s.password,
                     [s] { handOver(s.password, s.cambiaPassword); });
    QObject::connect(s.password, &TfrmPassword::exitRequested, &Screens::endProgram);
    QObject::connect(s.cambiaPassword, &TfrmCambiaPassword::closed, s.cambiaPassword, [s] {
        // Runs while the login screen is still hidden, so what it changes is in place before the
        // user sees it.
        s.password->ReturnFromChange();
        handOver(s.cambiaPassword, s.password);
    });

    // Hub: create or open a diary, or the end.
    QObject::connect(s.avvio, &TfrmAvvio::createRequested, s.avvio, [s] { handOver(s.avvio, s.creaArchivio); });
    QObject::connect(s.avvio, &TfrmAvvio::openRequested, s.avvio, [s] { handOver(s.avvio, s.apriArchivio); });
    QObject::connect(s.avvio, &TfrmAvvio::exitRequested, &Screens::endProgram);

    // Create diary: back to the hub however it closes.
    QObject::connect(s.creaArchivio, &TfrmCreaArchivio::closed, s.creaArchivio,
                     [s] { handOver(s.creaArchivio, s.avvio); });

    // Open diary: the editor with the chosen diary, or back to the hub.
    QObject::connect(s.apriArchivio, &TfrmApriArchivio::diaryChosen, s.apriArchivio,
                     [s](const QString &archivePath, const QString &diaryName) {
                         // The archive is opened before the editor appears, since the editor's
                         // FormShow checks the diary for a missing key.
                         s.diario->ShowDiary(archivePath, diaryName);
                         handOver(s.apriArchivio, s.diario);
                     });
    QObject::connect(s.apriArchivio, &TfrmApriArchivio::closed, s.apriArchivio,
                     [s] { handOver(s.apriArchivio, s.avvio); });

    // Editor: back to the hub (its defaults are written first).
    QObject::connect(s.diario, &TfrmDiario::closed, s.diario, [s] { handOver(s.diario, s.avvio); });
}

} // namespace

namespace Screens {

void createAll()
{
    ScreenSet &s = screens();
    s = ScreenSet{};
    s.password = new TfrmPassword;
    s.avvio = new TfrmAvvio;
    s.cambiaPassword = new TfrmCambiaPassword;
    s.creaArchivio = new TfrmCreaArchivio;
    s.apriArchivio = new TfrmApriArchivio;
    s.diario = new TfrmDiario;
    // Comes last because the lambdas copy the pointers as they are now: wired earlier, they would
    // hold null for a screen not yet made.
    WireFlow(s);
}

void destroyAll()
{
    ScreenSet &s = screens();
    delete s.diario;
    delete s.apriArchivio;
    delete s.creaArchivio;
    delete s.cambiaPassword;
    delete s.avvio;
    delete s.password;
    // Without this the accessors would hand out pointers to deleted screens; it also puts ended
    // back to false.
    s = ScreenSet{};
}

void showMainWindow()
{
    show(screens().password);
}

TfrmPassword *password()
{
    return screens().password;
}
TfrmAvvio *avvio()
{
    return screens().avvio;
}
TfrmCambiaPassword *cambiaPassword()
{
    return screens().cambiaPassword;
}
TfrmCreaArchivio *creaArchivio()
{
    return screens().creaArchivio;
}
TfrmApriArchivio *apriArchivio()
{
    return screens().apriArchivio;
}
TfrmDiario *diario()
{
    return screens().diario;
}

void show(QWidget *screen)
{
    // Equal limits leave no room to grow; a widget with Qt's default limits, 0 x 0 and a huge
    // maximum, is maximised.
    const bool fixedSize = screen->minimumSize() == screen->maximumSize();
    if (fixedSize)
        screen->show();
    else
        screen->showMaximized();
    screen->raise();
    screen->activateWindow();
}

void handOver(QWidget *from, QWidget *to)
{
    // In this order one window is visible throughout; by default Qt quits when the last visible
    // one closes.
    show(to);
    from->hide();
}

void endProgram()
{
    // Set before quit, so code that runs while the loop winds down already finds programEnded()
    // true.
    screens().ended = true;
    QCoreApplication::quit();
}

bool programEnded()
{
    return screens().ended;
}

} // namespace Screens
