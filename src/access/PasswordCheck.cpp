/*
 * Wraps CheckAccessPassword for the screens, turning its exceptions into a message box and an
 * empty result, distinct from a wrong password's false.
 */
#include "access/PasswordCheck.h"

#include "access/PasswordFile.h"
#include "platform/MessageDlg.h"

QString PasswordReadErrorMessage()
{
    return QStringLiteral("Attenzione: si è verificato un errore durante la procedura di lettura della password. "
                          "Si consiglia di reinstallare il software.");
}

std::optional<bool> CheckTypedPassword(const QString &typed, QWidget *parent)
{
    try {
        return CheckAccessPassword(typed);
    } catch (const std::exception &) {
        // Any std::exception lands here, not just PasswordReadError, so std::bad_alloc shows the
        // same box.
        MessageDlg::plain(PasswordReadErrorMessage(), parent);
        return std::nullopt;
    }
}
