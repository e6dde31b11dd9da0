#include "platform/Printing.h"

#include "platform/ErrorReport.h"
#include "platform/IoError.h"
#include "platform/ModalDialog.h"
#include "platform/SafeFile.h"
#include "platform/WaitCursor.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QElapsedTimer>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QToolBar>

#include <memory>

namespace {

Printing::PrintDialogStandIn &standIn()
{
    static Printing::PrintDialogStandIn function;
    return function;
}

// The sheet format is the report's, whatever the printer was set to last.
void setUpPrinter(QPrinter &printer, const report::PreparedReport &report)
{
    printer.setDocName(report.name);
    printer.setFullPage(true);
    printer.setPageLayout(report.page.deviceLayout());
}

bool askForPrinter(QPrinter &printer, int sheetCount, QWidget *parent)
{
    if (standIn())
        return standIn()(printer);
    QPrintDialog dialog(&printer, parent);
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange |
                      QAbstractPrintDialog::PrintCollateCopies | QAbstractPrintDialog::PrintShowPageSize);
    dialog.setMinMax(1, sheetCount);
    return ModalDialog::open(dialog) == QDialog::Accepted;
}

const QString PrintFailed = QStringLiteral("Impossibile stampare: la stampante o il file scelto non è disponibile.");

// Paints the report on a printer as its settings ask: the range of sheets,
// last sheet first, and the copies a printer does not make by itself. False
// when the printer cannot be painted on.
bool paintOn(QPrinter &printer, const report::PreparedReport &report, const report::SheetCallback &afterSheet = {})
{
    const bool range = printer.printRange() == QPrinter::PageRange;
    const QList<int> sheets =
        report::sheetSequence(int(report.pages.size()), range ? printer.fromPage() : 0, range ? printer.toPage() : 0,
                              printer.supportsMultipleCopies() ? 1 : printer.copyCount(), printer.collateCopies(),
                              printer.pageOrder() == QPrinter::LastPageFirst);
    printer.setFullPage(true);
    const QString file = printer.outputFileName();
    if (printer.outputFormat() != QPrinter::PdfFormat || file.isEmpty())
        return report::paintSheets(printer, report, sheets, afterSheet);
    // Qt's PDF writer does not pass on a failed write (a full disk), and
    // writing straight into the file would destroy an earlier one before a
    // failure could show. The document is written beside it, every step
    // checked, and takes its name only when whole. A PDF is a copy of pages
    // kept in the diary, so in a folder that takes no file beside it, it may
    // be written again where it lies.
    try {
        SafeFile::replaceFile(
            file,
            [&](QIODevice &device) {
                QPdfWriter pdf(&device);
                pdf.setResolution(printer.resolution());
                pdf.setTitle(printer.docName());
                pdf.setCreator(printer.creator());
                if (!report::paintSheets(pdf, report, sheets, afterSheet))
                    throw IoError(PrintFailed);
            },
            SafeFile::InPlace::Allowed);
    } catch (const IoError &) {
        return false;
    }
    return true;
}

// Sets a preview window up for a report: its pages are the report's
// sheets, the zoom is 100 %, and the commands that would change the sheets
// (orientation, page set-up) are gone.
void setUpPreview(QPrintPreviewDialog &dialog, const report::PreparedReport &report)
{
    setUpPrinter(*dialog.printer(), report);
    // The preview paints its pages, and prints from its own print command,
    // through this one connection.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [report](QPrinter *printer) {
        if (!paintOn(*printer, report))
            ReportError(IoError(PrintFailed));
    });
    dialog.setWindowFlag(Qt::WindowMaximizeButtonHint, true); // the preview may fill the screen

    // The preview widget is found by its type and the fitting commands by
    // Qt's private object names, which no release promises to keep. Should
    // one be missing, the preview still works, at the zoom Qt chooses.
    if (auto *view = dialog.findChild<QPrintPreviewWidget *>()) {
        view->setZoomMode(QPrintPreviewWidget::CustomZoom);
        view->setZoomFactor(1.0);
    }
    // Neither fitting command is in force at a zoom of its own.
    for (QAction *fit : {dialog.findChild<QAction *>(QStringLiteral("fitWidthAction")),
                         dialog.findChild<QAction *>(QStringLiteral("fitPageAction"))}) {
        if (!fit)
            continue;
        QActionGroup *group = fit->actionGroup();
        if (group)
            group->setExclusive(false);
        fit->setChecked(false);
        if (group)
            group->setExclusive(true);
    }

    // The sheets are the report's: their orientation and paper are not the
    // preview's to change.
    const QStringList changesSheets = {QCoreApplication::translate("QPrintPreviewDialog", "Portrait"),
                                       QCoreApplication::translate("QPrintPreviewDialog", "Landscape"),
                                       QCoreApplication::translate("QPrintPreviewDialog", "Page setup")};
    for (QToolBar *toolBar : dialog.findChildren<QToolBar *>()) {
        for (QAction *action : toolBar->actions()) {
            if (changesSheets.contains(action->text()))
                action->setVisible(false);
        }
    }
}

} // namespace

namespace Printing {

bool print(const report::PreparedReport &report, QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    setUpPrinter(printer, report);
    if (!askForPrinter(printer, int(report.pages.size()), parent))
        return false;
    // The dialog may have chosen another printer; the sheets stay the report's.
    setUpPrinter(printer, report);
    const WaitCursor wait;
    if (!paintOn(printer, report, keepWindowsPainted())) {
        ReportError(IoError(PrintFailed));
        return false;
    }
    return true;
}

void preview(const report::PreparedReport &report, QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    setUpPrinter(printer, report);
    QPrintPreviewDialog dialog(&printer, parent);
    setUpPreview(dialog, report);
    ModalDialog::open(dialog);
}

report::SheetCallback keepWindowsPainted()
{
    auto sinceEvents = std::make_shared<QElapsedTimer>();
    sinceEvents->start();
    return [sinceEvents](int) {
        if (sinceEvents->elapsed() < 50)
            return;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        sinceEvents->restart();
    };
}

void setStandIn(PrintDialogStandIn function)
{
    standIn() = std::move(function);
}

} // namespace Printing
