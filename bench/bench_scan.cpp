// Whole-archive scan against a plain read of the same file.
//
//   bench_scan [--pages=N] [--archive=PATH] [benchmark flags]
//
// The archive (100,000 pages by default, 561 MB) is generated once at PATH
// (default: /tmp/ombrivo_bench.dia) and reused while its size matches.

#include "BenchArchive.h"
#include "storage/Archive.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <benchmark/benchmark.h>

namespace {

using bench::archivePath;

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
    state.SetBytesProcessed(state.iterations() * QFileInfo(archivePath).size());
}

void BM_ScanArchive(benchmark::State &state)
{
    for (auto _ : state) {
        int notCompleted = 0;
        ScanArchive(archivePath, [&](int, RecordView record) {
            notCompleted += record.fieldBytes(Field::Completato) == QByteArrayView("No");
            return true;
        });
        benchmark::DoNotOptimize(notCompleted);
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(archivePath).size());
}

} // namespace

BENCHMARK(BM_ReadFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanArchive)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    bench::parseArchiveArguments(argc, argv);
    bench::generateArchive();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
