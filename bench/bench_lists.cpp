// The search, the list of pages to complete, the recall and the list model
// against a plain read of the same archive, and against grep.
//
//   bench_lists [--pages=N] [--archive=PATH] [benchmark flags]
//
// Every scan should stay within 1.5 times the plain read; filling the model
// with 100,000 lines within 0.25 s; the memory of a listed line close to its
// characters; the memory of a scan independent of the archive's size (run
// with a smaller --pages and a different --archive to compare the scan
// memory counters).

#include "BenchArchive.h"
#include "lists/PageSearch.h"
#include "lists/SummaryLine.h"
#include "lists/SummaryListModel.h"
#include "storage/Archive.h"
#include "storage/Page.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <benchmark/benchmark.h>

namespace {

using bench::archivePath;

// The word of the one-filter search and of grep.
const QString Word = QStringLiteral("autore 42");
// A word in no page: every reader must go to the end of the file.
const QString AbsentWord = QStringLiteral("autore 420");

void setBytes(benchmark::State &state)
{
    state.SetBytesProcessed(state.iterations() * bench::archiveSize());
}

// Kilobytes of a line of /proc/self/status ("VmRSS", "VmHWM"); 0 where there
// is no such file.
qint64 statusKb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(line.indexOf(':') + 1).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

// Starts a new peak of the resident memory.
void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

void BM_ReadFile(benchmark::State &state)
{
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (auto _ : state) {
        QFile f(archivePath);
        f.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        qint64 total = 0;
        for (qint64 n; (n = f.read(buffer.data(), buffer.size())) > 0;)
            total += n;
        benchmark::DoNotOptimize(total);
    }
    setBytes(state);
}

void runSearch(benchmark::State &state, const SearchFilters &filters)
{
    const PageSearch search(filters);
    int listed = 0;
    for (auto _ : state) {
        const SummaryLines lines = SearchArchive(archivePath, search);
        listed = lines.size();
        benchmark::DoNotOptimize(listed);
    }
    state.counters["listed"] = listed;
    setBytes(state);
}

void BM_SearchOneFilter(benchmark::State &state)
{
    SearchFilters filters;
    filters.Autore = Word;
    runSearch(state, filters);
}

void BM_SearchAbsentWord(benchmark::State &state)
{
    SearchFilters filters;
    filters.Autore = AbsentWord;
    runSearch(state, filters);
}

// The generated pages have no addressee, so its filter is a blank: typed,
// matched against every page, yet not counted as filled.
void BM_SearchSixFilters(benchmark::State &state)
{
    SearchFilters filters;
    filters.Autore = QStringLiteral("autore 4");
    filters.Titolo = QStringLiteral("della pagina");
    filters.Data = QStringLiteral("/03/2024");
    filters.Luogo = QStringLiteral("luogo 1");
    filters.Destinatario = QStringLiteral(" ");
    filters.Note = QStringLiteral("nota 1");
    runSearch(state, filters);
}

// No filter: every page listed, every line built.
void BM_SearchEveryPage(benchmark::State &state)
{
    runSearch(state, SearchFilters());
}

void BM_ToComplete(benchmark::State &state)
{
    int listed = 0;
    for (auto _ : state) {
        SummaryLines lines;
        ListToComplete(archivePath, lines);
        listed = lines.size();
        benchmark::DoNotOptimize(listed);
    }
    state.counters["listed"] = listed;
    setBytes(state);
}

void BM_RecallLastPage(benchmark::State &state)
{
    const QString line = FormatSummaryLine(ReadPage(archivePath, bench::pages));
    int found = 0;
    for (auto _ : state) {
        found = int(FindSummaryLine(archivePath, line).size());
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = found;
    setBytes(state);
}

// Building 100,000 lines from pages already read and handing them to the
// model, up to the data of a first screenful of rows.
void BM_ModelFill(benchmark::State &state)
{
    constexpr int Rows = 100000;
    std::vector<TScheda> sample(1000);
    Archive archive = Archive::OpenArchive(archivePath);
    for (TScheda &record : sample)
        record = archive.ReadRecord();
    archive.CloseArchive();

    SummaryListModel model;
    for (auto _ : state) {
        SummaryLines lines;
        for (int row = 0; row < Rows; ++row)
            lines.append(sample[size_t(row) % sample.size()].view());
        model.setLines(std::move(lines));
        for (int row = 0; row < 40; ++row)
            benchmark::DoNotOptimize(model.data(model.index(row), Qt::DisplayRole));
    }
    state.counters["rows"] = model.rowCount();
}

// Resident memory added while every page is listed in the model, against
// the characters of the listed lines.
void BM_ListedMemory(benchmark::State &state)
{
    qint64 addedKb = 0;
    qint64 characters = 0;
    for (auto _ : state) {
        SummaryListModel model;
        resetPeak();
        const qint64 before = statusKb("VmRSS");
        model.setLines(SearchArchive(archivePath, PageSearch(SearchFilters())));
        addedKb = statusKb("VmHWM") - before;
        characters = model.summaryLines().textSize();
    }
    state.counters["listed_chars_MB"] = double(characters) / 1e6;
    state.counters["peak_added_MB"] = double(addedKb) * 1024 / 1e6;
    state.counters["peak_per_char"] = double(addedKb) * 1024 / double(characters);
}

// Resident memory added at the peak of a search that lists nothing: what
// the scan itself costs.
void BM_ScanMemory(benchmark::State &state)
{
    SearchFilters filters;
    filters.Autore = AbsentWord;
    qint64 addedKb = 0;
    for (auto _ : state) {
        resetPeak();
        const qint64 before = statusKb("VmRSS");
        const SummaryLines lines = SearchArchive(archivePath, PageSearch(filters));
        addedKb = statusKb("VmHWM") - before;
        benchmark::DoNotOptimize(lines.size());
    }
    state.counters["archive_MB"] = double(bench::archiveSize()) / 1e6;
    state.counters["peak_added_KB"] = double(addedKb);
}

// grep stops at the first match when its output goes nowhere, so the count
// is read back through a pipe.
void runGrep(benchmark::State &state, const QString &word)
{
    QByteArray count;
    for (auto _ : state) {
        QProcess grep;
        grep.start(QStringLiteral("grep"),
                   {QStringLiteral("-F"), QStringLiteral("-i"), QStringLiteral("-c"), word, archivePath});
        if (!grep.waitForFinished(-1) || grep.exitStatus() != QProcess::NormalExit) {
            state.SkipWithError("grep did not run");
            break;
        }
        count = grep.readAllStandardOutput().trimmed();
    }
    state.counters["count"] = count.toDouble();
    setBytes(state);
}

void BM_GrepOneWord(benchmark::State &state)
{
    runGrep(state, Word);
}

void BM_GrepAbsentWord(benchmark::State &state)
{
    runGrep(state, AbsentWord);
}

} // namespace

// The memory figures first, while the heap is fresh: freed memory that a
// later allocation reuses would hide what it costs.
BENCHMARK(BM_ScanMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListedMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchOneFilter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchAbsentWord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchSixFilters)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchEveryPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToComplete)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecallLastPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelFill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrepOneWord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrepAbsentWord)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    bench::parseArchiveArguments(argc, argv);
    bench::generateArchive();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
