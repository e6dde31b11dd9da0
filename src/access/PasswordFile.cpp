#include "access/PasswordFile.h"

#include "access/Crypt.h"
#include "access/Sodium.h"
#include "platform/IniFile.h"
#include "platform/IoError.h"
#include "platform/ProgramFolder.h"
#include "platform/Text.h"

#include <QByteArrayView>
#include <QList>

#include <algorithm>
#include <limits>
#include <optional>

namespace {
const QString Section = QStringLiteral("Accesso");
const QString Key = QStringLiteral("Valore");
// "1" while the hash is of a password the file once held in the older
// scrambled form, which anyone who had the file could read: such a password
// protects no diary key until it is changed.
const QString ReversibleKey = QStringLiteral("Reversibile");

enum class Reversible { Clear, Set, Keep };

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
    if (!printable || value.size() >= Sodium::HashStringSize || !QByteArrayView(ascii).startsWith(Prefix))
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
    if (!kib || !passes || !lanes || *lanes != 1 || *kib * 1024 > std::numeric_limits<std::size_t>::max() ||
        !Sodium::withinCeilings({*passes, std::size_t(*kib * 1024)}))
        throw PasswordReadError();
    const auto salt = Sodium::base64Decode(parts[1], Sodium::SaltSize);
    const auto hash = Sodium::base64Decode(parts[2], Sodium::HashStringSize);
    if (!salt || salt->size() != Sodium::SaltSize || !hash || hash->size() < Sodium::HashMinSize)
        throw PasswordReadError();
    return {*passes, std::size_t(*kib * 1024), *salt, *hash};
}

// libsodium's own check answers -1 both for a wrong password and for a
// check it could not carry out (memory refused), which would show a read
// failure as "password errata". Computing the hash ourselves tells them
// apart: crypto_pwhash fails only when it cannot compute.
bool verifyHash(const Argon2idHash &hash, const QString &comparisonForm)
{
    const QByteArray secret = comparisonForm.toUtf8();
    QByteArray computed(hash.hash.size(), '\0');
    if (!Sodium::deriveKey({reinterpret_cast<unsigned char *>(computed.data()), std::size_t(computed.size())}, secret,
                           hash.salt, {hash.opsLimit, hash.memLimit}))
        throw PasswordReadError();
    return Sodium::equalSecretly(computed, hash.hash);
}
void storeHash(const QString &newPassword, const QString &filePath, Reversible reversible)
{
    const QByteArray secret = PasswordComparisonForm(newPassword).toUtf8();
    const QByteArray hash = Sodium::hashString(secret, Sodium::costs());
    if (hash.isEmpty())
        throw IoError(QStringLiteral("Memoria insufficiente per proteggere la password."));
    // A file that exists but cannot be read is refused by save(), so its
    // other entries are never lost.
    IniFile file = IniFile::load(filePath);
    file.setValue(Section, Key, QString::fromLatin1(hash));
    if (reversible == Reversible::Set)
        file.setValue(Section, ReversibleKey, QStringLiteral("1"));
    else if (reversible == Reversible::Clear && !file.value(Section, ReversibleKey).isEmpty())
        file.setValue(Section, ReversibleKey, QString());
    file.save(filePath);
}
} // namespace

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
    Sodium::ready();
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
    case StoredPassword::Form::Hash: {
        const Argon2idHash hash = decodeHash(stored.value);
        if (!verifyHash(hash, comparisonForm))
            return false;
        // A hash made at lower costs than a new one is made again at the
        // program's costs, now that the password is known. Failing to do so
        // must not block the user: the old hash still stands.
        if (Sodium::belowCosts({hash.opsLimit, hash.memLimit})) {
            try {
                storeHash(typed, PasswordFilePath(), Reversible::Keep);
            } catch (...) {
            }
        }
        return true;
    }
    case StoredPassword::Form::Legacy:
        if (stored.value.isEmpty() || comparisonForm != stored.value)
            return false;
        // The older form turns back into the password: replace it now that
        // we know the password. Failing to do so must not block the user.
        try {
            storeHash(typed, PasswordFilePath(), Reversible::Set);
        } catch (...) {
        }
        return true;
    }
    return false;
}

void WriteStoredPassword(const QString &newPassword, const QString &filePath)
{
    storeHash(newPassword, filePath, Reversible::Clear);
}

bool StoredPasswordWasReversible(const QString &filePath)
{
    if (ReadStoredPassword(filePath).form == StoredPassword::Form::Legacy)
        return true;
    return IniFile::load(filePath).value(Section, ReversibleKey) == QStringLiteral("1");
}

qsizetype PasswordLength(QByteArrayView utf8)
{
    // Every character starts with a byte that is no continuation byte.
    return std::count_if(utf8.cbegin(), utf8.cend(), [](char byte) { return (byte & 0xC0) != 0x80; });
}
