#pragma once

// Font measures at 96 dots per inch, where one pixel is one template unit,
// taken independently of the report layer's own measuring.

#include "platform/report/ReportTemplate.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>

namespace fixtures {

inline QFontMetricsF metricsAt96Dpi(const report::ReportFont &style)
{
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        image.setDotsPerMeterX(3780);
        image.setDotsPerMeterY(3780);
        return image;
    }();
    QFont font(style.family);
    font.setPointSizeF(style.pointSize);
    font.setBold(style.bold);
    return QFontMetricsF(font, &device);
}

} // namespace fixtures
