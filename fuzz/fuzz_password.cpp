// The stored password value on any file: whatever the value, reading it
// gives the empty form, a hash the program can verify, or the older
// scrambled form, or refuses it; an accepted hash never asks for more than
// libsodium's sensitive limits, so no file can freeze the login. Values in
// the older form check against their password and are then replaced by a
// hash that checks the same; a hash made here checks its own password only.
//
// Input: the bytes that follow "Valore=" in the password file.

#include "FuzzSupport.h"

#include "access/Crypt.h"
#include "access/PasswordFile.h"
#include "access/Sodium.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"
#include "platform/Text.h"

#include <cstdint>
#include <optional>

namespace {

// The costs a hash string names, read here on their own so that the
// program's decoding is checked against them.
struct Costs
{
    unsigned long long kib = 0;
    unsigned long long passes = 0;
    unsigned long long lanes = 0;
};

std::optional<unsigned long long> number(const QString &text)
{
    bool ok = false;
    const unsigned long long value = text.toULongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

std::optional<Costs> costsOf(const QString &hash)
{
    const QStringList parts = hash.split(u'$');
    if (parts.size() < 4)
        return std::nullopt;
    const QStringList costs = parts[3].split(u',');
    if (costs.size() != 3)
        return std::nullopt;
    const auto kib = number(costs[0].mid(2));
    const auto passes = number(costs[1].mid(2));
    const auto lanes = number(costs[2].mid(2));
    if (!kib || !passes || !lanes)
        return std::nullopt;
    return Costs{*kib, *passes, *lanes};
}

// Hashes cheap enough to verify thousands of times in a run.
bool cheap(const Costs &costs)
{
    return costs.kib <= 256 && costs.passes <= 2;
}

bool check(const QString &typed)
{
    try {
        return CheckAccessPassword(typed);
    } catch (const PasswordReadError &) {
        FUZZ_CHECK(false);
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = [] {
        ProgramFolder::setStandIn(fuzz::scratchFolder());
        Sodium::setStandIn(Sodium::minimumCosts());
        return true;
    }();
    (void)ready;
    if (size > 4096)
        return 0;

    const QString path = PasswordFilePath();
    fuzz::writeFile(path, QByteArray("[Accesso]\r\nValore=").append(fuzz::bytesOf(data, size)));
    const QString value = IniFile::load(path).value(QStringLiteral("Accesso"), QStringLiteral("Valore"));

    StoredPassword stored;
    try {
        stored = ReadStoredPassword(path);
    } catch (const PasswordReadError &) {
        // Refused: a hash it cannot verify, or a scrambled value with a pair
        // that is not hexadecimal.
        if (!value.startsWith(u'$')) {
            bool scrambled = true;
            try {
                UnscrambleText(value);
            } catch (const UnscrambleError &) {
                scrambled = false;
            }
            FUZZ_CHECK(!scrambled);
        }
        return 0;
    }

    switch (stored.form) {
    case StoredPassword::Form::Empty:
        FUZZ_CHECK(value.isEmpty());
        FUZZ_CHECK(!check(QString()));
        break;
    case StoredPassword::Form::Hash: {
        FUZZ_CHECK(stored.value == value);
        FUZZ_CHECK(value.startsWith(QStringLiteral("$argon2id$v=19$")));
        const std::optional<Costs> costs = costsOf(value);
        FUZZ_CHECK(costs);
        FUZZ_CHECK(costs->lanes == 1);
        FUZZ_CHECK(costs->passes >= Sodium::minimumCosts().opsLimit &&
                   costs->passes <= Sodium::highestCosts().opsLimit);
        FUZZ_CHECK(costs->kib * 1024 >= Sodium::minimumCosts().memLimit &&
                   costs->kib * 1024 <= Sodium::highestCosts().memLimit);
        // Verifying must give an answer, right or wrong, never a read error.
        if (cheap(*costs))
            check(QStringLiteral("PASSWORD"));
        break;
    }
    case StoredPassword::Form::Legacy: {
        FUZZ_CHECK(!value.startsWith(u'$'));
        FUZZ_CHECK(stored.value == Trim(UnscrambleText(value)));
        const QString password = stored.value;
        // Only passwords kept in their comparison form can ever match.
        if (password.isEmpty() || PasswordComparisonForm(password) != password) {
            FUZZ_CHECK(!check(password));
            break;
        }
        FUZZ_CHECK(check(password));
        // The match replaced the older form with a hash of the same password.
        const StoredPassword replaced = ReadStoredPassword(path);
        FUZZ_CHECK(replaced.form == StoredPassword::Form::Hash);
        FUZZ_CHECK(check(password));
        QString lower = password;
        for (QChar &c : lower) {
            if (c >= u'A' && c <= u'Z')
                c = QChar(char16_t(c.unicode() + 32));
        }
        FUZZ_CHECK(check(lower));
        FUZZ_CHECK(!check(password + u'X'));
        break;
    }
    }
    return 0;
}
