#include "platform/report/Report.h"

#include "platform/Clock.h"
#include "platform/FormatSettings.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <limits>

namespace report {

namespace {

constexpr double Epsilon = 0.001;
constexpr double Unbounded = std::numeric_limits<double>::max() / 4;

// Texts are measured as on a device of 96 dots per inch, so one pixel of the
// measurement is one template unit, with design metrics so that the result
// does not depend on hinting at that resolution.
QPaintDevice *measuringDevice()
{
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        image.setDotsPerMeterX(3780); // 96 dpi
        image.setDotsPerMeterY(3780);
        return image;
    }();
    return &device;
}

QFont toQFont(const ReportFont &style)
{
    QFont font(style.family);
    font.setPointSizeF(style.pointSize);
    font.setBold(style.bold);
    if (style.fixedPitch) {
        font.setFixedPitch(true);
        font.setStyleHint(QFont::TypeWriter);
    } else {
        font.setStyleHint(QFont::SansSerif);
    }
    return font;
}

QTextOption measuringOption(QTextOption::WrapMode wrap)
{
    QTextOption option;
    option.setWrapMode(wrap);
    option.setUseDesignMetrics(true);
    return option;
}

double textWidth(const QFont &font, const QString &text)
{
    if (text.isEmpty())
        return 0;
    QTextLayout layout(text, font, measuringDevice());
    layout.setTextOption(measuringOption(QTextOption::NoWrap));
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(Unbounded);
    layout.endLayout();
    return line.naturalTextWidth();
}

QString withoutTrailingBlanks(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    return text.left(end);
}

// The width a line takes when it is drawn on its own. A line cut out of a
// wrapped paragraph can measure more alone than it did inside the paragraph
// (control characters drawn as boxes, soft hyphens); the wider of the two
// measures of the line alone is the one trusted.
double drawnWidth(const QFont &font, const QString &line)
{
    if (line.isEmpty())
        return 0;
    return std::max(textWidth(font, line), QFontMetricsF(font, measuringDevice()).horizontalAdvance(line));
}

bool fits(const QFont &font, const QString &line, double width)
{
    return drawnWidth(font, withoutTrailingBlanks(line)) <= width + Epsilon;
}

// The longest start of `text` up to `length` characters that fits the width:
// broken where a line may break if possible, else between two characters;
// at least one character when not even that fits.
qsizetype fittingLength(const QString &text, qsizetype length, const QFont &font, double width)
{
    for (const QTextBoundaryFinder::BoundaryType type : {QTextBoundaryFinder::Line, QTextBoundaryFinder::Grapheme}) {
        QTextBoundaryFinder boundaries(type, text.left(length));
        boundaries.toEnd();
        for (qsizetype at = boundaries.toPreviousBoundary(); at > 0; at = boundaries.toPreviousBoundary()) {
            if (fits(font, text.left(at), width))
                return at;
        }
    }
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    const qsizetype one = graphemes.toNextBoundary();
    return one > 0 ? one : 1;
}

void wrapInto(QStringList &out, const QString &paragraph, const QFont &font, double width)
{
    if (paragraph.isEmpty()) {
        out += QString();
        return;
    }
    qsizetype start = 0;
    while (start < paragraph.size()) {
        // The lines Qt proposes are taken while they fit when measured alone;
        // the first that does not is shortened and the rest laid out afresh
        // from its end.
        const QString rest = paragraph.mid(start);
        QTextLayout layout(rest, font, measuringDevice());
        layout.setTextOption(measuringOption(QTextOption::WrapAtWordBoundaryOrAnywhere));
        layout.beginLayout();
        qsizetype done = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            const QString text = rest.mid(line.textStart(), line.textLength());
            if (fits(font, text, width)) {
                out += withoutTrailingBlanks(text);
                done = line.textStart() + line.textLength();
                continue;
            }
            const qsizetype length = fittingLength(text, text.size(), font, width);
            out += withoutTrailingBlanks(text.left(length));
            done = line.textStart() + length;
            break;
        }
        layout.endLayout();
        if (done <= 0)
            break; // nothing laid out: cannot happen with text left, but never loop
        start += done;
    }
}

QString evaluated(const QString &text)
{
    if (!text.contains(u'['))
        return text;
    QString result = text;
    result.replace(QStringLiteral("[DATE]"), FormatSettings::formatShortDate(Clock::today()));
    return result;
}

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

