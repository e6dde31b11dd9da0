// The cost of a backup of the bench diary: its first copy against `cp` of
// the file and a sync of it, in one run; a set when the diary is unchanged
// since the last one; and the question asked as the program ends, whether a
// set is due, with nothing changed. The goal for the last two is 50 ms, and
// for the first copy 1.5 times `cp`. The program folder lies beside the
// bench diary (--archive), which it shares by a hard link where it can.

#include "BenchArchive.h"

#include "storage/Backup.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <unistd.h>

namespace {

// A program folder holding the bench diary as "Diario.dia", its time left
// as it was (an hour old at least, as a diary saved earlier in the day).
QString programFolder(const QTemporaryDir &dir)
{
    const QString diary = dir.filePath(QStringLiteral("Diario.dia"));
    if (!QFile::exists(diary) &&
        ::link(QFile::encodeName(bench::archivePath).constData(), QFile::encodeName(diary).constData()) != 0) {
        if (!QFile::copy(bench::archivePath, diary))
            qFatal("cannot lay out %s", qPrintable(diary));
    }
    QFile file(diary);
    if (!file.open(QIODevice::ReadWrite) ||
        !file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime))
        qFatal("cannot date %s", qPrintable(diary));
    return dir.path() + u'/';
}

QTemporaryDir &folder()
{
    static QTemporaryDir dir(QFileInfo(bench::archivePath).absolutePath() + QStringLiteral("/ombrivo-copie-XXXXXX"));
    return dir;
}

void removeCopies(const QString &program)
{
    QDir(program + QStringLiteral("Copie")).removeRecursively();
}

void FirstCopy(benchmark::State &state)
{
    const QString program = programFolder(folder());
    QDateTime time = QDateTime::currentDateTime();
    for (auto _ : state) {
        state.PauseTiming();
        removeCopies(program);
        state.ResumeTiming();
        time = time.addDays(1);
        if (!Backup::makeSet(program, time, true).made)
            state.SkipWithError("no set made");
    }
    state.SetBytesProcessed(state.iterations() * bench::archiveSize());
}
BENCHMARK(FirstCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void CpAndSync(benchmark::State &state)
{
    const QString target = folder().filePath(QStringLiteral("cp.dia"));
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(target);
        state.ResumeTiming();
        if (QProcess::execute(QStringLiteral("sh"),
                              {QStringLiteral("-c"), QStringLiteral("cp \"$0\" \"$1\" && sync \"$1\""),
                               bench::archivePath, target}) != 0)
            state.SkipWithError("cp failed");
    }
    QFile::remove(target);
    state.SetBytesProcessed(state.iterations() * bench::archiveSize());
}
BENCHMARK(CpAndSync)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void UnchangedDiary(benchmark::State &state)
{
    const QString program = programFolder(folder());
    removeCopies(program);
    QDateTime time = QDateTime::currentDateTime();
    Backup::makeSet(program, time, true);
    for (auto _ : state) {
        time = time.addSecs(60);
        const Backup::Made made = Backup::makeSet(program, time, true);
        if (made.linked != 1)
            state.SkipWithError("the unchanged diary was copied again");
    }
}
BENCHMARK(UnchangedDiary)->Unit(benchmark::kMillisecond)->UseRealTime();

void DueWithNothingChanged(benchmark::State &state)
{
    const QString program = programFolder(folder());
    removeCopies(program);
    const QDateTime time = QDateTime::currentDateTime();
    Backup::makeSet(program, time, true);
    for (auto _ : state) {
        if (Backup::due(program, time.addDays(2)))
            state.SkipWithError("a set is due with nothing changed");
    }
}
BENCHMARK(DueWithNothingChanged)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    bench::parseArchiveArguments(argc, argv);
    bench::generateArchive();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
