/*
 * Builds report templates in memory and answers questions about them. Free functions fill in
 * memos, rectangles and lines, the page setup turns a paper size into template units, and lookups
 * by name return pointers or references into the template's own lists. Those stay good only until
 * the list holding the object or band is changed. Memo text is cut into lines on the way in and
 * joined with LF on the way out.
 */
#include "platform/report/ReportTemplate.h"

#include <stdexcept>

#include <QRegularExpression>

namespace report {

namespace {

QStringList splitLines(const QString &text)
{
    // CR LF comes first in the pattern so that it counts as one break: "a\r\nb" gives two lines,
    // not three with an empty one between.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    return text.split(lineBreak);
}

// One body serves const and non-const templates. Loose objects are searched before those of the
// bands, so the first match wins when a name occurs twice.
template <typename Template, typename Object> Object *find(Template &report, const QString &name)
{
    for (auto &object : report.objects) {
        if (object.name == name)
            return &object;
    }
    for (auto &band : report.bands) {
        for (auto &object : band.objects) {
            if (object.name == name)
                return &object;
        }
    }
    return nullptr;
}

template <typename Template, typename B> B *findBandIn(Template &report, const QString &name)
{
    for (auto &band : report.bands) {
        if (band.name == name)
            return &band;
    }
    return nullptr;
}

} // namespace

void ReportObject::setText(const QString &text)
{
    // Splitting an empty text would give one empty line, so it is caught here and leaves the memo
    // with no lines at all.
    lines = text.isEmpty() ? QStringList() : splitLines(text);
}

QString ReportObject::text() const
{
    return lines.join(u'\n');
}

void ReportObject::addLine(const QString &line)
{
    // An empty line takes the other branch and is added as a blank line, unlike an empty text in
    // setText.
    if (line.contains(u'\r') || line.contains(u'\n'))
        lines += splitLines(line);
    else
        lines += line;
}

ReportObject Memo(const QString &name, const QRectF &rect, const ReportFont &font, const QColor &textColor,
                  const QString &text)
{
    ReportObject memo;
    memo.kind = ObjectKind::Memo;
    memo.name = name;
    memo.rect = rect;
    memo.font = font;
    memo.textColor = textColor;
    memo.setText(text);
    return memo;
}

ReportObject Rectangle(const QString &name, const QRectF &rect, const QColor &fill, const QColor &frame)
{
    ReportObject shape;
    shape.kind = ObjectKind::Rectangle;
    shape.name = name;
    shape.rect = rect;
    shape.fill = fill;
    shape.frame = frame;
    return shape;
}

ReportObject Line(const QString &name, const QPointF &from, const QPointF &to, const QColor &color)
{
    ReportObject line;
    line.kind = ObjectKind::Line;
    line.name = name;
    // The corners are kept as given: from (10, 50) to (200, 50) has width 190 and height 0, and an
    // end point left of or above the start gives a negative size.
    line.rect = QRectF(from, to);
    line.lineColor = color;
    return line;
}

QSizeF PageSetup::sizeUnits() const
{
    const QSizeF mm = QPageSize::size(paper, QPageSize::Millimeter);
    const QSizeF units = mm * UnitsPerMm;
    // A4 is 210 x 297 mm, about 794 x 1123 units upright and 1123 x 794 in landscape.
    return orientation == QPageLayout::Landscape ? units.transposed() : units;
}

QRectF PageSetup::printableUnits() const
{
    const QMarginsF m = marginsMm * UnitsPerMm;
    // The margins come off the sheet already turned, so the left margin is the left of the page as
    // read. The result keeps sheet coordinates: its corner lies at the margins, not at 0, 0.
    return QRectF(QPointF(0, 0), sizeUnits()).marginsRemoved(m);
}

QPageLayout PageSetup::deviceLayout() const
{
    QPageLayout layout(QPageSize(paper), orientation, QMarginsF(0, 0, 0, 0));
    // The whole sheet is the paint area even on a printer whose own margins
    // are wider, so that the origin is the sheet's corner.
    layout.setMode(QPageLayout::FullPageMode);
    return layout;
}

ReportObject *ReportTemplate::findObject(const QString &name)
{
    return find<ReportTemplate, ReportObject>(*this, name);
}

const ReportObject *ReportTemplate::findObject(const QString &name) const
{
    return find<const ReportTemplate, const ReportObject>(*this, name);
}

ReportObject *ReportTemplate::findMemo(const QString &name)
{
    ReportObject *object = findObject(name);
    // The kind is checked on the first match only: a rectangle found first under the same name
    // hides a memo.
    return object && object->kind == ObjectKind::Memo ? object : nullptr;
}

Band *ReportTemplate::findBand(const QString &name)
{
    return findBandIn<ReportTemplate, Band>(*this, name);
}

const Band *ReportTemplate::findBand(const QString &name) const
{
    return findBandIn<const ReportTemplate, const Band>(*this, name);
}

ReportObject &ReportTemplate::memo(const QString &name)
{
    ReportObject *object = findMemo(name);
    // The parameter shadows the template's own name, hence this->name in the message.
    if (!object)
        throw std::logic_error("the report " + this->name.toStdString() + " has no memo " + name.toStdString());
    return *object;
}

Band &ReportTemplate::band(const QString &name)
{
    Band *found = findBand(name);
    if (!found)
        throw std::logic_error("the report " + this->name.toStdString() + " has no band " + name.toStdString());
    return *found;
}

} // namespace report
