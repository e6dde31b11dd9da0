// Whole-archive scan against a plain read of the same file.
//
//   bench_scan [--pages=N] [--archive=PATH] [benchmark flags]
//
// The archive (100,000 pages by default, 561 MB) is generated once at PATH
// (default: /tmp/ombrivo_bench.dia) and reused while its size matches.

#include "storage/Archive.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

namespace {

QString archivePath = QStringLiteral("/tmp/ombrivo_bench.dia");
int pages = 100000;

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
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--pages=", 8) == 0)
            pages = std::stoi(argv[i] + 8);
        else if (std::strncmp(argv[i], "--archive=", 10) == 0)
            archivePath = QString::fromLocal8Bit(argv[i] + 10);
    }
    generate();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
