#pragma once

// Every call into libsodium the program makes: the one AEAD (XChaCha20-
// Poly1305 IETF) that seals a diary's key and its pages' texts, Argon2id for
// the password file and the key files, the generic hash of the journal and of the copies, random bytes, and memory
// locked against swapping. Nothing else includes <sodium.h>, so the library is started one way and its constants are
// spelled once.
//
// The library starts at the first call that needs it. Starting fails only
// when the system cannot give it random numbers; then nothing here may run,
// and every entry point throws IoError with the Italian reason, which the
// callers report as they report a file that cannot be read or written.

#include "access/DataKey.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstddef>
#include <memory>
#include <optional>
#include <span>

namespace Sodium {

// Starts the library once; throws IoError when it cannot start.
void ready();

inline constexpr int KeySize = DataKey::Size;
inline constexpr int NonceSize = 24;
inline constexpr int MacSize = 16;
inline constexpr int SaltSize = 16;
inline constexpr int HashSize = 32;
// A password hash string, its terminating zero included.
inline constexpr int HashStringSize = 128;
// The shortest hash a password hash string may hold.
inline constexpr int HashMinSize = 16;

// Seals `plain` under `key` and a fresh use of `nonce`, bound to `ad`; the
// sealed bytes (plain.size() + MacSize) go to `sealed`.
void seal(std::span<unsigned char> sealed, QByteArrayView plain, QByteArrayView ad, QByteArrayView nonce,
          const DataKey &key);
// Opens what seal made into `plain` (sealed.size() - MacSize bytes); false
// when the bytes, the associated data, the nonce or the key differ.
bool open(std::span<unsigned char> plain, QByteArrayView sealed, QByteArrayView ad, QByteArrayView nonce,
          const DataKey &key);

void randomBytes(std::span<unsigned char> out);
inline void randomBytes(char *out, std::size_t size)
{
    randomBytes({reinterpret_cast<unsigned char *>(out), size});
}

// The generic hash (BLAKE2b, no key) of `bytes`, out.size() bytes long.
void genericHash(std::span<unsigned char> out, QByteArrayView bytes);

// The generic hash (BLAKE2b, no key, HashSize bytes) of bytes handed over
// piece by piece, as a copy reads a file.
class StreamHash
{
public:
    StreamHash();
    ~StreamHash();
    StreamHash(const StreamHash &) = delete;
    StreamHash &operator=(const StreamHash &) = delete;

    void add(QByteArrayView bytes);
    QByteArray result();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// Compares in a time that does not depend on where the bytes differ.
bool equalSecretly(QByteArrayView a, QByteArrayView b);

// Standard base64 without padding, the whole text or nothing; at most
// `maxBytes` bytes.
std::optional<QByteArray> base64Decode(QByteArrayView text, std::size_t maxBytes);

// The costs of an Argon2id derivation, and their ceilings: a file may ask
// for any costs from the minimum to libsodium's "sensitive" ones; above them
// a hand-made file could freeze the program for hours or take all memory.
struct Costs
{
    unsigned long long opsLimit;
    std::size_t memLimit;
    friend bool operator==(const Costs &, const Costs &) = default;
};
Costs interactiveCosts();
// What a new password hash or key slot costs: libsodium's "moderate" costs
// (3 passes over 256 MiB).
Costs moderateCosts();
Costs minimumCosts();
// The ceilings: libsodium's "sensitive" costs.
Costs highestCosts();
bool withinCeilings(Costs costs);

// What a new password hash or key slot costs: the moderate costs, unless a
// test stands in cheaper ones. An empty value puts the moderate costs back.
Costs costs();
void setStandIn(std::optional<Costs> costs);
// Whether a hash or slot made at `stored` costs less than a new one would,
// in passes or in memory: the next time its password is proven, it is made
// again at costs().
bool belowCosts(Costs stored);

// Argon2id of `password` with `salt` (SaltSize bytes) into `out`; false only
// when it could not be computed (memory refused).
bool deriveKey(std::span<unsigned char> out, QByteArrayView password, QByteArrayView salt, Costs costs);
// A password hash string ("$argon2id$v=19$m=...") at the given costs; empty
// when it could not be computed.
QByteArray hashString(QByteArrayView password, Costs costs);

// Memory locked against swapping, guarded, and wiped when freed; nullptr
// when refused.
void *allocateLocked(std::size_t size);
void freeLocked(void *bytes);
void wipe(void *bytes, std::size_t size);

} // namespace Sodium
