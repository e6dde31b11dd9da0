// Filling the export grid and writing the export of a large diary, against
// reading the same archive and writing a file of the export's size.
//
//   bench_export [--pages=N] [--archive=PATH] [benchmark flags]
//
// The archive is the one of bench_scan (100,000 pages by default, at
// /tmp/ombrivo_bench.dia), generated the same way when it is missing. The
// export goes to a folder of its own beside it. Both sides push their file
// to the disk, as a real export does.

#include "output/ExportGrid.h"
#include "output/ExportWriter.h"
#include "storage/Archive.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include <unistd.h>

namespace {

QString archivePath = QStringLiteral("/tmp/ombrivo_bench.dia");
const QString exportFolder = QStringLiteral("/tmp/ombrivo_bench_export");
int pages = 100000;

// The same pages as bench_scan's, so that either program can make the file
// the other reuses.
void generate()
{
    if (QFileInfo(archivePath).size() == qint64(pages) * RecordSize)
        return;
    QFile f(archivePath);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(archivePath));
    TScheda record;
    for (int i = 1; i <= pages; ++i) {
        SetFieldText(record, Field::Autore, QStringLiteral("Autore %1").arg(i % 97));
        SetFieldText(record, Field::Titolo, QStringLiteral("Titolo della pagina numero %1").arg(i));
        SetFieldText(record, Field::Data, QStringLiteral("%1/03/2024").arg(1 + i % 28, 2, 10, QLatin1Char('0')));
        SetFieldText(record, Field::Luogo, QStringLiteral("Luogo %1").arg(i % 13));
        SetFieldText(record, Field::Testo, QString(1000 + i % 3000, u'x'));
        SetFieldText(record, Field::Note, QStringLiteral("Nota %1").arg(i));
        SetCompleted(record, i % 2);
        f.write(record.bytes.data(), RecordSize);
    }
}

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
    state.counters["rows"] = pages;
}

} // namespace

BENCHMARK(BM_ReadArchiveWriteFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadArchive)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillGridAndExport)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--pages=", 8) == 0)
            pages = std::stoi(argv[i] + 8);
        else if (std::strncmp(argv[i], "--archive=", 10) == 0)
            archivePath = QString::fromLocal8Bit(argv[i] + 10);
    }
    generate();
    QDir().mkpath(exportFolder);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
