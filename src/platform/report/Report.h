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

// Draws every sheet on a paged device (a printer, a PDF), each on a sheet of
// its own, after giving the device the report's sheet format. Sheets `from`
// to `to` (1-based, inclusive; 0 for the last) are drawn; false when the
// device cannot be painted on.
bool paintReport(QPagedPaintDevice &device, const PreparedReport &report, const SheetCallback &afterSheet = {},
                 int from = 1, int to = 0);

} // namespace report
