// Filling the export grid and writing the export of a large diary, against
// reading the same archive and writing a file of the export's size.
//
//   bench_export [--pages=N] [--archive=PATH] [benchmark flags]
//
// The archive is the benchmarks' shared one (BenchArchive.h). The export
// goes to a folder of its own beside it. Both sides push their file to the
// disk, as a real export does.

#include "BenchArchive.h"
#include "output/ExportGrid.h"
#include "output/ExportWriter.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <benchmark/benchmark.h>

#include <algorithm>

#include <unistd.h>

namespace {

using bench::archivePath;
const QString exportFolder = QStringLiteral("/tmp/ombrivo_bench_export");

QString exportPath()
{
    return exportFolder + QStringLiteral("/Diario.xls");
}

qint64 exportSize()
{
    static const qint64 size = [] {
        ExportGridModel grid;
        grid.fill(archivePath);
        ExportToFile(exportPath(), grid);
        return QFileInfo(exportPath()).size();
    }();
    return size;
}

void BM_ReadArchiveWriteFile(benchmark::State &state)
{
    const qint64 size = exportSize();
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    const QByteArray chunk(1 << 16, 'x');
    for (auto _ : state) {
        QFile in(archivePath);
        in.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        qint64 total = 0;
        for (qint64 n; (n = in.read(buffer.data(), buffer.size())) > 0;)
            total += n;
        benchmark::DoNotOptimize(total);
        QFile out(exportFolder + QStringLiteral("/plain.bin"));
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        for (qint64 written = 0; written < size; written += chunk.size())
            out.write(chunk.constData(), std::min<qint64>(chunk.size(), size - written));
        out.flush();
        ::fsync(out.handle());
    }
    state.counters["export_MB"] = double(size) / 1e6;
}

void BM_ReadArchive(benchmark::State &state)
{
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (auto _ : state) {
        QFile in(archivePath);
        in.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        qint64 total = 0;
        for (qint64 n; (n = in.read(buffer.data(), buffer.size())) > 0;)
            total += n;
        benchmark::DoNotOptimize(total);
    }
}

void BM_Export(benchmark::State &state)
{
    ExportGridModel grid;
    grid.fill(archivePath);
    for (auto _ : state)
        ExportToFile(exportPath(), grid);
}

void BM_FillGrid(benchmark::State &state)
{
    for (auto _ : state) {
        ExportGridModel grid;
        grid.fill(archivePath);
        benchmark::DoNotOptimize(grid.rowCount());
    }
}

void BM_FillGridAndExport(benchmark::State &state)
{
    for (auto _ : state) {
        ExportGridModel grid;
        grid.fill(archivePath);
        ExportToFile(exportPath(), grid);
    }
    state.counters["rows"] = bench::pages;
}

} // namespace

BENCHMARK(BM_ReadArchiveWriteFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadArchive)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillGridAndExport)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    bench::parseArchiveArguments(argc, argv);
    bench::generateArchive();
    QDir().mkpath(exportFolder);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
