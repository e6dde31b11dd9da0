#include "storage/ReservedCipher.h"

#include "access/SecretBytes.h"
#include "access/Sodium.h"

#include <QtEndian>

#include <cstring>
#include <utility>

namespace {

constexpr char Tag[4] = {'O', 'M', 'C', '1'};
constexpr int NonceAt = 1 + int(sizeof Tag);
constexpr int NonceSize = Sodium::NonceSize;
constexpr int CipherAt = NonceAt + NonceSize;
constexpr int MacSize = Sodium::MacSize;
// Everything but the leading zero, the tag, the nonce, the MAC and the
// field's last byte holds the padded text.
constexpr int PaddedSize = ReservedFieldLayout.width - CipherAt - MacSize - 1;

// The padded text of a page, in memory locked against swapping: one buffer
// per thread, wiped after each use. Taking fresh guarded memory for every
// page maps, locks and unmaps pages each time, which over a whole diary
// costs many times the cipher itself.
SecretBytes &paddedBuffer()
{
    thread_local SecretBytes buffer(PaddedSize);
    return buffer;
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

const int NonceBytes = NonceSize;

void seal(TScheda &record, int number, QByteArrayView text, const DataKey &key)
{
    char nonce[NonceSize];
    Sodium::randomBytes(nonce, sizeof nonce);
    seal(record, number, text, key, QByteArrayView(nonce, NonceSize));
}

void seal(TScheda &record, int number, QByteArrayView text, const DataKey &key, QByteArrayView nonce)
{
    Q_ASSERT(text.size() <= UsableSize);
    Q_ASSERT(nonce.size() == NonceSize);
    SecretBytes &buffer = paddedBuffer();
    unsigned char *padded = buffer.data();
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
    std::memcpy(bytes + NonceAt, nonce.data(), NonceSize);
    Sodium::seal({reinterpret_cast<unsigned char *>(bytes + CipherAt), paddedLength + MacSize}, buffer.view(),
                 associatedData(number), QByteArrayView(bytes + NonceAt, NonceSize), key);
    buffer.wipe();
}

std::optional<QByteArray> open(QByteArrayView field, int number, const DataKey &key)
{
    if (!isSealed(field))
        return std::nullopt;
    const char *bytes = field.data();
    SecretBytes &buffer = paddedBuffer();
    unsigned char *padded = buffer.data();
    std::optional<QByteArray> text;
    size_t unpadded = 0;
    if (Sodium::open({padded, std::size_t(PaddedSize)}, QByteArrayView(bytes + CipherAt, PaddedSize + MacSize),
                     associatedData(number), QByteArrayView(bytes + NonceAt, NonceSize), key) &&
        unpad(padded, unpadded))
        text = QByteArray(reinterpret_cast<const char *>(padded), qsizetype(unpadded));
    buffer.wipe();
    return text;
}

} // namespace ReservedCipher
