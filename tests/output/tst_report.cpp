// The report layer on small templates of its own: texts laid out into lines,
// clipping, expressions, the flow of bands over sheets and the painting of
// prepared sheets into a PDF.

#include "output/PdfText.h"
#include "output/ReportMetrics.h"

#include "platform/report/Report.h"
#include "support/StandIns.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QImage>
#include <QPaintEngine>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>

using namespace report;
using namespace Qt::StringLiterals;

namespace {

// Shared by many of the tests below. Measurements taken from this same font through the fixtures'
// metrics are what the laid-out positions and widths are checked against, so changing it here
// shifts both sides of those checks together.
const ReportFont Sans8{QStringLiteral("Arial"), 8};

// The object goes straight onto the template, with no band around it, so its rectangle is in sheet
// coordinates: a memo at QRectF(20, 30, 100, 15) is expected back with exactly that clip.
ReportTemplate sheetWith(const ReportObject &object)
{
    ReportTemplate rep;
    rep.name = QStringLiteral("Prova");
    rep.objects = {object};
    return rep;
}

// The width of a text laid out alone on one line at 96 dpi.
double aloneWidth(const ReportFont &style, const QString &text)
{
    QImage device(1, 1, QImage::Format_RGB32);
    // 3780 dots per metre is 3780 × 0.0254, about 96 dots per inch. The tests compare the result
    // directly with box widths in template units, so another resolution here would make those
    // comparisons meaningless.
    device.setDotsPerMeterX(3780);
    device.setDotsPerMeterY(3780);
    QFont font(style.family);
    font.setPointSizeF(style.pointSize);
    font.setBold(style.bold);
    QTextLayout layout(text, font, &device);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    // Design metrics keep glyph advances fractional instead of rounding them to whole pixels.
    // Rounded advances would add up to an error far above the 0.01 that the wrap test allows.
    option.setUseDesignMetrics(true);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // The line is given far more room than it can use, so nothing limits it. The result is read
    // from the natural width, the extent of the text itself, and not from this 1e9.
    line.setLineWidth(1e9);
    layout.endLayout();
    return line.naturalTextWidth();
}

// Returns a reference into the given report. Callers that pass a temporary copy the item or read
// it within the same expression; binding the result of onlyItem(prepare(...)) to a reference would
// leave it dangling. The report needs at least one sheet with one item, since at() asserts its
// index in debug builds.
const PreparedItem &onlyItem(const PreparedReport &prepared)
{
    return prepared.pages.at(0).items.at(0);
}

// A report title, lines of 20 units in a band that may split, and a footer
// that may not.
ReportTemplate flowing(int lineCount)
{
    ReportTemplate rep;
    rep.name = QStringLiteral("Flusso");
    rep.page.marginsMm = QMarginsF(10, 10, 10, 10);

    // The memo is exactly 20 units high for each line, and the line height of 20 with no vertical
    // gap set below makes line n end at 20 × n. With 10 lines the memo is 200 units high and its
    // band 210. A gap would push the last line out of that sum.
    ReportObject lines = Memo(QStringLiteral("righe"), QRectF(0, 0, 600, 20.0 * lineCount), Sans8, Qt::black, {});
    lines.lineHeight = 20;
    lines.gapY = 0;
    for (int i = 1; i <= lineCount; ++i)
        lines.addLine(QStringLiteral("riga %1").arg(i));

    // Out of order on purpose: bands print by their kind.
    rep.bands = {
        Band{BandKind::Footer,
             QStringLiteral("piede"),
             60,
             false,
             {Memo(QStringLiteral("fine"), QRectF(0, 10, 600, 20), Sans8, Qt::black, QStringLiteral("FINE"))}},
        Band{BandKind::MasterData, QStringLiteral("dati"), 20.0 * lineCount + 10, true, {lines}},
        Band{BandKind::ReportTitle,
             QStringLiteral("titolo"),
             50,
             false,
             {Memo(QStringLiteral("intestazione"), QRectF(0, 0, 600, 20), Sans8, Qt::black, QStringLiteral("TITOLO"))}},
    };
    return rep;
}

// A paged device that stands in for a printer: it draws nothing and refuses
// one step of a job, as a printer that runs out of paper or loses its queue
// does.
enum class Refused { Nothing, Start, NewSheet, End };

// QPainter asks its engine to begin and end a job, and a false from either makes the painter's own
// begin or end fail. That is how a refused start or end reaches the report code, while the empty
// drawing methods accept whatever is painted in between.
class RefusingEngine final : public QPaintEngine
{
public:
    explicit RefusingEngine(Refused refused) : QPaintEngine(AllFeatures), m_refused(refused) {}
    bool begin(QPaintDevice *) override { return m_refused != Refused::Start; }
    bool end() override { return m_refused != Refused::End; }
    void updateState(const QPaintEngineState &) override {}
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawPath(const QPainterPath &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawTextItem(const QPointF &, const QTextItem &) override {}
    Type type() const override { return User; }

private:
    Refused m_refused;
};

// The PDF writer lends its sheet format and resolution; the job's steps are
// the stand-in's.
class RefusingPrinter final : public QPdfWriter
{
public:
    explicit RefusingPrinter(Refused refused) : QPdfWriter(&m_out), m_engine(refused), m_refused(refused) {}
    // A refused sheet is answered here and not in the engine, because the step to a new sheet is
    // asked of the paged device. The base class is not called, so no PDF page is added on success
    // either.
    bool newPage() override { return m_refused != Refused::NewSheet; }

protected:
    QPaintEngine *paintEngine() const override { return &m_engine; }

private:
    QBuffer m_out;
    // Mutable because paintEngine() is const yet has to hand out a pointer through which the
    // painter changes the engine.
    mutable RefusingEngine m_engine;
    Refused m_refused;
};

// A device of a given resolution that draws nothing and keeps, for each run
// of text the painter hands its engine, where it starts and ends across, in
// template units: what the painter really draws, fallback fonts included
// (each font of a line is a run of its own), whatever the report layer
// measured.
class TextSpanEngine final : public QPaintEngine
{
public:
    TextSpanEngine() : QPaintEngine(AllFeatures) {}
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &state) override
    {
        // The painter sends only the parts of its state that changed, so the transform is kept in
        // m_transform for the text runs that follow. Reading it from a state without the
        // DirtyTransform flag would pick up a value not meant to be used.
        if (state.state() & DirtyTransform)
            m_transform = state.transform();
    }
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawPath(const QPainterPath &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawTextItem(const QPointF &at, const QTextItem &run) override
    {
        // Both ends of the run are mapped to device pixels and then divided by the scale, which
        // brings every resolution back to template units. A run 50 units wide covers 50 × scale
        // pixels and is stored as 50 again, so one pair of box edges serves for each dpi.
        const double from = m_transform.map(at).x();
        const double to = m_transform.map(at + QPointF(run.width(), 0)).x();
        // The smaller end goes first, so from <= to holds even if a transform mirrors the run.
        spans.append({std::min(from, to) / scale, std::max(from, to) / scale, run.text()});
    }
    Type type() const override { return User; }

    struct Span
    {
        double from;
        double to;
        QString text;
    };
    QList<Span> spans;
    // Set by the device that owns the engine, before any painting. Left at 1, spans would be
    // recorded in raw device pixels.
    double scale = 1; // device pixels in a template unit

private:
    QTransform m_transform;
};

class TextSpanDevice final : public QPaintDevice
{
public:
    // The scale is the device's dots per inch over the template units per inch. The cast to double
    // matters: an integer division would drop the fraction for resolutions that are not a multiple
    // of the unit.
    explicit TextSpanDevice(int dpi) : m_dpi(dpi) { m_engine.scale = dpi / double(UnitsPerInch); }
    QPaintEngine *paintEngine() const override { return &m_engine; }
    const QList<TextSpanEngine::Span> &spans() const { return m_engine.spans; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        // Pixels, millimetres and dpi have to describe one and the same sheet. Twelve inches at 96
        // dpi are 1152 pixels, and 12 × 25.4 mm is 304.8, given below as 305. Changing one of them
        // alone would give the painter contradictory sizes.
        const int side = m_dpi * 12; // a sheet of a foot, at least A4
        switch (metric) {
        case PdmWidth:
        case PdmHeight:
            return side;
        case PdmWidthMM:
        case PdmHeightMM:
            return 305;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return m_dpi;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // This value is the ratio multiplied by a fixed factor, as Qt expects for the scaled
            // metric, and it has to agree with the plain ratio of 1 above.
            return int(devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    int m_dpi;
    mutable TextSpanEngine m_engine;
};

} // namespace

// Qt Test runs each private slot as a test and takes its rows from the slot of the same name
// ending in _data, so renaming one of a pair means renaming both. Each row runs the test body
// afresh, and the columns are fetched by the names and types that the _data slot declared.
class TestReport : public QObject
{
    Q_OBJECT

private slots:
    void textBreaks();
    void expressions_data();
    void expressions();
    void wordWrap();
    void wrappedLinesStayInTheBox_data();
    void wrappedLinesStayInTheBox();
    void longLineNotWrappedIsCutAtTheBox();
    void onlyWholeLinesShow();
    void alignment_data();
    void alignment();
    void alignedLinesEndInTheBox_data();
    void alignedLinesEndInTheBox();
    void bandsFlowOverSheets_data();
    void bandsFlowOverSheets();
    void bandsThatExactlyFillTheSheet_data();
    void bandsThatExactlyFillTheSheet();
    void paintsEverySheetIntoPdf();
    void refusedStepFailsThePrint_data();
    void refusedStepFailsThePrint();
    void sheetSequence_data();
    void sheetSequence();

private:
    // The date the reports print as today.
    const standins::ClockStandIn m_today{QDate(2024, 3, 5)};
};

void TestReport::textBreaks()
{
    ReportObject memo = Memo(QStringLiteral("m"), QRectF(0, 0, 100, 100), Sans8, Qt::black, {});
    // CR LF, CR alone and LF alone each count as one break. The two pairs at the end give two
    // empty lines, one between them and one after the last, hence six lines in all.
    memo.setText(QStringLiteral("uno\r\ndue\rtre\nquattro\r\n\r\n"));
    QCOMPARE(memo.lines, QStringList({u"uno"_s, u"due"_s, u"tre"_s, u"quattro"_s, u""_s, u""_s}));
    memo.setText(QString());
    // Setting a null text clears the memo to no lines at all, while adding a null line below does
    // add an empty one. A line holding a break is split when added, so the three calls leave four
    // lines.
    QCOMPARE(memo.lines, QStringList());
    memo.addLine(QStringLiteral("a"));
    memo.addLine(QString());
    memo.addLine(QStringLiteral("b\r\nc"));
    QCOMPARE(memo.lines, QStringList({u"a"_s, u""_s, u"b"_s, u"c"_s}));
}

void TestReport::expressions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<QString>("printed");
    QTest::newRow("date, allowed") << "Stampa eseguita in data [DATE]" << true << "Stampa eseguita in data 05/03/2024";
    QTest::newRow("date, not allowed") << "Stampa eseguita in data [DATE]" << false << "Stampa eseguita in data [DATE]";
    // Only the known expression is replaced. Other text in brackets is ordinary wording and has to
    // print unchanged even where expressions are allowed.
    QTest::newRow("other brackets stay") << "[Nota] del [DATE] [x+1]" << true << "[Nota] del 05/03/2024 [x+1]";
    QTest::newRow("brackets, not allowed") << "[Nota] [x+1]" << false << "[Nota] [x+1]";
}

void TestReport::expressions()
{
    QFETCH(QString, text);
    QFETCH(bool, allowed);
    QFETCH(QString, printed);
    ReportObject memo = Memo(QStringLiteral("m"), QRectF(0, 0, 700, 30), Sans8, Qt::black, text);
    QVERIFY(!memo.allowExpressions); // off unless a template asks
    memo.allowExpressions = allowed;
    const PreparedReport prepared = prepare(sheetWith(memo));
    QCOMPARE(onlyItem(prepared).text(), printed);
}

void TestReport::wordWrap()
{
    const QString words = QStringLiteral("Il lago era calmo e la barca scivolava piano tra le canne mentre il sole "
                                         "scendeva dietro i monti della valle");
    // Sixty letters with no place to break are wider than the 150 unit box, so the wrap has to
    // split inside the word. The empty line before them in the memo marks where the ordinary words
    // end.
    const QString unbroken(60, u'x');
    ReportObject memo = Memo(QStringLiteral("m"), QRectF(10, 10, 150, 400), Sans8, Qt::black,
                             words + QStringLiteral("\r\n\r\n") + unbroken);
    memo.wordWrap = true;
    const PreparedItem item = onlyItem(prepare(sheetWith(memo)));

    const QFontMetricsF metrics = fixtures::metricsAt96Dpi(Sans8);
    // The gap is taken off on both sides, so this is the width left for text and not the width of
    // the box.
    const double room = 150 - 2 * memo.gapX;
    QStringList wrappedWords, wrappedUnbroken;
    bool pastBreak = false;
    for (const PreparedLine &line : item.lines) {
        QVERIFY2(metrics.horizontalAdvance(line.text) <= room + 1, qPrintable(line.text));
        if (line.text.isEmpty())
            pastBreak = true;
        else
            (pastBreak ? wrappedUnbroken : wrappedWords) << line.text;
    }
    QVERIFY(wrappedWords.size() > 2);
    // Joining with single blanks gives back the original only if each wrapped line has lost
    // exactly the blank it was broken at. The unbroken word below is joined with nothing, since no
    // character may be lost or added where it was split.
    QCOMPARE(wrappedWords.join(u' '), words);
    QVERIFY(wrappedUnbroken.size() > 1); // a word wider than the box is broken anywhere
    QCOMPARE(wrappedUnbroken.join(QString()), unbroken);
    // Lines follow each other down the box at one pitch.
    for (qsizetype i = 1; i < item.lines.size(); ++i)
        QCOMPARE(item.lines.at(i).origin.y() - item.lines.at(i - 1).origin.y(), metrics.height() + memo.lineSpacing);
}

void TestReport::wrappedLinesStayInTheBox_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("width");
    const QString shy(QChar(0x00AD));
    QTest::newRow("soft hyphens") << (u"Precipitevolissimevolmente"_s + shy + u"trasportabilissimo"_s + shy +
                                      u"incontrovertibilmente"_s + shy + u"sovrap"_s + shy + u"posizione"_s)
                                  << 150.0;
    QString hyphenated;
    // The blank comes after words 1, 4, 7 and so on, where i is a multiple of 3; the other words
    // are glued by a soft hyphen. The text therefore has runs of up to three words whose only
    // break places are soft hyphens.
    for (int i = 0; i < 40; ++i)
        hyphenated += u"pa"_s + shy + u"ro"_s + shy + u"la"_s + (i % 3 ? shy : u" "_s);
    QTest::newRow("a soft hyphen at every syllable") << hyphenated << 97.0;
    QTest::newRow("control characters") << u"uno\u0001due\u0002tre\u0003\u0004\u0005\u0006\u0007\u0008quattro"
                                           u"\u000B\u000Ccinque\u000Esei\u001Fsette\u007Fotto\u0085nove"
                                           u"\u009Fdieci\u0001\u0001\u0001\u0001\u0001\u0001undici"_s
                                        << 60.0;
    QTest::newRow("tabs") << u"a\tb\tc\td\te\tf\tg\th\ti\tj\tk\tl\tm\tn\to\tp"_s << 120.0;
    QTest::newRow("control characters between words")
        << u"la\u0001 barca\u0002 scivolava\u0003 piano\u0004 tra\u0005 le\u0006 canne\u0007 mentre"_s << 80.0;
    // Texts found by a fuzzer of the wrap: Qt's own line breaking left one
    // line of each wider than its box once the line is drawn on its own.
    QTest::newRow("found 1")
        << u"\u00AD\u009Fzdqlnnoqai\u0002u\u00ADxwmtuovtfyf\u00AD\u0085tsu\u0008 ouublcn\u0008myri  "
           u"\u0085qavl\u007Fzzjnq\u0008ktzadauk\u001Fzjszj\u0002xrwoz"_s
        << 135.0 + 2 * 2;
    // The widths of these rows are written as room plus 2 * 2, a gap of 2 on each side. With such
    // a gap the 76.0 here is the width left for the text.
    QTest::newRow("found 2") << u"s\u00ADcgjkdxvgebwua\u0009\u0001vdgdgef\u007Fjtxq\u009Fmh"_s << 76.0 + 2 * 2;
    QTest::newRow("found 3") << u"hnwluw\u0085sg\u009Fmsffgna\u000Bkwvulfj\u007Fpn\u009F\u0009em\u0002jzk\u0008\u0008sp"
                                u"\u0002te\u009Fri\u0002\u00ADojftoiem\u0085oa"_s
                             << 30.0 + 2 * 2;
    QTest::newRow("found 4") << u"tklqcd\u009Fuzafa mpa\u009Fkqb\u00ADhlht\u000Cddqvze\u0085ivqci"_s << 64.0 + 2 * 2;
    QTest::newRow("found 5") << u"powperdnjgra\u00ADgey\u0008\u007Fvpx\u00AD\u00ADbr\u0008yrlxltaeb\u0001zmzztyhgefdsy"
                                u"\u007F\u0085\u0085w\u200Bxft\u0009soottzsqhizqi"_s
                             << 53.0 + 2 * 2;
    QTest::newRow("found 6")
        << u"req\u200Bxvixg\u000Bhfgcknauu\u00AD\u009Fvwhzive\u0002\u000Cnkx\u001Fwjv\u000Cuuwwa\u0001"
           u"\u0009ebnazeu\u200Bz\u0009stixic"_s
        << 51.0 + 2 * 2;
    QTest::newRow("mixed") << (u"Caff\u00E8"_s + shy + u"latte\u0001\u00ADcon\tzucchero"_s + shy +
                               u"\u200Be\u200Bbiscotti"_s + shy + u"\u0002integrali"_s)
                           << 55.0;
}

// No wrapped line is wider than the room of its box, as painted with the
// memo's font: soft hyphens and control characters included.
void TestReport::wrappedLinesStayInTheBox()
{
    QFETCH(QString, text);
    QFETCH(double, width);
    for (const ReportFont &font : {Sans8, ReportFont{QStringLiteral("Courier New"), 8, false, true},
                                   ReportFont{QStringLiteral("Arial"), 9, true}}) {
        // The box is 2000 units high so that no line is left out for lack of height. A line
        // dropped at the bottom would fail the comparison of the kept text and look like a fault
        // of the wrap.
        ReportObject memo = Memo(QStringLiteral("m"), QRectF(10, 10, width, 2000), font, Qt::black, text);
        memo.wordWrap = true;
        const PreparedItem item = onlyItem(prepare(sheetWith(memo)));
        const double room = width - 2 * memo.gapX;
        const QFontMetricsF metrics = fixtures::metricsAt96Dpi(font);
        QString kept;
        for (const PreparedLine &line : item.lines) {
            // A line can measure differently by font metrics and by a layout of its own, above all
            // with tabs and control characters in it. The wider of the two has to fit, so a line
            // cannot pass by the kinder measure.
            const double drawn = std::max(metrics.horizontalAdvance(line.text), aloneWidth(font, line.text));
            QVERIFY2(drawn <= room + 0.01,
                     qPrintable(QStringLiteral("%1 > %2: %3").arg(drawn).arg(room).arg(line.text)));
            kept += line.text;
        }
        // Nothing but the blanks at the breaks is lost.
        const auto withoutBlanks = [](QString t) {
            // Blanks are removed from both texts, as the wrap may drop them at a break. Soft
            // hyphens, zero width spaces and characters such as U+0001 do not count as blanks for
            // isSpace(), so they have to come through the wrap.
            t.removeIf([](QChar c) { return c.isSpace(); });
            return t;
        };
        QCOMPARE(withoutBlanks(kept), withoutBlanks(text));
    }
}

void TestReport::longLineNotWrappedIsCutAtTheBox()
{
    const QString line = QStringLiteral("Data: 05/03/2014  Autore: ") + QString(300, u'a');
    ReportObject memo = Memo(QStringLiteral("m"), QRectF(20, 30, 100, 15), Sans8, Qt::black, line);
    const PreparedItem item = onlyItem(prepare(sheetWith(memo)));
    // The prepared text is still the whole line. It is the clip rectangle, equal to the memo's
    // box, that cuts it when painted, and with clip switched off the item carries no cut at all.
    QCOMPARE(item.text(), line);
    QVERIFY(item.clipped);
    QCOMPARE(item.clip, QRectF(20, 30, 100, 15));

    memo.clip = false;
    QVERIFY(!onlyItem(prepare(sheetWith(memo))).clipped);
}

void TestReport::onlyWholeLinesShow()
{
    const QFontMetricsF metrics = fixtures::metricsAt96Dpi(Sans8);
    const double pitch = metrics.height() + 2;
    // Room for three lines and a bit: the fourth would be cut, so it goes.
    const QRectF box(0, 100, 200, 2 + 3 * pitch + 5);
    ReportObject memo =
        Memo(QStringLiteral("m"), box, Sans8, Qt::black, QStringLiteral("uno\ndue\ntre\nquattro\ncinque"));
    PreparedItem item = onlyItem(prepare(sheetWith(memo)));
    QCOMPARE(item.text(), QStringLiteral("uno\ndue\ntre"));
    for (const PreparedLine &line : item.lines)
        QVERIFY(line.origin.y() + metrics.descent() <= box.bottom());

    // A box lower than one line still shows its first line, cut.
    memo.rect = QRectF(0, 100, 200, metrics.height() / 2);
    // Half a line is less than any whole line needs, yet dropping the text altogether would print
    // an empty box. The first line is kept and the clip does the cutting.
    item = onlyItem(prepare(sheetWith(memo)));
    QCOMPARE(item.text(), QStringLiteral("uno"));
    QCOMPARE(item.clip, memo.rect);
}

void TestReport::alignment_data()
{
    QTest::addColumn<int>("alignment");
    QTest::newRow("left, top") << int(Qt::AlignLeft | Qt::AlignTop);
    QTest::newRow("right, centred vertically") << int(Qt::AlignRight | Qt::AlignVCenter);
    QTest::newRow("centred") << int(Qt::AlignCenter);
    QTest::newRow("left, bottom") << int(Qt::AlignLeft | Qt::AlignBottom);
}

void TestReport::alignment()
{
    QFETCH(int, alignment);
    const QRectF box(100, 200, 300, 40);
    const QString text = QStringLiteral("p. 12");
    ReportObject memo = Memo(QStringLiteral("m"), box, Sans8, Qt::black, text);
    memo.alignment = Qt::Alignment(alignment);
    const PreparedItem item = onlyItem(prepare(sheetWith(memo)));
    QCOMPARE(item.lines.size(), 1);

    const QFontMetricsF metrics = fixtures::metricsAt96Dpi(Sans8);
    const QPointF origin = item.lines.at(0).origin;
    // The four distances run from the edges of the text to the edges of the box. An origin lies on
    // the baseline, so the ascent is taken off to reach the top of the line and the descent added
    // to reach its bottom.
    const double left = origin.x() - box.left();
    const double right = box.right() - (origin.x() + metrics.horizontalAdvance(text));
    const double above = origin.y() - metrics.ascent() - box.top();
    const double below = box.bottom() - (origin.y() + metrics.descent());
    // Right and centred positions depend on the measured width of the text, and the measure used
    // in placing it may differ slightly from the one used here. A left aligned line depends on the
    // gap alone and is compared without this slack.
    const double tolerance = 0.5;
    if (alignment & Qt::AlignRight)
        QVERIFY2(qAbs(right - memo.gapX) < tolerance, qPrintable(QString::number(right)));
    else if (alignment & Qt::AlignHCenter)
        QVERIFY2(qAbs(left - right) < tolerance, qPrintable(QStringLiteral("%1 %2").arg(left).arg(right)));
    else
        QCOMPARE(left, memo.gapX);
    if (alignment & Qt::AlignTop)
        QCOMPARE(above, memo.gapY);
    else if (alignment & Qt::AlignBottom)
        QVERIFY(qAbs(below - memo.gapY) < 0.01);
    else
        QVERIFY(qAbs(above - below) < 0.01);
}

void TestReport::alignedLinesEndInTheBox_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<ReportFont>("font");
    QTest::addColumn<double>("width");
    QTest::addColumn<bool>("wrap");
    const QString shy(QChar(0x00AD));
    QTest::newRow("words") << u"Il lago era calmo e la barca scivolava piano tra le canne"_s << Sans8 << 97.0 << true;
    QTest::newRow("soft hyphens") << (u"Precipitevolissimevolmente"_s + shy + u"trasportabilissimo"_s + shy +
                                      u"incontrovertibilmente"_s)
                                  << ReportFont{u"Arial"_s, 9, true} << 150.0 << true;
    // A layout ends its first line at a line separator; the painter draws
    // the whole line through it.
    QTest::newRow("line separator") << u"uno\u2028due\u2028tre"_s << Sans8 << 200.0 << false;
    QTest::newRow("line separator, bold")
        << u"Caro\u2028diario, oggi pioggia"_s << ReportFont{u"Arial"_s, 9, true} << 160.0 << false;
    // Texts found by a fuzzer of the wrap: a line placed by one measure of
    // its width and drawn wider ended past the box.
    QTest::newRow("found 7")
        << QString(u"\U0001D11E Cit\uFF74\uFFFF\uFFFF\uFFFF\uFFFF\uFFFF\uFFFF\uFFFF\uFFFF\uFFFF\uFFFF"
                   u"\uFFFF\uFFFF\uFFFF\uFFFF\uFFFF\uFFFF\uE000\u2000\u5100\u0001\u117A\u2220\u2000\u3428"
                   u"\u1ED8\u20DD\u4391\u6900\u74B3\u7400\uE000\u2000\u5100\u2001\u1100\u2022\u6400\u07FF"
                   u"\u2028\u7A37\uFF00\uFFFF\uFFFF\uFFFF\uFFFF\uFFFF\uFFFF\uFFFF\uFFFF\uFFFF\uFFFF\uFFFF"
                   u"\uFFFF\uFFFF\uFFFF\uFFFF\uFFFF\uFFFF\uFFFF\uFFFF\uFFFF\uFFFF"_s)
        << ReportFont{u"Arial"_s, 9, true} << 160.0 << true;
    // The text contains U+0000. The _s literal takes its length from the array, so the text runs
    // on past those characters instead of ending at the first.
    QTest::newRow("found 8")
        << QString(u"\uFFFD\u441E\uB546\u969E\u918A\uBA96\u46B9Fi\u5369\u6F68\u532D\u2222\u2222\u2222"
                   u"\u2222\u2222\u2222\u2222\u2222\u2222\u2222\u2222\u2222\u2222\u2222\u2222\u2222\u2222"
                   u"\u2222\u2222\u2222\u2222\u2222\u2222\u2222\u2222\u2222\u2222\u2222\u2222\u2222\u2222"
                   u"\u2222\u2222\u2222\u2222\u2222\u2222\u2222\u2222\u2222\u2222\u2222\u2222\u2222\u2222"
                   u"\u2222\u2222\u2282\u2222\u2222\u2222\u2222\u2222\u2222\u2222\u2222\u2222\u4222\u7400"
                   u"\u0A69\u0A0D\u7878\u7878\u7478\u7572\u7465\u7079 \u2211 \u0000\u0000\u7A00\u2028 "
                   u"\u0764\uFF8B\u009A\u008D\u6500\u652D\u4F72\u784F\u7878\u7C78\u7274\u6575\u7974p"
                   u"\u0000\u5C00"_s)
        << ReportFont{u"Arial"_s, 7} << 119.0 << true;
}

// Every line of a wrapped memo, drawn on a screen, a printer or a PDF,
// starts and ends within the room of its box, whatever the alignment and
// whichever fonts stand in for the characters its own font lacks: a font's
// size is rounded to whole pixels of each device, so the same line is a few
// per cent wider on one than on another.
void TestReport::alignedLinesEndInTheBox()
{
    QFETCH(QString, text);
    QFETCH(ReportFont, font);
    QFETCH(double, width);
    QFETCH(bool, wrap);
    for (const Qt::Alignment alignment : {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight}) {
        ReportObject memo = Memo(u"m"_s, QRectF(40, 30, width, 4000), font, Qt::black, text);
        memo.wordWrap = wrap;
        // With clipping off, the lines have to stay within the box by their placement alone.
        memo.clip = false;
        memo.alignment = alignment | Qt::AlignTop;
        const PreparedReport prepared = prepare(sheetWith(memo));
        QVERIFY(!onlyItem(prepared).lines.isEmpty());
        // The box starts at 40, so with the width of 97 in the first row its edges are 40 and 137,
        // each moved inwards by the gap. The spans are in template units too and can be held
        // against these limits directly.
        const double left = 40 + memo.gapX;
        const double right = 40 + width - memo.gapX;
        // The report is prepared once and the same sheet is painted at each resolution, so a line
        // placed well for one device has to hold on the others.
        for (const int dpi : {96, 120, 192, 300, 600, 1200}) {
            // A new device for each resolution starts with an empty list of spans; a shared one
            // would mix runs recorded at different scales.
            TextSpanDevice device(dpi);
            {
                // The inner block ends the painter before the spans are read, and in any case
                // before the device it paints on is destroyed.
                QPainter painter(&device);
                paintPage(painter, prepared.pages.at(0));
            }
            // Without this check a sheet that drew no text would pass, as the loop below would
            // have nothing to test.
            QVERIFY(!device.spans().isEmpty());
            for (const TextSpanEngine::Span &span : device.spans()) {
                const QString where = u"%1 dpi, alignment %2: [%3] from %4 to %5 in %6..%7"_s.arg(dpi)
                                          .arg(int(alignment))
                                          .arg(span.text)
                                          .arg(span.from)
                                          .arg(span.to)
                                          .arg(left)
                                          .arg(right);
                QVERIFY2(span.from >= left - 0.01, qPrintable(where));
                QVERIFY2(span.to <= right + 0.01, qPrintable(where));
            }
        }
    }
}

void TestReport::bandsFlowOverSheets_data()
{
    QTest::addColumn<int>("lineCount");
    QTest::addColumn<int>("sheets");
    // The heights are 50 for the title, 20 × n + 10 for the data and 60 for the footer. Ten lines
    // need 320 units and 48 need 1080. The 48 line row works only while the printable height lies
    // between 1020, where title and data end, and 1080; other margins or heights call for another
    // count.
    QTest::newRow("all on one sheet") << 10 << 1;
    QTest::newRow("no line: the band keeps its own height") << 0 << 1;
    // The lines end so low on the first sheet that the footer moves on.
    QTest::newRow("footer alone on the next sheet") << 48 << 2;
    QTest::newRow("lines over three sheets") << 120 << 3;
}

void TestReport::bandsFlowOverSheets()
{
    QFETCH(int, lineCount);
    QFETCH(int, sheets);
    const ReportTemplate rep = flowing(lineCount);
    const PreparedReport prepared = prepare(rep);
    QCOMPARE(prepared.pages.size(), sheets);

    const QRectF area = rep.page.printableUnits();
    QStringList printed;
    for (qsizetype s = 0; s < prepared.pages.size(); ++s) {
        const PreparedPage &page = prepared.pages.at(s);
        // On a report of one sheet first and last are both true, so that sheet has to carry the
        // title and the footer together.
        const bool first = s == 0;
        const bool last = s == prepared.pages.size() - 1;
        QCOMPARE(page.size, QSizeF(210, 297) * UnitsPerMm);
        QCOMPARE(bool(page.item(QStringLiteral("intestazione"))), first);
        QCOMPARE(bool(page.item(QStringLiteral("fine"))), last);

        // The bands of a sheet follow each other from the top margin down,
        // inside the margins.
        double y = area.top();
        for (const PlacedBand &band : page.bands) {
            // Each band has to start where the one before ended, so a gap or an overlap between
            // bands fails here. Only the data band may split, and it counts as continued on the
            // sheets after the one it began on.
            QCOMPARE(band.rect.top(), y);
            QCOMPARE(band.rect.left(), area.left());
            QVERIFY(band.rect.bottom() <= area.bottom() + 0.001);
            QCOMPARE(band.continued, !first && band.name == QStringLiteral("dati"));
            y = band.rect.bottom();
        }
        if (first)
            QCOMPARE(page.bands.at(0).name, QStringLiteral("titolo"));
        if (last)
            QCOMPARE(page.bands.last().name, QStringLiteral("piede"));

        // A sheet need not hold any of the data lines: with 48 of them the second sheet has the
        // footer alone, and the lookup gives null.
        const PreparedItem *lines = page.item(QStringLiteral("righe"));
        if (!lines)
            continue;
        const double descent = fixtures::metricsAt96Dpi(Sans8).descent();
        for (const PreparedLine &line : lines->lines) {
            QVERIFY(lines->clip.contains(line.origin));
            // The baseline plus the descent is the lowest point of a line. Keeping it above the
            // bottom margin shows that a band is split between lines and not through one.
            QVERIFY2(line.origin.y() + descent <= area.bottom(), qPrintable(line.text));
            printed << line.text;
        }
    }
    QStringList expected;
    for (int i = 1; i <= lineCount; ++i)
        expected << QStringLiteral("riga %1").arg(i);
    // One comparison over all sheets catches a line lost at a split, printed on both sheets or out
    // of order.
    QCOMPARE(printed, expected);
}

void TestReport::bandsThatExactlyFillTheSheet_data()
{
    ReportTemplate sheet;
    sheet.page.marginsMm = QMarginsF(10, 10, 10, 10);
    // Taken from a template with the same margins as the one the test builds. The two have to stay
    // equal, or the rows no longer fill the sheet exactly.
    const double area = sheet.page.printableUnits().height();
    QTest::addColumn<double>("title");
    QTest::addColumn<double>("data");
    QTest::addColumn<bool>("split");
    QTest::addColumn<double>("footer");
    QTest::addColumn<QList<QStringList>>("sheets"); // the bands of each sheet
    QTest::addColumn<bool>("lastFull");
    const QStringList all{u"titolo"_s, u"dati"_s, u"piede"_s};
    // 50 + (area - 110) + 60 is exactly the area, so the three bands end at the bottom margin with
    // nothing left over.
    QTest::newRow("three bands fill one sheet")
        << 50.0 << area - 110 << false << 60.0 << QList<QStringList>{all} << true;
    QTest::newRow("three bands fill one sheet, data may split")
        << 50.0 << area - 110 << true << 60.0 << QList<QStringList>{all} << true;
    QTest::newRow("data fills the first sheet, the footer moves on")
        << 50.0 << area - 50 << true << 60.0 << QList<QStringList>{{u"titolo"_s, u"dati"_s}, {u"piede"_s}} << false;
    // The first sheet takes area - 50 of the data under the title. What remains is 2 * area - 110
    // - (area - 50) = area - 60, and the footer's 60 fills the second sheet.
    QTest::newRow("data over two sheets, footer fills the second")
        << 50.0 << 2 * area - 110 << true << 60.0
        << QList<QStringList>{{u"titolo"_s, u"dati"_s}, {u"dati"_s, u"piede"_s}} << true;
    // A height of 0 stands for no band: the test adds neither title nor footer, and the data band
    // has the sheet to itself.
    QTest::newRow("one band is the whole sheet")
        << 0.0 << area << false << 0.0 << QList<QStringList>{{u"dati"_s}} << true;
}

// Bands whose heights add up to the sheet's printable height exactly end on
// that sheet: nothing moves on and no blank sheet follows.
void TestReport::bandsThatExactlyFillTheSheet()
{
    QFETCH(double, title);
    QFETCH(double, data);
    QFETCH(bool, split);
    QFETCH(double, footer);
    QFETCH(QList<QStringList>, sheets);
    QFETCH(bool, lastFull);
    ReportTemplate rep;
    rep.name = u"Pieno"_s;
    rep.page.marginsMm = QMarginsF(10, 10, 10, 10);
    if (title > 0)
        rep.bands << Band{BandKind::ReportTitle, u"titolo"_s, title, false, {}};
    // The rectangle is as high as its band, so the band's content gives no reason to shrink or
    // grow it. In the row over two sheets the rectangle itself has to be continued on the second.
    ReportObject fill = Rectangle(u"sfondo"_s, QRectF(0, 0, 100, data), Qt::gray, Qt::black);
    rep.bands << Band{BandKind::MasterData, u"dati"_s, data, split, {fill}};
    if (footer > 0)
        rep.bands << Band{BandKind::Footer, u"piede"_s, footer, false, {}};

    const PreparedReport prepared = prepare(rep);
    QList<QStringList> placed;
    for (const PreparedPage &page : prepared.pages) {
        QStringList names;
        for (const PlacedBand &band : page.bands) {
            names << band.name;
            // The heights are sums of doubles and may miss the margin by a rounding error; a
            // thousandth of a unit covers that without hiding a real overrun.
            QVERIFY(band.rect.bottom() <= rep.page.printableUnits().bottom() + 0.001);
        }
        placed << names;
    }
    QCOMPARE(placed, sheets);
    const PlacedBand &last = prepared.pages.last().bands.last();
    // The comparison works both ways: a row with lastFull false fails if its last band does end at
    // the bottom margin. There the footer stands alone on the second sheet, 60 units high.
    QCOMPARE(qAbs(last.rect.bottom() - rep.page.printableUnits().bottom()) < 0.001, lastFull);
}

void TestReport::paintsEverySheetIntoPdf()
{
    const PreparedReport prepared = prepare(flowing(120));
    QCOMPARE(prepared.pages.size(), 3);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("flusso.pdf"));
    {
        // The writer has to be destroyed before the file is read back, which the block around it
        // ensures.
        QPdfWriter pdf(path);
        QVERIFY(paintReport(pdf, prepared));
    }
    const QStringList sheets = fixtures::pdfSheets(path);
    QCOMPARE(sheets.size(), 3);
    QVERIFY(sheets.at(0).contains(QStringLiteral("TITOLO")));
    QVERIFY(!sheets.at(1).contains(QStringLiteral("TITOLO")));
    QVERIFY(sheets.at(2).contains(QStringLiteral("FINE")));
    for (qsizetype s = 0; s < 3; ++s) {
        // The word boundaries in the pattern keep "riga 1" from being found inside "riga 10" or
        // "riga 100". The item is used without a null check because 120 lines put some on each of
        // the three sheets.
        for (const PreparedLine &line : prepared.pages.at(s).item(QStringLiteral("righe"))->lines)
            QVERIFY2(sheets.at(s).contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(line.text))),
                     qPrintable(line.text));
    }

    // A range of sheets: the second alone.
    const QString second = dir.filePath(QStringLiteral("seconda.pdf"));
    {
        QPdfWriter pdf(second);
        // Sheets are numbered from 1 in this list while the pages of the report are indexed from
        // 0, so sheet 2 is compared with sheets.at(1).
        QVERIFY(paintSheets(pdf, prepared, {2}));
    }
    const QStringList only = fixtures::pdfSheets(second);
    QCOMPARE(only.size(), 1);
    QCOMPARE(only.at(0), sheets.at(1));

    // No sheet to draw (a range past the end): nothing is written.
    const QString none = dir.filePath(QStringLiteral("nessuna.pdf"));
    {
        QPdfWriter pdf(none);
        // Sheets 5 to 6 of a report of 3 give an empty sequence. Painting it counts as success,
        // yet the PDF must not even be created, so an empty list has to be caught before the job
        // starts.
        QVERIFY(paintSheets(pdf, prepared, report::sheetSequence(3, 5, 6)));
    }
    QVERIFY(!QFile::exists(none));
}

