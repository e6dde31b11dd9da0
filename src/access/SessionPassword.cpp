/*
 * Keeps one password in a function-local optional of locked bytes: set() fills it, clear() empties
 * it, and the rest read it in place.
 */
#include "access/SessionPassword.h"

#include "access/PasswordFile.h"
#include "access/SecretBytes.h"
#include "access/Sodium.h"

#include <cstring>
#include <optional>

namespace SessionPassword {

namespace {

std::optional<SecretBytes> &kept()
{
    static std::optional<SecretBytes> bytes;
    return bytes;
}

} // namespace

void set(const QString &typed)
{
    // The old password goes first, so when locked memory is refused none is kept. An empty form
    // still counts as set, with zero bytes held.
    clear();
    QByteArray form = PasswordComparisonForm(typed).toUtf8();
    SecretBytes bytes(std::size_t(form.size()));
    if (!form.isEmpty())
        std::memcpy(bytes.data(), form.constData(), std::size_t(form.size()));
    Sodium::wipe(form.data(), std::size_t(form.size()));
    kept() = std::move(bytes);
}

void clear()
{
    kept().reset();
}

bool isSet()
{
    return kept().has_value();
}

QByteArrayView comparisonForm()
{
    return kept() ? kept()->view() : QByteArrayView();
}

bool matches(QByteArrayView utf8)
{
    return kept() && Sodium::equalSecretly(kept()->view(), utf8);
}

bool tooShortForEncryption()
{
    return !kept() || PasswordLength(kept()->view()) < EncryptionMinimumLength;
}

} // namespace SessionPassword
