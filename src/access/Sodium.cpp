/*
 * Wraps libsodium behind spans, byte views and plain results. Work that needs the library started
 * goes through ready() first, so callers have no set-up step; freeing and wiping call straight
 * through. A refusal comes back as false, an empty value or a null pointer, while a library that
 * cannot start is thrown as IoError. The costs of new password hashes come from one replaceable
 * value behind costs() and setStandIn().
 */
#include "access/Sodium.h"

#include "platform/IoError.h"

#include <sodium.h>

namespace Sodium {

// The header spells these sizes as plain numbers because it does not include sodium.h; a mismatch
// stops the build here.
static_assert(KeySize == crypto_aead_xchacha20poly1305_ietf_KEYBYTES);
static_assert(NonceSize == crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
static_assert(MacSize == crypto_aead_xchacha20poly1305_ietf_ABYTES);
static_assert(SaltSize == crypto_pwhash_SALTBYTES);
static_assert(HashSize == crypto_generichash_BYTES);
static_assert(HashStringSize == crypto_pwhash_STRBYTES);
static_assert(HashMinSize == crypto_pwhash_BYTES_MIN);

namespace {

std::optional<Costs> &costsStandIn()
{
    static std::optional<Costs> standIn;
    return standIn;
}

const unsigned char *bytesOf(QByteArrayView view)
{
    return reinterpret_cast<const unsigned char *>(view.data());
}

} // namespace

void ready()
{
    // The static runs sodium_init() once, even with several threads arriving together. It returns
    // 1 when already started, hence >= 0. A failure is remembered too: later calls throw again
    // without a new try.
    static const bool started = sodium_init() >= 0;
    if (!started)
        throw IoError(QStringLiteral("Impossibile inizializzare la libreria crittografica."));
}

void seal(std::span<unsigned char> sealed, QByteArrayView plain, QByteArrayView ad, QByteArrayView nonce,
          const DataKey &key)
{
    ready();
    // Sizing the buffers is the caller's duty: 100 bytes of text need 116 in `sealed`, the last 16
    // being the authentication tag.
    Q_ASSERT(nonce.size() == NonceSize && sealed.size() == std::size_t(plain.size()) + MacSize);
    unsigned long long written = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        sealed.data(), &written, bytesOf(plain), static_cast<unsigned long long>(plain.size()), bytesOf(ad),
        static_cast<unsigned long long>(ad.size()), nullptr, bytesOf(nonce), key.bytes());
}

bool open(std::span<unsigned char> plain, QByteArrayView sealed, QByteArrayView ad, QByteArrayView nonce,
          const DataKey &key)
{
    ready();
    // The MacSize test must precede the subtraction: 10 sealed bytes would give -6, a huge number
    // once converted to size_t. Exactly 16 sealed bytes are valid and open to an empty text.
    if (nonce.size() != NonceSize || sealed.size() < MacSize || plain.size() != std::size_t(sealed.size() - MacSize))
        return false;
    unsigned long long length = 0;
    return crypto_aead_xchacha20poly1305_ietf_decrypt(
               plain.data(), &length, nullptr, bytesOf(sealed), static_cast<unsigned long long>(sealed.size()),
               bytesOf(ad), static_cast<unsigned long long>(ad.size()), bytesOf(nonce), key.bytes()) == 0 &&
           length == plain.size();
}

void randomBytes(std::span<unsigned char> out)
{
    ready();
    randombytes_buf(out.data(), out.size());
}

void genericHash(std::span<unsigned char> out, QByteArrayView bytes)
{
    ready();
    crypto_generichash(out.data(), out.size(), bytesOf(bytes), static_cast<unsigned long long>(bytes.size()), nullptr,
                       0);
}

struct StreamHash::State
{
    crypto_generichash_state state;
};

// The constructor starts the hash, add() feeds it in order, and result() closes it, so result() is
// called once, after the last piece.
StreamHash::StreamHash() : m_state(std::make_unique<State>())
{
    ready();
    crypto_generichash_init(&m_state->state, nullptr, 0, HashSize);
}

StreamHash::~StreamHash() = default;

void StreamHash::add(QByteArrayView bytes)
{
    crypto_generichash_update(&m_state->state, bytesOf(bytes), static_cast<unsigned long long>(bytes.size()));
}

QByteArray StreamHash::result()
{
    QByteArray sum(HashSize, '\0');
    crypto_generichash_final(&m_state->state, reinterpret_cast<unsigned char *>(sum.data()), HashSize);
    return sum;
}

bool equalSecretly(QByteArrayView a, QByteArrayView b)
{
    ready();
    // Sizes are compared first because sodium_memcmp reads a.size() bytes from both sides. A
    // difference in length therefore shows in the timing; the place of a differing byte does not.
    return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), std::size_t(a.size())) == 0;
}

