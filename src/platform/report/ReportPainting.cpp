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

// Draws a line of a memo where its alignment puts it by the width it takes
// on this very device, not by the layout's measure of it (see
// PreparedItem): a line that fills its room ends at the box's edge on a
// printer, a PDF and the screen alike.
void paintLine(QPainter &painter, const PreparedItem &item, const PreparedLine &line, double kx, double ky)
{
    const QPointF origin(line.origin.x() * kx, line.origin.y() * ky);
    const bool aligned = item.alignment & (Qt::AlignRight | Qt::AlignHCenter);
    if (!aligned && !item.wrapped) {
        painter.drawText(origin, line.text); // nothing to measure: it starts where it is
        return;
    }
    const double left = item.roomLeft * kx;
    const double room = (item.roomRight - item.roomLeft) * kx;
    const double width = detail::drawnWidth(painter.font(), line.text, painter.device());
    // A wrapped line was made to fit its room; a line of a memo that does
    // not wrap may be longer than its box, and is cut there, not narrowed.
    const bool narrowed = item.wrapped && width > room && room > 0;
    const double shown = narrowed ? room : width;
    double x = aligned ? left : origin.x();
    if (item.alignment & Qt::AlignRight)
        x += room - shown;
    else if (item.alignment & Qt::AlignHCenter)
        x += (room - shown) / 2;
    if (!narrowed) {
        painter.drawText(QPointF(x, origin.y()), line.text);
        return;
    }
    painter.save();
    painter.translate(x, origin.y());
    painter.scale(room / width, 1);
    painter.drawText(QPointF(0, 0), line.text);
    painter.restore();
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
                    paintLine(painter, item, line, kx, ky);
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
