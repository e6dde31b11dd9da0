// Pagination: the objects of a container laid out once and placed on the
// sheets that show them, bands flowed down the sheets and split between
// lines where they may, `prepare`, the order of sheets a print puts out, and
// the look-ups of the prepared data.

#include "platform/report/Report.h"
#include "platform/report/ReportLayout.h"

#include <algorithm>

namespace report {

namespace {

using detail::Epsilon;
using detail::LaidLine;
using detail::LaidMemo;
using detail::Unbounded;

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
        item.roomLeft = box.left() + object.gapX + offset.x();
        item.roomRight = box.right() - object.gapX + offset.x();
        item.alignment = object.alignment & Qt::AlignHorizontal_Mask;
        item.wrapped = object.wordWrap;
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
            memos.append(object.kind == ObjectKind::Memo ? detail::layOut(object) : LaidMemo());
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

QList<int> sheetSequence(int sheetCount, int from, int to, int copies, bool collate, bool reverse)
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
