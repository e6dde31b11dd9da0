#pragma once

#include "platform/report/ReportTemplate.h"

#include <QString>
#include <QStringList>

// The printed summary of a list of pages: a title, the summary lines in a
// fixed-pitch font on as many landscape A4 sheets as they need, and a
// closing line with the date of printing. The title is the caller's: each
// list that prints a summary names its own.

// The height each summary line takes, in template units.
inline constexpr double RiepilogoLineHeight = 12.822;

report::ReportTemplate frxReport();

// Puts the title and the lines (each one line, as it stands) into the
// template and sizes the lines' memo and its band to the lines.
void FillRiepilogo(report::ReportTemplate &rep, const QString &title, const QStringList &lines);
