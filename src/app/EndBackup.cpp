#include "app/EndBackup.h"

#include "platform/IoError.h"
#include "platform/MessageDlg.h"
#include "storage/Backup.h"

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

QString causeOf(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const IoError &error) {
        return error.description();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("errore sconosciuto");
    }
}

} // namespace

bool BackupAtEnd(const QString &programFolder, const QDateTime &now, QWidget *parent)
{
    if (!Backup::due(programFolder, now))
        return false;

    Backup::Made made;
    std::exception_ptr failure;
    const std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            made = Backup::makeSet(programFolder, now, false);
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
    // QProgressDialog shows itself after a while of its own; the timer
    // below decides when.
    progress.setMinimumDuration(std::numeric_limits<int>::max());
    QTimer late;
    late.setSingleShot(true);
    QObject::connect(&late, &QTimer::timeout, &progress, [&progress] { progress.show(); });

    // The thread's end reaches this loop as a queued event, so a set made
    // before the loop starts still ends it.
    QEventLoop loop;
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    late.start(QuietMilliseconds);
    worker->start();
    loop.exec();
    worker->wait();
    late.stop();
    progress.hide();

    if (failure) {
        MessageDlg::error(QStringLiteral("La copia di sicurezza dei diari non è riuscita: %1\r\n\r\nNessuna copia "
                                         "incompleta è stata tenuta; la prossima copia sarà tentata alla prossima "
                                         "chiusura del programma.")
                              .arg(causeOf(failure)),
                          parent);
        return false;
    }
    return made.made;
}
