// The summary print of a long list: preparing the sheets, and preparing and
// painting them into a PDF, as the print of a search over a large diary does.
//
//   bench_print [--lines=N] [--pdf=PATH] [benchmark flags]
//
// N summary lines (100,000 by default) in the fixed columns of the lists;
// the PDF goes to PATH (default /tmp/ombrivo_bench_riepilogo.pdf) and stays
// there to be looked at. The counters give the sheets and the longest time
// between two sheets, which is how long a window waits for its events.

#include "output/ReportRiepilogo.h"
#include "platform/report/Report.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPdfWriter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>

namespace {

int lineCount = 100000;
QString pdfPath = QStringLiteral("/tmp/ombrivo_bench_riepilogo.pdf");

QStringList summaryLines()
{
    QStringList lines;
    lines.reserve(lineCount);
    for (int i = 1; i <= lineCount; ++i) {
        lines << QStringLiteral("Data: ") + QStringLiteral("%1/03/2024").arg(1 + i % 28, 2, 10, QLatin1Char('0')) +
                     QStringLiteral("  Autore: ") + QStringLiteral("Autore %1").arg(i % 97).leftJustified(30) +
                     QStringLiteral("  Titolo: ") +
                     QStringLiteral("Titolo della pagina numero %1").arg(i).leftJustified(50) +
                     QStringLiteral("  Note: ") + QStringLiteral("Nota %1").arg(i);
    }
    return lines;
}

report::ReportTemplate filledSummary()
{
    static const QStringList lines = summaryLines();
    report::ReportTemplate rep = frxReport();
    FillRiepilogo(rep, QStringLiteral("Riepilogo pagine diario"), lines);
    return rep;
}

// Times the gaps between the calls made after each sheet.
class GapTimer
{
public:
    GapTimer() { m_timer.start(); }
    report::SheetCallback callback()
    {
        return [this](int) { m_longest = std::max(m_longest, m_timer.restart()); };
    }
    qint64 longestMs() const { return m_longest; }
    qint64 sinceLastMs() const { return m_timer.elapsed(); }

private:
    QElapsedTimer m_timer;
    qint64 m_longest = 0;
};

void BM_PrepareSummary(benchmark::State &state)
{
    const report::ReportTemplate rep = filledSummary();
    qsizetype sheets = 0;
    qint64 longest = 0;
    for (auto _ : state) {
        GapTimer gaps;
        const report::PreparedReport prepared = report::prepare(rep, gaps.callback());
        sheets = prepared.pages.size();
        longest = std::max(longest, gaps.longestMs());
    }
    state.counters["lines"] = lineCount;
    state.counters["sheets"] = double(sheets);
    state.counters["longest_step_ms"] = double(longest);
}

void BM_PrepareAndPaintPdf(benchmark::State &state)
{
    const report::ReportTemplate rep = filledSummary();
    qsizetype sheets = 0;
    qint64 longest = 0;
    for (auto _ : state) {
        GapTimer gaps;
        const report::PreparedReport prepared = report::prepare(rep, gaps.callback());
        QPdfWriter pdf(pdfPath);
        if (!report::paintReport(pdf, prepared, gaps.callback()))
            state.SkipWithError("cannot write the PDF");
        // Closing the PDF (fonts, cross-reference table) is one more step.
        longest = std::max({longest, gaps.longestMs(), gaps.sinceLastMs()});
        sheets = prepared.pages.size();
    }
    state.counters["lines"] = lineCount;
    state.counters["sheets"] = double(sheets);
    state.counters["longest_step_ms"] = double(longest);
    state.counters["pdf_MB"] = double(QFileInfo(pdfPath).size()) / 1e6;
}

} // namespace

BENCHMARK(BM_PrepareSummary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrepareAndPaintPdf)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--lines=", 8) == 0)
            lineCount = std::atoi(argv[i] + 8);
        else if (std::strncmp(argv[i], "--pdf=", 6) == 0)
            pdfPath = QString::fromLocal8Bit(argv[i] + 6);
    }
    // Fonts need the application object; no window is ever shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
