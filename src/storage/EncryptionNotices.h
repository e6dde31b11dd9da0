#pragma once

// What the screens that make a diary encrypted (creating one, converting
// one) tell the user, in the same words on both.

#include <QString>

namespace EncryptionNotices {

// Ticking encryption while the access password is still the initial one.
inline QString initialPasswordRefusal()
{
    return QStringLiteral("Per cifrare un diario occorre prima cambiare la password di accesso.\r\n\r\n"
                          "La password iniziale è scritta nella schermata di accesso e chiunque può leggerla: un "
                          "diario cifrato con essa non sarebbe protetto. Cambiare la password, poi cifrare il diario.");
}

// The one sentence every confirmation of an encryption carries.
inline QString forgottenPassword()
{
    return QStringLiteral("Se la password viene dimenticata, i testi cifrati non potranno essere recuperati in alcun "
                          "modo.");
}

} // namespace EncryptionNotices