std::optional<QByteArray> base64Decode(QByteArrayView text, std::size_t maxBytes)
{
    ready();
    QByteArray bytes(qsizetype(maxBytes), '\0');
    std::size_t length = 0;
    const char *end = nullptr;
    // Given `end`, the decoder stops at the first foreign character and still reports success, so
    // `end` must also reach the end of the text. "TWFu" gives 3 bytes; "TWFu!" stops at the fourth
    // character and is refused.
    if (sodium_base642bin(reinterpret_cast<unsigned char *>(bytes.data()), maxBytes, text.data(),
                          std::size_t(text.size()), nullptr, &length, &end,
                          sodium_base64_VARIANT_ORIGINAL_NO_PADDING) != 0 ||
        end != text.data() + text.size())
        return std::nullopt;
    bytes.truncate(qsizetype(length));
    return bytes;
}

Costs interactiveCosts()
{
    return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

Costs moderateCosts()
{
    return {crypto_pwhash_OPSLIMIT_MODERATE, crypto_pwhash_MEMLIMIT_MODERATE};
}

Costs minimumCosts()
{
    return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
}

Costs highestCosts()
{
    return {crypto_pwhash_OPSLIMIT_SENSITIVE, crypto_pwhash_MEMLIMIT_SENSITIVE};
}

bool withinCeilings(Costs costs)
{
    const Costs low = minimumCosts();
    const Costs high = highestCosts();
    return costs.opsLimit >= low.opsLimit && costs.opsLimit <= high.opsLimit && costs.memLimit >= low.memLimit &&
           costs.memLimit <= high.memLimit;
}

Costs costs()
{
    return costsStandIn().value_or(moderateCosts());
}

void setStandIn(std::optional<Costs> costs)
{
    costsStandIn() = costs;
}

bool belowCosts(Costs stored)
{
    const Costs wanted = costs();
    // Either shortfall is enough: against 3 passes over 256 MiB, a hash of 4 passes over 64 MiB is
    // still below.
    return stored.opsLimit < wanted.opsLimit || stored.memLimit < wanted.memLimit;
}

bool deriveKey(std::span<unsigned char> out, QByteArrayView password, QByteArrayView salt, Costs costs)
{
    ready();
    Q_ASSERT(salt.size() == SaltSize);
    // The same password, salt, costs and output length give the same key, so the salt and costs
    // must be kept for deriving it again.
    return crypto_pwhash(out.data(), out.size(), password.data(), static_cast<unsigned long long>(password.size()),
                         bytesOf(salt), costs.opsLimit, costs.memLimit, crypto_pwhash_ALG_ARGON2ID13) == 0;
}

QByteArray hashString(QByteArrayView password, Costs costs)
{
    ready();
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, password.data(), static_cast<unsigned long long>(password.size()), costs.opsLimit,
                          costs.memLimit) != 0)
        return {};
    // Reads up to the terminating zero, so the result is usually shorter than the array. libsodium
    // draws a new salt at each call, so equal passwords give different strings.
    return QByteArray(hash);
}

void *allocateLocked(std::size_t size)
{
    ready();
    // The block comes filled with a junk pattern, not zeros, which is why SecretBytes wipes it on
    // construction.
    return sodium_malloc(size);
}

void freeLocked(void *bytes)
{
    // Null is accepted, which a moved-from SecretBytes relies on.
    sodium_free(bytes);
}

void wipe(void *bytes, std::size_t size)
{
    sodium_memzero(bytes, size);
}

} // namespace Sodium
