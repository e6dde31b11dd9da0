#pragma once

class QWidget;
class TfrmPassword;
class TfrmAvvio;
class TfrmCambiaPassword;
class TfrmCreaArchivio;
class TfrmApriArchivio;
class TfrmDiario;

// The six long-lived screens, created once at start-up and kept until the
// program ends, and the hand-over between them: the next screen is shown
// first, then the current one is hidden.
namespace Screens {

// Creates the screens, hidden, in the order login, hub, change of password,
// create diary, open diary, page editor.
void CreateAll();
void DestroyAll();

// Shows the first screen, the main window, and nothing else.
void ShowMainWindow();

TfrmPassword *Password();
TfrmAvvio *Avvio();
TfrmCambiaPassword *CambiaPassword();
TfrmCreaArchivio *CreaArchivio();
TfrmApriArchivio *ApriArchivio();
TfrmDiario *Diario();

// Makes a screen visible and brings it to the front: full screens open
// maximised, fixed-size ones keep their size.
void Show(QWidget *screen);
void HandOver(QWidget *from, QWidget *to);

// Stops the event loop; nothing is asked or saved.
void EndProgram();
bool ProgramEnded();

} // namespace Screens
