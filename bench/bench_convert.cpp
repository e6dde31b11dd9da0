// Converting a diary to encrypted and back, against a plain copy of the same
// file pushed to the disk (what `cp` then `sync` does).
//
//   bench_convert [--pages=N] [--archive=PATH] [benchmark flags]
//
// The archive (100,000 pages by default, 561 MB) is generated once at PATH
// (default: /tmp/ombrivo_bench.dia) and reused while its size matches. Each
// conversion works on a fresh copy of it beside it, made outside the timing;
// the key derivation is the program's own (Argon2id, interactive costs), and
// so is the check of the password in force before an encryption, against a
// password file in a folder of its own.

#include "BenchArchive.h"
#include "access/DiaryKey.h"
#include "access/PasswordFile.h"
#include "platform/ProgramFolder.h"
#include "storage/DiaryConversion.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <unistd.h>

namespace {

using bench::archivePath;

const QString Password = QStringLiteral("BENCH");

QString workPath()
{
    return archivePath + QStringLiteral("-work.dia");
}

QString encryptedPath()
{
    return archivePath + QStringLiteral("-cifrato.dia");
}

void removeDiary(const QString &path)
{
    QFile::remove(path);
    QFile::remove(DiaryKey::keyPathOf(path));
}

// A copy of a diary (and of its key file, if any), on the disk.
void copyDiary(const QString &from, const QString &to)
{
    removeDiary(to);
    if (!QFile::copy(from, to))
        qFatal("cannot copy %s", qPrintable(from));
    QFile copy(to);
    if (!copy.open(QIODevice::ReadWrite) || ::fsync(copy.handle()) != 0)
        qFatal("cannot sync %s", qPrintable(to));
    if (QFileInfo::exists(DiaryKey::keyPathOf(from)) &&
        !QFile::copy(DiaryKey::keyPathOf(from), DiaryKey::keyPathOf(to)))
        qFatal("cannot copy the key of %s", qPrintable(from));
}

void BM_CopyFile(benchmark::State &state)
{
    for (auto _ : state)
        copyDiary(archivePath, workPath());
    removeDiary(workPath());
    state.SetBytesProcessed(state.iterations() * bench::archiveSize());
}

void BM_Encrypt(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        copyDiary(archivePath, workPath());
        state.ResumeTiming();
        DiaryConversion::convert(workPath(), DiaryConversion::Direction::Encrypt, Password);
    }
    removeDiary(workPath());
    state.SetBytesProcessed(state.iterations() * bench::archiveSize());
}

void BM_Decrypt(benchmark::State &state)
{
    copyDiary(archivePath, encryptedPath());
    DiaryConversion::convert(encryptedPath(), DiaryConversion::Direction::Encrypt, Password);
    for (auto _ : state) {
        state.PauseTiming();
        copyDiary(encryptedPath(), workPath());
        state.ResumeTiming();
        DiaryConversion::convert(workPath(), DiaryConversion::Direction::Decrypt, Password);
    }
    removeDiary(workPath());
    removeDiary(encryptedPath());
    state.SetBytesProcessed(state.iterations() * bench::archiveSize());
}

} // namespace

BENCHMARK(BM_CopyFile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Encrypt)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Decrypt)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    bench::parseArchiveArguments(argc, argv);
    bench::generateArchive();
    const QTemporaryDir programFolder;
    ProgramFolder::setStandIn(programFolder.path());
    WriteStoredPassword(Password);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
