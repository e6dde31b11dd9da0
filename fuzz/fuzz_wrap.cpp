// The word wrap of a report memo, on any text, in the fonts of the report
// templates and any box width. Every paragraph of the text (CR LF, CR and LF
// break paragraphs) comes out as lines that, put back together in order
// with only blanks between them, give the paragraph whole; lines go down the
// box in order; and no line, measured as the painter draws it, is wider than
// the box less its inner margins, nor starts left of them.

#include "FuzzSupport.h"
#include "Reference.h"

#include "platform/report/Report.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <cstdint>

namespace {

// How wide a text is drawn, on a device of 96 dots per inch where one pixel
// is one template unit: the wider of a layout's measure, which ends at a
// line separator, and the painter's, which draws through it.
double drawnWidth(const report::ReportFont &style, const QString &text)
{
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        image.setDotsPerMeterX(3780);
        image.setDotsPerMeterY(3780);
        return image;
    }();
    if (text.isEmpty())
        return 0;
    // The font as the report asks for it, its kind included: the kind picks
    // the fallback fonts of the characters the family lacks, and with a
    // desktop's many fonts another kind draws them wider or narrower.
    QFont font(style.family);
    font.setPointSizeF(style.pointSize);
    font.setBold(style.bold);
    font.setFixedPitch(style.fixedPitch);
    font.setStyleHint(style.fixedPitch ? QFont::TypeWriter : QFont::SansSerif);
    QTextLayout layout(text, font, &device);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setUseDesignMetrics(true);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1e9);
    layout.endLayout();
    return std::max(line.naturalTextWidth(), QFontMetricsF(font, &device).horizontalAdvance(text));
}

// An empty text has no paragraph; any other has one more than it has breaks.
QStringList paragraphsOf(const QString &text)
{
    if (text.isEmpty())
        return {};
    QStringList paragraphs{QString()};
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            paragraphs += QString();
        } else {
            paragraphs.last() += c;
        }
    }
    return paragraphs;
}

// A text as its character codes, for the report of a broken property.
QByteArray codes(const QString &text)
{
    QByteArray out;
    for (const QChar c : text)
        out += QByteArray::number(c.unicode(), 16) + ' ';
    return out;
}

void fail(const char *what, const QString &line, double width, double room)
{
    std::fprintf(stderr, "%s: [%s] is %.3f wide in a room of %.3f\n", what, codes(line).constData(), width, room);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    // The fonts the page and summary templates write in.
    static const report::ReportFont Fonts[] = {
        {QStringLiteral("Arial"), 7},
        {QStringLiteral("Arial"), 8},
        {QStringLiteral("Arial"), 8, true},
        {QStringLiteral("Arial"), 9, true},
        {QStringLiteral("Courier New"), 8, false, true},
        {QStringLiteral("Verdana"), 10, true},
    };
    const report::ReportFont &font = Fonts[input.ConsumeIntegralInRange<size_t>(0, std::size(Fonts) - 1)];
    const double width = input.ConsumeIntegralInRange<int>(60, 1100) + input.ConsumeIntegral<uint8_t>() / 256.0;
    const Qt::Alignment alignments[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    const Qt::Alignment alignment = alignments[input.ConsumeIntegralInRange<int>(0, 2)];
    // Texts reach a report from the editor's fields and the lists, which
    // never hold a lone surrogate: one is drawn as the replacement mark.
    QString text = ref::typedText(input, 600);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (text.at(i).isSurrogate())
            text[i] = QChar::ReplacementCharacter;
    }

    report::ReportObject memo =
        report::Memo(QStringLiteral("txtTesto"), QRectF(40, 30, width, 1e6), font, Qt::black, text);
    memo.wordWrap = true;
    memo.clip = false;
    memo.alignment = alignment | Qt::AlignTop;
    report::ReportTemplate sheet;
    sheet.name = QStringLiteral("prova");
    sheet.objects.append(memo);
    const report::PreparedReport prepared = report::prepare(sheet);
    FUZZ_CHECK(prepared.pages.size() == 1);
    const report::PreparedItem *item = prepared.pages.front().item(QStringLiteral("txtTesto"));
    FUZZ_CHECK(item != nullptr);
    const QList<report::PreparedLine> &lines = item->lines;

    // All the text, in order: the lines hold every character of the text
    // but its blanks and breaks, in the same order, and no break; each
    // paragraph has a line at least (a line separator inside one starts
    // another line).
    auto printed = [](const QString &text) {
        QString kept;
        for (const QChar c : text) {
            if (!c.isSpace())
                kept += c;
        }
        return kept;
    };
    const QStringList paragraphs = paragraphsOf(text);
    QString expected;
    for (const QString &paragraph : paragraphs)
        expected += printed(paragraph);
    QString got;
    for (const report::PreparedLine &line : lines) {
        FUZZ_CHECK(!line.text.contains(u'\r') && !line.text.contains(u'\n'));
        got += printed(line.text);
    }
    if (got != expected)
        std::fprintf(stderr, "printed %s\ninstead of %s\n", codes(got).constData(), codes(expected).constData());
    FUZZ_CHECK(got == expected);
    FUZZ_CHECK(lines.size() >= paragraphs.size());

    // In order down the box, and inside it.
    const double left = 40 + memo.gapX;
    const double room = width - 2 * memo.gapX;
    constexpr double Tolerance = 0.01;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const report::PreparedLine &line = lines.at(i);
        if (i > 0)
            FUZZ_CHECK(line.origin.y() > lines.at(i - 1).origin.y());
        const double drawn = drawnWidth(font, line.text);
        // A line of one character as a reader sees it (one grapheme cluster,
        // such as a run of Hangul jamo that joins into one syllable) has
        // nowhere to break.
        QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, line.text);
        if (clusters.toNextBoundary() == line.text.size())
            continue;
        if (drawn > room + Tolerance)
            fail("wider than the box", line.text, drawn, room);
        FUZZ_CHECK(drawn <= room + Tolerance);
        if (line.origin.x() < left - Tolerance || line.origin.x() + drawn > left + room + Tolerance)
            fail("outside the box", line.text, drawn, room);
        FUZZ_CHECK(line.origin.x() >= left - Tolerance);
        FUZZ_CHECK(line.origin.x() + drawn <= left + room + Tolerance);
    }
    return 0;
}
