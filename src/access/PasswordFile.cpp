#include "access/PasswordFile.h"

#include "access/Crypt.h"
#include "platform/IniFile.h"
#include "platform/IoError.h"
#include "platform/ProgramFolder.h"
#include "platform/Text.h"

#include <QByteArrayView>
#include <QList>

#include <algorithm>
#include <optional>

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

// A stored hash, as libsodium writes it:
// "$argon2id$v=19$m=<KiB>,t=<passes>,p=<lanes>$<salt>$<hash>", salt and hash
// in standard base64 without padding.
struct Argon2idHash
{
    unsigned long long opsLimit = 0;
    std::size_t memLimit = 0;
    QByteArray salt;
    QByteArray hash;
};

// A decimal number of 32 bits at most, as the format allows.
std::optional<unsigned long long> decimal(QByteArrayView text)
{
    if (text.isEmpty() || text.size() > 10 || (text.size() > 1 && text.front() == '0'))
        return std::nullopt;
    unsigned long long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + unsigned(c - '0');
    }
    if (value > 0xFFFFFFFFULL)
        return std::nullopt;
    return value;
}

std::optional<QByteArray> base64(QByteArrayView text, std::size_t maxBytes)
{
    QByteArray bytes(qsizetype(maxBytes), '\0');
    std::size_t length = 0;
    const char *end = nullptr;
    if (sodium_base642bin(reinterpret_cast<unsigned char *>(bytes.data()), maxBytes, text.data(),
                          std::size_t(text.size()), nullptr, &length, &end,
                          sodium_base64_VARIANT_ORIGINAL_NO_PADDING) != 0 ||
        end != text.data() + text.size())
        return std::nullopt;
    bytes.truncate(qsizetype(length));
    return bytes;
}

// The hash string taken apart. Anything this program cannot verify within
// the cost of a sensitive check is unreadable: a malformed string, another
// algorithm or version, several lanes (libsodium computes one), a cost above
// libsodium's sensitive limits (t=4294967295 would freeze the login for
// hours), a salt or hash of a length libsodium does not make.
Argon2idHash decodeHash(const QString &value)
{
    constexpr QByteArrayView Prefix = "$argon2id$v=19$";
    const bool printable =
        std::all_of(value.cbegin(), value.cend(), [](QChar c) { return c.unicode() > 0x20 && c.unicode() < 0x7F; });
    const QByteArray ascii = value.toLatin1();
    if (!printable || value.size() >= qsizetype(crypto_pwhash_STRBYTES) || !QByteArrayView(ascii).startsWith(Prefix))
        throw PasswordReadError();
    const QList<QByteArray> parts = ascii.sliced(Prefix.size()).split('$');
    if (parts.size() != 3)
        throw PasswordReadError();
    const QList<QByteArray> costs = parts[0].split(',');
    if (costs.size() != 3 || !costs[0].startsWith("m=") || !costs[1].startsWith("t=") || !costs[2].startsWith("p="))
        throw PasswordReadError();
    const auto kib = decimal(costs[0].sliced(2));
    const auto passes = decimal(costs[1].sliced(2));
    const auto lanes = decimal(costs[2].sliced(2));
    if (!kib || !passes || !lanes || *lanes != 1 || *passes < crypto_pwhash_OPSLIMIT_MIN ||
        *passes > crypto_pwhash_OPSLIMIT_SENSITIVE || *kib * 1024 < crypto_pwhash_MEMLIMIT_MIN ||
        *kib * 1024 > crypto_pwhash_MEMLIMIT_SENSITIVE)
        throw PasswordReadError();
    const auto salt = base64(parts[1], crypto_pwhash_SALTBYTES);
    const auto hash = base64(parts[2], crypto_pwhash_STRBYTES);
    if (!salt || salt->size() != qsizetype(crypto_pwhash_SALTBYTES) || !hash ||
        hash->size() < qsizetype(crypto_pwhash_BYTES_MIN))
        throw PasswordReadError();
    return {*passes, std::size_t(*kib * 1024), *salt, *hash};
}

// libsodium's own check answers -1 both for a wrong password and for a
// check it could not carry out (memory refused), which would show a read
// failure as "password errata". Computing the hash ourselves tells them
// apart: crypto_pwhash fails only when it cannot compute.
bool verifyHash(const QString &stored, const QString &comparisonForm)
{
    const Argon2idHash hash = decodeHash(stored);
    const QByteArray secret = comparisonForm.toUtf8();
    QByteArray computed(hash.hash.size(), '\0');
    if (crypto_pwhash(reinterpret_cast<unsigned char *>(computed.data()),
                      static_cast<unsigned long long>(computed.size()), secret.constData(),
                      static_cast<unsigned long long>(secret.size()),
                      reinterpret_cast<const unsigned char *>(hash.salt.constData()), hash.opsLimit, hash.memLimit,
                      crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw PasswordReadError();
    return sodium_memcmp(computed.constData(), hash.hash.constData(), std::size_t(computed.size())) == 0;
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
    return ProgramFolder::file(QString::fromLatin1(PasswordFileName));
}

QString PasswordComparisonForm(const QString &typed)
{
    return Trim(AsciiUpper(typed));
}

StoredPassword ReadStoredPassword(const QString &filePath)
{
    ensureSodium();
    // A file that is there but cannot be read (a link, even a dangling one,
    // no read permission, a folder in its place) is no empty password: that
    // would answer every entry, the old one at a change included, with
    // "wrong password", and the user could not find out why.
    const IniFile file = IniFile::load(filePath);
    if (file.unreadable())
        throw PasswordReadError();
    const QString value = file.value(Section, Key);
    if (value.isEmpty())
        return {};
    if (isHashString(value)) {
        decodeHash(value);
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
    // A file that exists but cannot be read is refused by save(), so its
    // other entries are never lost.
    IniFile file = IniFile::load(filePath);
    file.setValue(Section, Key, QString::fromLatin1(hash));
    file.save(filePath);
}