void TestReport::refusedStepFailsThePrint_data()
{
    QTest::addColumn<Refused>("refused");
    QTest::addColumn<bool>("printed");
    QTest::addColumn<int>("sheetsDrawn");
    QTest::newRow("nothing refused") << Refused::Nothing << true << 3;
    QTest::newRow("the job cannot start") << Refused::Start << false << 0;
    // The first sheet is drawn without asking for a new one, so the refusal comes after one sheet
    // is done. With the end refused all three are drawn, and the print still has to fail.
    QTest::newRow("a new sheet is refused") << Refused::NewSheet << false << 1;
    QTest::newRow("the end of the job is refused") << Refused::End << false << 3;
}

// A printer that refuses a step of the job fails the print, and no sheet is
// drawn after a refused one: the print is never reported done.
void TestReport::refusedStepFailsThePrint()
{
    QFETCH(Refused, refused);
    QFETCH(bool, printed);
    QFETCH(int, sheetsDrawn);
    const PreparedReport prepared = prepare(flowing(120));
    QCOMPARE(prepared.pages.size(), 3);
    RefusingPrinter printer(refused);
    int drawn = 0;
    // The callback is given the number of sheets done so far and the last value is kept. If the
    // job cannot start it is not called and drawn stays 0.
    QCOMPARE(paintSheets(printer, prepared, {1, 2, 3}, [&drawn](int done) { drawn = done; }), printed);
    QCOMPARE(drawn, sheetsDrawn);
    // The whole report is printed on a fresh printer, so that nothing left from the first job can
    // affect the result.
    RefusingPrinter whole(refused);
    QCOMPARE(paintReport(whole, prepared), printed);
}

