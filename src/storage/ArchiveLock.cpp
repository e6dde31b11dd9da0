#include "storage/ArchiveLock.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>

namespace {

int lockWait = DefaultLockWait;
std::function<void(bool)> waitIndicator;

QString diaryNameOf(const QString &archivePath)
{
    return QFileInfo(archivePath).completeBaseName();
}

} // namespace

ArchiveBlocked BusyError(const QString &archivePath)
{
    return ArchiveBlocked(QStringLiteral("Il diario \"%1\" è in uso in un'altra copia del programma, aperta in "
                                         "questo momento: riprovare fra qualche istante.")
                              .arg(diaryNameOf(archivePath)));
}

// Nothing would keep two copies of the program from saving at once, nor
// tell the journal of a save under way from a crash's.
ArchiveBlocked NoLocksError(const QString &archivePath)
{
    return ArchiveBlocked(
        QStringLiteral("Il diario \"%1\" si trova su un disco che non gestisce i blocchi dei file (%2): il programma "
                       "non può assicurarsi che nessun'altra copia scriva nel diario nello stesso momento, perciò non "
                       "vi salva e non lo elimina.\r\n\r\nSpostare il diario in una cartella locale di questo "
                       "computer, quindi riprovare.")
            .arg(diaryNameOf(archivePath), FileOps::current().errorString()));
}

// Readers that follow one another without a pause would otherwise keep a
// save out until it gave up.
FileOps::LockResult TakeArchiveLock(FileOps::Handle archive, const QString &archivePath, FileOps::Lock how)
{
    FileOps::Operations &files = FileOps::current();
    const bool writer = how == FileOps::Lock::Exclusive;
    bool claimed = false;
    const auto attempt = [&] {
        if (writer && !claimed) {
            const FileOps::LockResult turn = files.turn(archive, FileOps::Turn::Claim);
            if (turn != FileOps::LockResult::Taken)
                return turn;
            claimed = true;
        } else if (!writer && files.turn(archive, FileOps::Turn::Check) == FileOps::LockResult::Busy) {
            return FileOps::LockResult::Busy;
        }
        return files.lock(archive, how);
    };
    FileOps::LockResult result = attempt();
    if (result == FileOps::LockResult::Busy) {
        if (waitIndicator)
            waitIndicator(true);
        const QDeadlineTimer deadline(lockWait);
        while (result == FileOps::LockResult::Busy && !deadline.hasExpired()) {
            QThread::msleep(10);
            result = attempt();
        }
        if (waitIndicator)
            waitIndicator(false);
    }
    // Once the writer holds the lock, readers wait for it anyway; given up,
    // the turn lets the next writer claim it.
    if (claimed)
        files.turn(archive, FileOps::Turn::GiveUp);
    if (result == FileOps::LockResult::Busy)
        throw BusyError(archivePath);
    return result;
}

void SetLockWaitIndicator(std::function<void(bool waiting)> indicator)
{
    waitIndicator = std::move(indicator);
}

void SetLockWait(int milliseconds)
{
    lockWait = milliseconds;
}
