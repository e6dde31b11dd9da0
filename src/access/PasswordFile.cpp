#include "access/PasswordFile.h"

#include "access/Crypt.h"
#include "platform/IniFile.h"
#include "platform/IoError.h"
#include "platform/ProgramFolder.h"
#include "platform/Text.h"

#include <QFile>

#include <sodium.h>

namespace {
const QString Section = QStringLiteral("Accesso");
const QString Key = QStringLiteral("Valore");

PasswordHashLimits &currentLimits()
{
    static PasswordHashLimits limits = InteractiveHashLimits();
    return limits;
}

void ensureSodium()
{
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw IoError(QStringLiteral("Impossibile inizializzare la libreria crittografica."));
}

bool isHashString(const QString &value)
{
    return value.startsWith(u'$');
}

bool verifyHash(const QString &hash, const QString &comparisonForm)
{
    const QByteArray hashBytes = hash.toLatin1();
    const QByteArray secret = comparisonForm.toUtf8();
    return crypto_pwhash_str_verify(hashBytes.constData(), secret.constData(),
                                    static_cast<unsigned long long>(secret.size())) == 0;
}
} // namespace

PasswordHashLimits InteractiveHashLimits()
{
    return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

PasswordHashLimits MinimumHashLimits()
{
    return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
}

void SetPasswordHashLimits(PasswordHashLimits limits)
{
    currentLimits() = limits;
}

QString PasswordFilePath()
{
    return ProgramFolder::file(QStringLiteral("unins000.dll"));
}

QString PasswordComparisonForm(const QString &typed)
{
    return Trim(AsciiUpper(typed));
}

StoredPassword ReadStoredPassword(const QString &filePath)
{
    ensureSodium();
    const QString value = IniFile::load(filePath).value(Section, Key);
    if (value.isEmpty())
        return {};
    if (isHashString(value)) {
        // A hash string is plain ASCII and shorter than libsodium's buffer;
        // needs_rehash answers -1 for anything it cannot parse.
        const QByteArray bytes = value.toLatin1();
        if (value.size() >= qsizetype(crypto_pwhash_STRBYTES) || bytes.contains('\0') ||
            crypto_pwhash_str_needs_rehash(bytes.constData(), currentLimits().opsLimit, currentLimits().memLimit) < 0)
            throw PasswordReadError();
        return {StoredPassword::Form::Hash, value};
    }
    try {
        return {StoredPassword::Form::Legacy, Trim(UnscrambleText(value))};
    } catch (const UnscrambleError &) {
        throw PasswordReadError();
    }
}

bool CheckAccessPassword(const QString &typed)
{
    const StoredPassword stored = ReadStoredPassword();
    const QString comparisonForm = PasswordComparisonForm(typed);
    switch (stored.form) {
    case StoredPassword::Form::Empty:
        return false;
    case StoredPassword::Form::Hash:
        return verifyHash(stored.value, comparisonForm);
    case StoredPassword::Form::Legacy:
        if (stored.value.isEmpty() || comparisonForm != stored.value)
            return false;
        // The older form turns back into the password: replace it now that
        // we know the password. Failing to do so must not block the user.
        try {
            WriteStoredPassword(typed);
        } catch (...) {
        }
        return true;
    }
    return false;
}

void WriteStoredPassword(const QString &newPassword, const QString &filePath)
{
    ensureSodium();
    const QByteArray secret = PasswordComparisonForm(newPassword).toUtf8();
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, secret.constData(), static_cast<unsigned long long>(secret.size()),
                          currentLimits().opsLimit, currentLimits().memLimit) != 0)
        throw IoError(QStringLiteral("Memoria insufficiente per proteggere la password."));
    // A file that exists but cannot be read would load as empty and its
    // other entries would be lost on saving.
    if (QFile::exists(filePath)) {
        QFile existing(filePath);
        if (!existing.open(QIODevice::ReadOnly))
            throw IoError(QStringLiteral("Impossibile leggere il file %1: %2").arg(filePath, existing.errorString()));
    }
    IniFile file = IniFile::load(filePath);
    file.setValue(Section, Key, QString::fromLatin1(hash));
    file.save(filePath);
}
