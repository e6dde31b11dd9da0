#pragma once

#include "platform/report/Report.h"

#include <functional>

class QPrinter;
class QPrintPreviewDialog;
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

// Sets a preview window up for a report: its pages are the report's
// sheets, the zoom is 100 %, and the commands that would change the sheets
// (orientation, page set-up) are gone.
void setUpPreview(QPrintPreviewDialog &dialog, const report::PreparedReport &report);

// Paints the report on a printer as its settings ask: the range of sheets,
// last sheet first, and the copies a printer does not make by itself. False
// when the printer cannot be painted on.
bool paintOn(QPrinter &printer, const report::PreparedReport &report, const report::SheetCallback &afterSheet = {});

// A callback for long preparations and paintings: every so often it lets
// the waiting events other than user input through, so that the windows
// keep painting themselves.
report::SheetCallback keepWindowsPainted();

// Tests: a stand-in for the print dialog receives the printer as the dialog
// would and returns whether the user confirmed. An empty one brings the
// dialog back.
using PrintDialogStandIn = std::function<bool(QPrinter &printer)>;
void setPrintDialogStandInForTesting(PrintDialogStandIn standIn);

} // namespace Printing
