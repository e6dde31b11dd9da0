#pragma once

// Inside the report layer only: how a memo's text is laid out into lines,
// shared by the pagination, which places those lines on sheets, and the
// painting, which draws them in the same font.

#include "platform/report/ReportTemplate.h"

#include <QFont>
#include <QList>
#include <QPaintDevice>
#include <QString>

#include <limits>

namespace report::detail {

// Positions closer than this are the same position.
inline constexpr double Epsilon = 0.001;
// Wider or taller than any sheet, yet far from overflowing when added to.
inline constexpr double Unbounded = std::numeric_limits<double>::max() / 4;

QFont toQFont(const ReportFont &style);

// The width a line takes when it is drawn on its own on `device`, in the
// device's pixels; on none, as the layout measures it, in template units.
double drawnWidth(const QFont &font, const QString &line, QPaintDevice *device = nullptr);

// A memo laid out in the frame of its container (the sheet or its band).
struct LaidLine
{
    QString text;
    double x;
    double top;
};

struct LaidMemo
{
    QList<LaidLine> lines; // top to bottom
    double ascent = 0;
    double fontHeight = 0;
};

// Breaks the memo's text into lines (wrapped when it wraps, "[DATE]" filled
// in when it allows expressions) and places them in its box as its
// alignment and clipping say.
LaidMemo layOut(const ReportObject &memo);

} // namespace report::detail
