#pragma once

class QWidget;
class TfrmPassword;
class TfrmAvvio;
class TfrmCambiaPassword;
class TfrmCreaArchivio;
class TfrmApriArchivio;
class TfrmDiario;

// The six long-lived screens, created once at start-up and kept until the
// program ends, and the whole flow between them (Screens.cpp reads as the
// map of the program: navigation and nothing else). They are this
// registry's only entries: every other window (help, information, credits,
// search, lists, export, preview, print) is a dialog that the window
// needing it creates on its own stack and opens modally through
// ModalDialog; a help icon, for one, calls ShowHelp(topic, this).
//
// Screens never name each other: each announces what happened with a
// signal, and the flow here shows the next screen first, then hides the
// current one.
namespace Screens {

// Creates the screens, hidden, in the order login, hub, change of password,
// create diary, open diary, page editor, and wires the flow between them.
void createAll();
void destroyAll();

// Shows the first screen, the main window, and nothing else.
void showMainWindow();

TfrmPassword *password();
TfrmAvvio *avvio();
TfrmCambiaPassword *cambiaPassword();
TfrmCreaArchivio *creaArchivio();
TfrmApriArchivio *apriArchivio();
TfrmDiario *diario();

// Makes a screen visible and brings it to the front: full screens open
// maximised, fixed-size ones keep their size.
void show(QWidget *screen);
void handOver(QWidget *from, QWidget *to);

// Stops the event loop; nothing is asked or saved.
void endProgram();
bool programEnded();

} // namespace Screens
