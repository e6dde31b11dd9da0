#include "storage/BackupProgress.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

#include <exception>
#include <limits>
#include <memory>

namespace {

// How long the set may take before the progress window shows.
constexpr int QuietMilliseconds = 500;

} // namespace

Backup::Made MakeSetShowingProgress(const QString &programFolder, const QDateTime &now, bool force, QWidget *parent)
{
    Backup::Made made;
    std::exception_ptr failure;
    const std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            made = Backup::makeSet(programFolder, now, force);
        } catch (...) {
            failure = std::current_exception();
        }
    }));

    QProgressDialog progress(parent);
    progress.setWindowTitle(QStringLiteral("Copie di sicurezza"));
    progress.setLabelText(QStringLiteral("Copia di sicurezza dei diari in corso..."));
    progress.setAccessibleName(QStringLiteral("Copia di sicurezza dei diari in corso"));
    progress.setCancelButton(nullptr);
    progress.setRange(0, 0);
    progress.setWindowModality(Qt::ApplicationModal);
    // QProgressDialog would show itself after a while of its own; the timer
    // below decides when.
    progress.setMinimumDuration(std::numeric_limits<int>::max());
    QTimer late;
    late.setSingleShot(true);
    QObject::connect(&late, &QTimer::timeout, &progress, [&progress] { progress.show(); });

    // The thread's end reaches this loop as a queued event, so a set made
    // before the loop starts still ends it. The windows paint meanwhile but
    // take no command: nothing runs beside the set.
    QEventLoop loop;
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    late.start(QuietMilliseconds);
    worker->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker->wait();
    late.stop();
    progress.hide();

    if (failure)
        std::rethrow_exception(failure);
    return made;
}
