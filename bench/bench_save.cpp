// The time of one save of a page, over an existing page and after the last
// one, each pushed to the disk, of the login and of an encrypted diary's
// unlock at the program's key costs, and of one browsing step. The diary lies in a folder on the disk that
// holds the build (not in a memory file system), since a sync is the cost
// being measured. --folder=PATH chooses another folder.

#include "access/DiaryKey.h"
#include "access/PasswordFile.h"
#include "access/SessionPassword.h"
#include "platform/ProgramFolder.h"
#include "storage/Diary.h"
#include "storage/Page.h"
#include "storage/ReservedCipher.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

QString folder = QDir::currentPath();
constexpr int Pages = 100;

QString makeDiary(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("bench.dia"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot create %s", qPrintable(path));
    TScheda record;
    SetFieldText(record, Field::Autore, QStringLiteral("Autore"));
    for (int i = 0; i < Pages; ++i)
        file.write(record.bytes.data(), RecordSize);
    return path;
}

TScheda pageWith(int i)
{
    TScheda record;
    SetFieldText(record, Field::Titolo, QStringLiteral("Titolo %1").arg(i));
    SetFieldText(record, Field::Testo, QString(4000, u'x'));
    SetCompleted(record, i % 2 == 0);
    return record;
}

void SaveInPlace(benchmark::State &state)
{
    QTemporaryDir dir(folder + QStringLiteral("/ombrivo-bench-XXXXXX"));
    const QString path = makeDiary(dir);
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(SavePage(path, pageWith(i), 1 + i % Pages));
        ++i;
    }
}
BENCHMARK(SaveInPlace)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(300);

void SaveAppended(benchmark::State &state)
{
    QTemporaryDir dir(folder + QStringLiteral("/ombrivo-bench-XXXXXX"));
    const QString path = makeDiary(dir);
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(SavePage(path, pageWith(i), 0));
        ++i;
    }
}
BENCHMARK(SaveAppended)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(300);

// A save over a page of an encrypted diary, its text sealed under the lock.
void SaveSealedInPlace(benchmark::State &state)
{
    QTemporaryDir dir(folder + QStringLiteral("/ombrivo-bench-XXXXXX"));
    const QString path = makeDiary(dir);
    const DataKey key = DataKey::random();
    const QByteArray text(4000, 'x');
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            SavePage(path, pageWith(i), 1 + i % Pages, [&](TScheda &record, int number, const TScheda *) {
                ReservedCipher::seal(record, number, text, key);
            }));
        ++i;
    }
}
BENCHMARK(SaveSealedInPlace)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(300);

// The unlock of an encrypted diary's key file: one Argon2id at the program's
// costs and the key's unwrapping.
void UnlockKey(benchmark::State &state)
{
    const QByteArray file = DiaryKey::wrap(DataKey::random(), QStringLiteral("SEGRETA"));
    for (auto _ : state) {
        std::optional<DataKey> key;
        benchmark::DoNotOptimize(DiaryKey::unwrap(file, QStringLiteral("SEGRETA"), key));
    }
}
BENCHMARK(UnlockKey)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// The login: the typed password checked against the password file, whose
// hash is at the program's costs (one Argon2id).
void Login(benchmark::State &state)
{
    QTemporaryDir dir(folder + QStringLiteral("/ombrivo-bench-XXXXXX"));
    ProgramFolder::setStandIn(dir.path());
    WriteStoredPassword(QStringLiteral("segreta della prova"));
    for (auto _ : state)
        benchmark::DoNotOptimize(CheckAccessPassword(QStringLiteral("segreta della prova")));
    ProgramFolder::setStandIn(QString());
}
BENCHMARK(Login)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// The editor's unlock of an encrypted diary, as after the login: the key
// file read and opened with the typed password (one Argon2id), the password
// file looked at, the key held; then locked again for the next round.
void UnlockDiary(benchmark::State &state)
{
    QTemporaryDir dir(folder + QStringLiteral("/ombrivo-bench-XXXXXX"));
    ProgramFolder::setStandIn(dir.path());
    const QString password = QStringLiteral("segreta della prova");
    WriteStoredPassword(password);
    SessionPassword::set(password);
    const QString path = makeDiary(dir);
    DiaryKey::write(path, DiaryKey::wrap(DataKey::random(), PasswordComparisonForm(password)));
    Diary diary;
    diary.open(path);
    for (auto _ : state) {
        if (diary.unlock(password).outcome != Diary::Unlock::Opened)
            state.SkipWithError("the diary did not open");
        diary.lock();
    }
    SessionPassword::clear();
    ProgramFolder::setStandIn(QString());
}
BENCHMARK(UnlockDiary)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// One step of browsing, as the editor's next-page command takes it: the
// archive opened (its lock and its journal looked at), the count and the page
// read, the file closed.
void BrowseNext(benchmark::State &state)
{
    QTemporaryDir dir(folder + QStringLiteral("/ombrivo-bench-XXXXXX"));
    const QString path = makeDiary(dir);
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(BrowseArchive(path, BrowseCommand::Next, QString::number(1 + i % (Pages - 1))));
        ++i;
    }
}
BENCHMARK(BrowseNext)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0);

} // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--folder=", 9) == 0)
            folder = QString::fromLocal8Bit(argv[i] + 9);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