void TestReport::sheetSequence_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("copies");
    QTest::addColumn<bool>("collate");
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<QList<int>>("sheets");
    // A bound of 0 means open: from the first sheet, or to the last. The test always asks for a
    // report of four sheets, which is why the open ranges end at 4.
    QTest::newRow("all") << 0 << 0 << 1 << true << false << QList<int>{1, 2, 3, 4};
    QTest::newRow("range") << 2 << 3 << 1 << true << false << QList<int>{2, 3};
    QTest::newRow("from a sheet to the end") << 3 << 0 << 1 << true << false << QList<int>{3, 4};
    QTest::newRow("range beyond the report") << 3 << 9 << 1 << true << false << QList<int>{3, 4};
    QTest::newRow("range past the report") << 7 << 9 << 1 << true << false << QList<int>{};
    QTest::newRow("two copies collated") << 1 << 2 << 2 << true << false << QList<int>{1, 2, 1, 2};
    // Collated copies repeat the whole range, 1 2 1 2; uncollated ones repeat each sheet before
    // the next, 1 1 2 2.
    QTest::newRow("two copies, not collated") << 1 << 2 << 2 << false << false << QList<int>{1, 1, 2, 2};
    QTest::newRow("last first") << 0 << 0 << 1 << true << true << QList<int>{4, 3, 2, 1};
    // The range 2 to 3 is turned round to 3 2 and then repeated as a whole for the second copy.
    QTest::newRow("last first, two copies") << 2 << 3 << 2 << true << true << QList<int>{3, 2, 3, 2};
}

void TestReport::sheetSequence()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, copies);
    QFETCH(bool, collate);
    QFETCH(bool, reverse);
    QFETCH(QList<int>, sheets);
    // The namespace has to be written out: inside the class the plain name finds this test slot,
    // which takes no arguments, and hides the function under test.
    QCOMPARE(report::sheetSequence(4, from, to, copies, collate, reverse), sheets);
}

QTEST_MAIN(TestReport)
#include "tst_report.moc"
