#pragma once

#include "platform/report/PreparedReport.h"
#include "platform/report/ReportTemplate.h"

#include <functional>

class QPagedPaintDevice;
class QPainter;

// Preparing and painting reports. A long report is prepared and painted one
// sheet at a time; `afterSheet` is called after each sheet with the number
// of sheets done so far, so that a window can keep itself responsive.
namespace report {

using SheetCallback = std::function<void(int sheetsDone)>;

// Lays the filled template out on sheets. Memos whose template allows it
// get "[DATE]" replaced by today's date in the program's short format;
// every other text is taken as it stands.
PreparedReport prepare(const ReportTemplate &report, const SheetCallback &afterSheet = {});

// Draws one prepared sheet with a painter whose device is that sheet,
// whatever its resolution.
void paintPage(QPainter &painter, const PreparedPage &page);

// Which sheets a print puts out, in order, as numbers from 1: sheets `from`
// to `to` (0 for the first and the last sheet), last first when `reverse`,
// `copies` times, either the whole run again for each copy (`collate`) or
// each sheet repeated. A range beyond the report is kept to its sheets.
QList<int> sheetSequence(int sheetCount, int from = 0, int to = 0, int copies = 1, bool collate = true,
                         bool reverse = false);

// Draws every sheet on a paged device (a printer, a PDF), each on a sheet of
// its own, after giving the device the report's sheet format. False when
// the device cannot be painted on.
bool paintReport(QPagedPaintDevice &device, const PreparedReport &report, const SheetCallback &afterSheet = {});

// The same for the sheets listed, in that order; with none listed nothing
// is drawn and the device is left alone.
bool paintSheets(QPagedPaintDevice &device, const PreparedReport &report, const QList<int> &sheets,
                 const SheetCallback &afterSheet = {});

} // namespace report
