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

} // namespace

namespace Screens {

void CreateAll()
{
    ScreenSet &s = screens();
    s = ScreenSet{};
    s.password = new TfrmPassword;
    s.avvio = new TfrmAvvio;
    s.cambiaPassword = new TfrmCambiaPassword;
    s.creaArchivio = new TfrmCreaArchivio;
    s.apriArchivio = new TfrmApriArchivio;
    s.diario = new TfrmDiario;
}

void DestroyAll()
{
    ScreenSet &s = screens();
    delete s.diario;
    delete s.apriArchivio;
    delete s.creaArchivio;
    delete s.cambiaPassword;
    delete s.avvio;
    delete s.password;
    s = ScreenSet{};
}

void ShowMainWindow()
{
    Show(screens().password);
}

TfrmPassword *Password()
{
    return screens().password;
}
TfrmAvvio *Avvio()
{
    return screens().avvio;
}
TfrmCambiaPassword *CambiaPassword()
{
    return screens().cambiaPassword;
}
TfrmCreaArchivio *CreaArchivio()
{
    return screens().creaArchivio;
}
TfrmApriArchivio *ApriArchivio()
{
    return screens().apriArchivio;
}
TfrmDiario *Diario()
{
    return screens().diario;
}

void Show(QWidget *screen)
{
    const bool fixedSize = screen->minimumSize() == screen->maximumSize();
    if (fixedSize)
        screen->show();
    else
        screen->showMaximized();
    screen->raise();
    screen->activateWindow();
}

void HandOver(QWidget *from, QWidget *to)
{
    Show(to);
    from->hide();
}

void EndProgram()
{
    screens().ended = true;
    QCoreApplication::quit();
}

bool ProgramEnded()
{
    return screens().ended;
}

} // namespace Screens
