#pragma once

#include "platform/report/Report.h"

#include <functional>

class QPrinter;
class QWidget;

// The printing seam: the printer, its dialog and the preview window. Every
// print and preview of the program goes through here, so that tests stand
// in for the print dialog and receive the preview window as a live dialog
// (through ModalDialog's hook), and never meet a real printer.
namespace Printing {

// Shows the print dialog for the system's default printer (printer, copies,
// sheets) and puts the report out on what the user chose, a printer or a
// file. False when the dialog is cancelled: nothing is printed. A printer
// or file that cannot be printed on reaches the general error report.
bool print(const report::PreparedReport &report, QWidget *parent);

// Shows the report in the modal preview window, at 100 %, from which it can
// also be printed; returns when the window closes.
void preview(const report::PreparedReport &report, QWidget *parent);

// A callback for long preparations and paintings: every so often it lets
// the waiting events other than user input through, so that the windows
// keep painting themselves.
report::SheetCallback keepWindowsPainted();

// Tests: a stand-in for the print dialog receives the printer as the dialog
// would and returns whether the user confirmed. An empty one brings the
// dialog back.
using PrintDialogStandIn = std::function<bool(QPrinter &printer)>;
void setStandIn(PrintDialogStandIn standIn);

} // namespace Printing
