#pragma once

// The reserved text of an encrypted diary, sealed inside its own field.
//
// The field (5001 bytes, the text and its terminator in a plain diary)
// starts with a zero byte, so that a program that knows nothing of the
// cipher reads an empty reserved text and every other field as it is. After
// it: a tag, a random 24-byte nonce, and the XChaCha20-Poly1305 ciphertext of
// the text padded to one fixed size, with its 16-byte MAC. The associated
// data binds the page number, so a page moved or swapped by hand fails to
// open rather than showing another page's text. The field's last byte stays
// zero.

#include "access/DataKey.h"
#include "storage/Record.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace ReservedCipher {

// The most bytes of stored text (Windows-1252, line breaks as CR LF) that an
// encrypted field holds.
extern const int UsableSize;

// The whole reserved-text field of a record, all its bytes.
QByteArrayView fieldOf(const TScheda &record);

// Whether the field holds a sealed text: its first byte zero, the tag after.
bool isSealed(QByteArrayView field);
inline bool isSealed(const TScheda &record)
{
    return isSealed(fieldOf(record));
}

// Seals `text` (stored bytes, at most UsableSize) into the field of page
// `number` (1-based).
void seal(TScheda &record, int number, QByteArrayView text, const DataKey &key);

// The bytes of the random nonce each seal takes.
extern const int NonceBytes;

// The same with a nonce of NonceBytes random bytes drawn by the caller,
// which may draw many at once: a nonce is never used twice.
void seal(TScheda &record, int number, QByteArrayView text, const DataKey &key, QByteArrayView nonce);

// The stored bytes of a sealed text; nothing when the field does not open
// with this key for this page number (another key, another page, damage).
std::optional<QByteArray> open(QByteArrayView field, int number, const DataKey &key);
inline std::optional<QByteArray> open(const TScheda &record, int number, const DataKey &key)
{
    return open(fieldOf(record), number, key);
}

} // namespace ReservedCipher
