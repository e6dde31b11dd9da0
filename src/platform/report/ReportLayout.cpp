// Laying memos out: measuring texts as the report measures them, wrapping
// paragraphs into lines that fit their box, and placing the lines in it.

#include "platform/report/ReportLayout.h"

#include "platform/Clock.h"
#include "platform/FormatSettings.h"

#include <QFontMetricsF>
#include <QImage>
#include <QRectF>
#include <QStringList>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>

namespace report::detail {

namespace {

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

QTextOption measuringOption(QTextOption::WrapMode wrap)
{
    QTextOption option;
    option.setWrapMode(wrap);
    option.setUseDesignMetrics(true);
    return option;
}

double textWidth(const QFont &font, const QString &text, QPaintDevice *device)
{
    if (text.isEmpty())
        return 0;
    QTextLayout layout(text, font, device);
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

} // namespace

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

// A line cut out of a wrapped paragraph can measure more alone than it did
// inside the paragraph (control characters drawn as boxes, soft hyphens);
// the wider of the two measures of the line alone is the one trusted.
double drawnWidth(const QFont &font, const QString &line, QPaintDevice *device)
{
    if (line.isEmpty())
        return 0;
    if (!device)
        device = measuringDevice();
    return std::max(textWidth(font, line, device), QFontMetricsF(font, device).horizontalAdvance(line));
}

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
            // Placed by the width the line takes when drawn, the one the
            // wrap keeps within the box: by a narrower measure (a layout
            // ends its first line at a line separator, which the painter
            // draws through) the line would end past the box.
            const double free = width - drawnWidth(font, texts.at(i));
            x += (memo.alignment & Qt::AlignRight) ? free : free / 2;
        }
        laid.lines.append({texts.at(i), x, top});
    }
    return laid;
}

} // namespace report::detail
