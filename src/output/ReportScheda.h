#pragma once

#include "platform/report/ReportTemplate.h"
#include "storage/Page.h"

#include <QString>

// The printed diary page: one A4 sheet in portrait with the diary's name
// and the page number above a framed page, the reserved text on a beige
// field in the middle.

// The template as designed, its memos holding their design texts.
report::ReportTemplate repScheda();

// Fills the template with the page as the editor shows it: the diary name,
// the page number text (empty for a page not yet saved) and the page's
// texts, each trimmed. The date is printed as typed; nothing in square
// brackets is evaluated.
void FillScheda(report::ReportTemplate &rep, const QString &diaryName, const QString &pageNumber, const Page &page);
