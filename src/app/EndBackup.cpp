/*
 * Checks whether a backup is due, makes it, and turns an exception into one message, so a failure
 * does not stop the closing program. False means either nothing due or a failed attempt.
 */
#include "app/EndBackup.h"

#include "platform/IoError.h"
#include "platform/MessageDlg.h"
#include "storage/Backup.h"
#include "storage/BackupProgress.h"

#include <exception>

bool BackupAtEnd(const QString &programFolder, const QDateTime &now, QWidget *parent)
{
    if (!Backup::due(programFolder, now))
        return false;
    QString cause;
    try {
        return MakeSetShowingProgress(programFolder, now, false, parent).made;
    } catch (const IoError &error) {
        // IoError is caught first to use its own description; other exceptions offer just what().
        cause = error.description();
    } catch (const std::exception &error) {
        cause = QString::fromUtf8(error.what());
    }
    MessageDlg::error(QStringLiteral("La copia di sicurezza dei diari non è riuscita: %1\r\n\r\nNessuna copia "
                                     "incompleta è stata tenuta; la prossima sarà tentata alla prossima chiusura "
                                     "del programma.")
                          .arg(cause),
                      parent);
    return false;
}