LaidMemo layOut(const ReportObject &memo)
{
    const QFont font = toQFont(memo.font);
    const QFontMetricsF metrics(font, measuringDevice());
    LaidMemo laid;
    laid.ascent = metrics.ascent();
    laid.fontHeight = metrics.height();
    const double pitch = memo.lineHeight > 0 ? memo.lineHeight : laid.fontHeight + memo.lineSpacing;

    const QRectF box = memo.rect;
    const double width = std::max(0.0, box.width() - 2 * memo.gapX);
    QStringList texts;
    for (const QString &line : memo.lines) {
        const QString text = memo.allowExpressions ? evaluated(line) : line;
        if (memo.wordWrap)
            wrapInto(texts, text, font, width);
        else
            texts += text;
    }

    const qsizetype n = texts.size();
    const double block = n ? (n - 1) * pitch + laid.fontHeight : 0;
    double top = box.top() + memo.gapY;
    if (memo.alignment & Qt::AlignVCenter)
        top = box.top() + (box.height() - block) / 2;
    else if (memo.alignment & Qt::AlignBottom)
        top = box.bottom() - memo.gapY - block;

    const bool measured = memo.alignment & (Qt::AlignRight | Qt::AlignHCenter);
    laid.lines.reserve(n);
    for (qsizetype i = 0; i < n; ++i, top += pitch) {
        // Only whole lines are shown in a box that cuts its text; the first
        // one always is, cut if it must be.
        if (memo.clip && i > 0 && top + laid.fontHeight > box.bottom() + Epsilon)
            break;
        double x = box.left() + memo.gapX;
        if (measured) {
            const double free = width - textWidth(font, texts.at(i));
            x += (memo.alignment & Qt::AlignRight) ? free : free / 2;
        }
        laid.lines.append({texts.at(i), x, top});
    }
    return laid;
}

// Places an object whose container starts at `offset` on the sheet; only the
// rows `from` to `to` of the container (its own frame) are on this sheet.
PreparedItem place(const ReportObject &object, const LaidMemo *laid, QPointF offset, double from = -Unbounded,
                   double to = Unbounded)
{
    PreparedItem item;
    item.name = object.name;
    item.rect = object.rect.translated(offset);
    item.fill = object.fill;
    item.frame = object.frame;
    item.frameWidth = object.frameWidth;

    const QRectF box = object.rect.normalized();
    const bool cut = box.top() < from - Epsilon || box.bottom() > to + Epsilon;
    const QRectF rows(-Unbounded / 2, from, Unbounded, to - from);
    switch (object.kind) {
    case ObjectKind::Rectangle:
        item.kind = ItemKind::Rectangle;
        break;
    case ObjectKind::Line:
        item.kind = ItemKind::Line;
        item.lineColor = object.lineColor;
        item.lineWidth = object.lineWidth;
        break;
    case ObjectKind::Memo: {
        item.kind = ItemKind::Text;
        item.font = object.font;
        item.textColor = object.textColor;
        // A line belongs to the part of the sheet that holds its top, or the
        // top of the box for a line that starts above it (centred text taller
        // than its box).
        const auto anchor = [&box](const LaidLine &line) { return std::max(line.top, box.top()); };
        const auto above = [&anchor](const LaidLine &line, double y) { return anchor(line) < y; };
        const auto first = std::lower_bound(laid->lines.begin(), laid->lines.end(), from - Epsilon, above);
        const auto last = std::lower_bound(first, laid->lines.end(), to - Epsilon, above);
        item.lines.reserve(last - first);
        for (auto it = first; it != last; ++it)
            item.lines.append({it->text, QPointF(it->x, it->top + laid->ascent) + offset});
        break;
    }
    }
    if (object.kind == ObjectKind::Memo && object.clip) {
        item.clipped = true;
        item.clip = (cut ? box.intersected(rows) : box).translated(offset);
    } else if (cut) {
        item.clipped = true;
        item.clip = rows.translated(offset);
    }
    return item;
}

// The objects of a container laid out once, placed on as many sheets as
// need them.
struct LaidObjects
{
    const QList<ReportObject> *objects;
    QList<LaidMemo> memos; // one for each object, empty for shapes and lines

    explicit LaidObjects(const QList<ReportObject> &list) : objects(&list)
    {
        memos.reserve(list.size());
        for (const ReportObject &object : list)
            memos.append(object.kind == ObjectKind::Memo ? layOut(object) : LaidMemo());
    }

    void placeInto(QList<PreparedItem> &items, QPointF offset, double from = -Unbounded, double to = Unbounded) const
    {
        for (qsizetype i = 0; i < objects->size(); ++i) {
            const ReportObject &object = objects->at(i);
            const QRectF box = object.rect.normalized();
            // Objects of no height belong to the part that holds their top.
            const bool shows = box.height() > 0 ? box.bottom() > from + Epsilon && box.top() < to - Epsilon
                                                : box.top() >= from - Epsilon && box.top() < to - Epsilon;
            if (shows)
                items.append(place(object, &memos.at(i), offset, from, to));
        }
    }

    // Moves a cut of the container up so that it passes between the lines
    // of its memos rather than through one.
    double cutBetweenLines(double cut) const
    {
        for (const LaidMemo &memo : memos) {
            auto after = std::upper_bound(memo.lines.begin(), memo.lines.end(), cut,
                                          [](double y, const LaidLine &line) { return y < line.top; });
            if (after == memo.lines.begin())
                continue;
            const LaidLine &line = *(after - 1);
            if (line.top < cut - Epsilon && line.top + memo.fontHeight > cut + Epsilon)
                cut = line.top;
        }
        return cut;
    }
};

