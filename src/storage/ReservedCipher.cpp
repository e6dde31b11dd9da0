#include "storage/ReservedCipher.h"

#include <QtEndian>

#include <sodium.h>

#include <cstring>
#include <new>
#include <utility>

namespace {

constexpr char Tag[4] = {'O', 'M', 'C', '1'};
constexpr int NonceAt = 1 + int(sizeof Tag);
constexpr int NonceSize = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr int CipherAt = NonceAt + NonceSize;
constexpr int MacSize = crypto_aead_xchacha20poly1305_ietf_ABYTES;
// Everything but the leading zero, the tag, the nonce, the MAC and the
// field's last byte holds the padded text.
constexpr int PaddedSize = ReservedFieldLayout.width - CipherAt - MacSize - 1;

void ready()
{
    [[maybe_unused]] static const int done = sodium_init();
}

// The padded text of a page, in memory locked against swapping: one buffer
// per thread, wiped after each use. Taking fresh guarded memory for every
// page maps, locks and unmaps pages each time, which over a whole diary
// costs many times the cipher itself.
unsigned char *paddedBuffer()
{
    thread_local const struct Buffer
    {
        unsigned char *bytes = static_cast<unsigned char *>(sodium_malloc(PaddedSize));
        ~Buffer() { sodium_free(bytes); } // wipes before it frees
    } buffer;
    if (!buffer.bytes)
        throw std::bad_alloc();
    return buffer.bytes;
}

// What the ciphertext is bound to: the tag and the page number.
QByteArray associatedData(int number)
{
    QByteArray data(sizeof Tag + 4, Qt::Uninitialized);
    std::memcpy(data.data(), Tag, sizeof Tag);
    qToLittleEndian<quint32>(quint32(number), data.data() + sizeof Tag);
    return data;
}

constexpr int FieldSize = ReservedFieldLayout.width;

// The length of the text before its padding. The padded text was
// authenticated before this runs, so its time tells nobody anything, and a
// plain scan from the end is many times quicker than sodium_unpad's, which
// walks the whole block in constant time.
bool unpad(const unsigned char *padded, size_t &length)
{
    size_t end = PaddedSize;
    while (end > 0 && padded[end - 1] == 0)
        --end;
    if (end == 0 || padded[end - 1] != 0x80)
        return false;
    length = end - 1;
    return true;
}

char *field(TScheda &record)
{
    return ReservedFieldOf(record);
}

} // namespace

namespace ReservedCipher {

const int UsableSize = PaddedSize - 1; // sodium_pad always adds one byte at least

QByteArrayView fieldOf(const TScheda &record)
{
    return ReservedFieldOf(record);
}

bool isSealed(QByteArrayView field)
{
    return field.size() == FieldSize && field[0] == 0 && std::memcmp(field.data() + 1, Tag, sizeof Tag) == 0;
}

void seal(TScheda &record, int number, QByteArrayView text, const DataKey &key)
{
    ready();
    Q_ASSERT(text.size() <= UsableSize);
    unsigned char *padded = paddedBuffer();
    const size_t length = size_t(std::min<qsizetype>(text.size(), UsableSize));
    if (length > 0)
        std::memcpy(padded, text.data(), length);
    // ISO/IEC 7816-4 padding to the one size, the bytes sodium_pad writes:
    // 0x80, then zeros.
    padded[length] = 0x80;
    std::memset(padded + length + 1, 0, PaddedSize - length - 1);
    const size_t paddedLength = PaddedSize;

    char *bytes = field(record);
    std::memset(bytes, 0, FieldSize);
    std::memcpy(bytes + 1, Tag, sizeof Tag);
    unsigned char *nonce = reinterpret_cast<unsigned char *>(bytes + NonceAt);
    randombytes_buf(nonce, NonceSize);
    const QByteArray ad = associatedData(number);
    unsigned long long written = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(reinterpret_cast<unsigned char *>(bytes + CipherAt), &written, padded,
                                               paddedLength, reinterpret_cast<const unsigned char *>(ad.constData()),
                                               size_t(ad.size()), nullptr, nonce, key.bytes());
    sodium_memzero(padded, PaddedSize);
}

std::optional<QByteArray> open(QByteArrayView field, int number, const DataKey &key)
{
    ready();
    if (!isSealed(field))
        return std::nullopt;
    const char *bytes = field.data();
    unsigned char *padded = paddedBuffer();
    const QByteArray ad = associatedData(number);
    unsigned long long length = 0;
    std::optional<QByteArray> text;
    size_t unpadded = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(
            padded, &length, nullptr, reinterpret_cast<const unsigned char *>(bytes + CipherAt), PaddedSize + MacSize,
            reinterpret_cast<const unsigned char *>(ad.constData()), size_t(ad.size()),
            reinterpret_cast<const unsigned char *>(bytes + NonceAt), key.bytes()) == 0 &&
        length == PaddedSize && unpad(padded, unpadded))
        text = QByteArray(reinterpret_cast<const char *>(padded), qsizetype(unpadded));
    sodium_memzero(padded, PaddedSize);
    return text;
}

} // namespace ReservedCipher
