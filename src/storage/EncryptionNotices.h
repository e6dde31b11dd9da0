#pragma once

// What the screens that make a diary encrypted (creating one, converting
// one) tell the user, in the same words on both.

#include "access/InitialPassword.h"
#include "access/PasswordFile.h"

#include <QString>

namespace EncryptionNotices {

// Ticking encryption while the access password is still the initial one.
inline QString initialPasswordRefusal()
{
    return QStringLiteral("Per cifrare un diario occorre prima cambiare la password di accesso.\r\n\r\n"
                          "La password iniziale è scritta nella schermata di accesso e chiunque può leggerla: un "
                          "diario cifrato con essa non sarebbe protetto. Cambiare la password, poi cifrare il diario.");
}

// Ticking encryption while the access password is one the password file
// once held in a readable form.
inline QString reversiblePasswordRefusal()
{
    return QStringLiteral("Per cifrare un diario occorre prima cambiare la password di accesso.\r\n\r\n"
                          "La password in uso era conservata in una forma da cui chiunque avesse il file della "
                          "password poteva ricavarla: un diario cifrato con essa non sarebbe protetto. Cambiare la "
                          "password, poi cifrare il diario.");
}

// Ticking encryption while the access password is too short.
inline QString shortPasswordRefusal()
{
    return QStringLiteral("Per cifrare un diario occorre una password di accesso di almeno %1 caratteri.\r\n\r\n"
                          "La chiave del diario è protetta dalla password di accesso in uso, e una password più corta "
                          "si indovina in poco tempo. Cambiare la password, poi cifrare il diario.")
        .arg(EncryptionMinimumLength);
}

// What stands in the way of an encryption, told; empty when nothing does.
inline QString refusalFor(EncryptionBar bar)
{
    switch (bar) {
    case EncryptionBar::None:
        break;
    case EncryptionBar::InitialPassword:
        return initialPasswordRefusal();
    case EncryptionBar::ReversiblePassword:
        return reversiblePasswordRefusal();
    case EncryptionBar::ShortPassword:
        return shortPasswordRefusal();
    }
    return {};
}

// The one sentence every confirmation of an encryption carries.
inline QString forgottenPassword()
{
    return QStringLiteral("Se la password viene dimenticata, i testi cifrati non potranno essere recuperati in alcun "
                          "modo.");
}

} // namespace EncryptionNotices
