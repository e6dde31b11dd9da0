#pragma once

// The key file of an encrypted diary ("<name>.dia-key", beside it; the
// catalogue's "*.dia" never lists it). It holds the diary's random data key,
// wrapped (XChaCha20-Poly1305) under a key derived with Argon2id from the
// access password's comparison form, and what is needed to derive that key
// again. Every byte of the file is authenticated: a flipped bit anywhere
// fails to open.
//
// Layout (numbers little-endian), 128 bytes:
//   "OMBKEY"       6  magic
//   version        2  1
//   opslimit       8  Argon2id passes
//   memlimit       8  Argon2id memory, in bytes
//   salt          16
//   nonce         24
//   wrapped key   48  the 32-byte data key and its 16-byte MAC
//   reserved      16  zero
// The associated data of the wrapping is everything before the wrapped key.

#include "storage/ReservedCipher.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace DiaryKey {

// The costs of the derivation a new key file records.
struct Costs
{
    unsigned long long opsLimit;
    size_t memLimit;
};
// What the program uses: Argon2id's interactive costs, as the password file.
Costs defaultCosts();
// Tests may make the derivation cheap; the file records what was used.
void setCosts(Costs costs);

inline constexpr qsizetype FileSize = 128;

QString keyPathOf(const QString &archivePath);

// What opening a key file with a password gave.
enum class Outcome { Opened, WrongPassword, Malformed };

// A new key file's bytes for `key`, wrapped under `passwordForm` (the
// password's comparison form).
QByteArray wrap(const DataKey &key, const QString &passwordForm);

// Opens a key file's bytes with a password's comparison form.
Outcome unwrap(const QByteArray &file, const QString &passwordForm, std::optional<DataKey> &key);

// Reads the key file of a diary: a regular file of exactly FileSize bytes,
// never through a link. Throws IoError with an Italian reason otherwise
// (missing, a FIFO, huge, truncated).
QByteArray read(const QString &archivePath);

// Writes (or replaces whole) the key file of a diary, owner-only, through
// the safe-file module. Throws IoError.
void write(const QString &archivePath, const QByteArray &file);

// Whether a diary has a key file, that is, is encrypted.
bool isEncrypted(const QString &archivePath);

} // namespace DiaryKey
