// Painting: one routine draws a prepared sheet on any device at its own
// resolution; the printer, the preview and a PDF all go through it, one
// sheet after another in the order asked for.

#include "platform/report/Report.h"
#include "platform/report/ReportLayout.h"

#include <QPagedPaintDevice>
#include <QPainter>

namespace report {

namespace {

void paintFrame(QPainter &painter, const QRectF &rect, const QColor &fill, const QColor &frame, double frameWidth,
                double scale)
{
    if (!fill.isValid() && !frame.isValid())
        return;
    painter.setBrush(fill.isValid() ? QBrush(fill) : QBrush(Qt::NoBrush));
    if (frame.isValid())
        painter.setPen(QPen(frame, frameWidth * scale, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    else
        painter.setPen(Qt::NoPen);
    painter.drawRect(rect);
}

} // namespace

void paintPage(QPainter &painter, const PreparedPage &page)
{
    const double kx = painter.device()->logicalDpiX() / UnitsPerInch;
    const double ky = painter.device()->logicalDpiY() / UnitsPerInch;
    const auto point = [kx, ky](QPointF p) { return QPointF(p.x() * kx, p.y() * ky); };
    const auto rect = [&point](const QRectF &r) { return QRectF(point(r.topLeft()), point(r.bottomRight())); };

    for (const PreparedItem &item : page.items) {
        painter.save();
        if (item.clipped)
            painter.setClipRect(rect(item.clip), Qt::IntersectClip);
        switch (item.kind) {
        case ItemKind::Rectangle:
            paintFrame(painter, rect(item.rect), item.fill, item.frame, item.frameWidth, kx);
            break;
        case ItemKind::Line:
            painter.setPen(QPen(item.lineColor, item.lineWidth * kx, Qt::SolidLine, Qt::FlatCap));
            painter.drawLine(point(item.rect.topLeft()), point(item.rect.bottomRight()));
            break;
        case ItemKind::Text:
            paintFrame(painter, rect(item.rect), item.fill, item.frame, item.frameWidth, kx);
            if (!item.lines.isEmpty()) {
                painter.setFont(detail::toQFont(item.font));
                painter.setPen(item.textColor);
                for (const PreparedLine &line : item.lines)
                    painter.drawText(point(line.origin), line.text);
            }
            break;
        }
        painter.restore();
    }
}

bool paintReport(QPagedPaintDevice &device, const PreparedReport &report, const SheetCallback &afterSheet)
{
    return paintSheets(device, report, sheetSequence(int(report.pages.size())), afterSheet);
}

bool paintSheets(QPagedPaintDevice &device, const PreparedReport &report, const QList<int> &sheets,
                 const SheetCallback &afterSheet)
{
    QList<int> sequence;
    for (const int number : sheets) {
        if (number >= 1 && number <= report.pages.size())
            sequence.append(number);
    }
    if (sequence.isEmpty())
        return true;
    device.setPageLayout(report.page.deviceLayout());
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    // A device that keeps margins of its own (a printer that cannot print to
    // the edge) puts its origin inside them; the sheet's corner is wanted.
    const QRect paintRect = device.pageLayout().paintRectPixels(device.logicalDpiX());
    painter.translate(-paintRect.topLeft());
    int done = 0;
    for (const int number : sequence) {
        if (done > 0 && !device.newPage()) {
            painter.end();
            return false;
        }
        paintPage(painter, report.pages.at(number - 1));
        ++done;
        if (afterSheet)
            afterSheet(done);
    }
    return painter.end();
}

} // namespace report