class Paginator
{
public:
    Paginator(const ReportTemplate &report, const SheetCallback &afterSheet)
        : m_setup(report.page), m_loose(report.objects), m_afterSheet(afterSheet), m_area(report.page.printableUnits())
    {
        m_prepared.name = report.name;
        m_prepared.page = report.page;
        startSheet();
    }

    void flow(const Band &band)
    {
        const LaidObjects laid(band.objects);
        double done = 0;
        do {
            const double room = m_area.bottom() - m_y;
            const double rest = band.height - done;
            if (rest <= room + Epsilon) {
                putSlice(band, laid, done, band.height);
                return;
            }
            const bool fresh = m_current.bands.isEmpty();
            if (!band.allowSplit) {
                if (!fresh) {
                    nextSheet();
                    continue;
                }
                // Taller than a whole sheet: it shows what fits.
                putSlice(band, laid, done, band.height);
                return;
            }
            double cut = laid.cutBetweenLines(done + room);
            if (cut <= done + Epsilon) {
                if (!fresh) {
                    nextSheet();
                    continue;
                }
                cut = done + room; // a line taller than a sheet is cut where the sheet ends
            }
            putSlice(band, laid, done, cut);
            done = cut;
            nextSheet();
        } while (done < band.height - Epsilon);
    }

    PreparedReport finish()
    {
        m_prepared.pages.append(std::move(m_current));
        if (m_afterSheet)
            m_afterSheet(int(m_prepared.pages.size()));
        return std::move(m_prepared);
    }

private:
    void startSheet()
    {
        m_current = PreparedPage();
        m_current.size = m_setup.sizeUnits();
        m_loose.placeInto(m_current.items, QPointF(0, 0));
        m_y = m_area.top();
    }

    void nextSheet()
    {
        m_prepared.pages.append(std::move(m_current));
        if (m_afterSheet)
            m_afterSheet(int(m_prepared.pages.size()));
        startSheet();
    }

    void putSlice(const Band &band, const LaidObjects &laid, double from, double to)
    {
        const QPointF offset(m_area.left(), m_y - from);
        const double height = std::min(to - from, m_area.bottom() - m_y);
        m_current.bands.append({band.name, QRectF(m_area.left(), m_y, m_area.width(), height), from > 0});
        laid.placeInto(m_current.items, offset, from, from + height);
        m_y += height;
    }

    const PageSetup &m_setup;
    const LaidObjects m_loose;
    const SheetCallback &m_afterSheet;
    const QRectF m_area;
    PreparedReport m_prepared;
    PreparedPage m_current;
    double m_y = 0;
};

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

PreparedReport prepare(const ReportTemplate &report, const SheetCallback &afterSheet)
{
    QList<Band> bands = report.bands;
    std::stable_sort(bands.begin(), bands.end(), [](const Band &a, const Band &b) { return a.kind < b.kind; });
    Paginator paginator(report, afterSheet);
    for (const Band &band : bands)
        paginator.flow(band);
    return paginator.finish();
}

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
                painter.setFont(toQFont(item.font));
                painter.setPen(item.textColor);
                for (const PreparedLine &line : item.lines)
                    painter.drawText(point(line.origin), line.text);
            }
            break;
        }
        painter.restore();
    }
}

QList<int> SheetSequence(int sheetCount, int from, int to, int copies, bool collate, bool reverse)
{
    from = from <= 0 ? 1 : from;
    to = to <= 0 || to > sheetCount ? sheetCount : to;
    copies = std::max(copies, 1);
    QList<int> run;
    for (int number = from; number <= to; ++number)
        run.append(number);
    if (reverse)
        std::reverse(run.begin(), run.end());
    QList<int> sequence;
    sequence.reserve(run.size() * copies);
    if (collate) {
        for (int copy = 0; copy < copies; ++copy)
            sequence += run;
    } else {
        for (const int number : run)
            sequence.insert(sequence.size(), copies, number);
    }
    return sequence;
}

bool paintReport(QPagedPaintDevice &device, const PreparedReport &report, const SheetCallback &afterSheet)
{
    return paintSheets(device, report, SheetSequence(int(report.pages.size())), afterSheet);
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

QString PreparedItem::text() const
{
    QStringList texts;
    texts.reserve(lines.size());
    for (const PreparedLine &line : lines)
        texts += line.text;
    return texts.join(u'\n');
}

QList<const PreparedItem *> PreparedPage::itemsNamed(const QString &name) const
{
    QList<const PreparedItem *> found;
    for (const PreparedItem &item : items) {
        if (item.name == name)
            found.append(&item);
    }
    return found;
}

const PreparedItem *PreparedPage::item(const QString &name) const
{
    for (const PreparedItem &item : items) {
        if (item.name == name)
            return &item;
    }
    return nullptr;
}

} // namespace report
