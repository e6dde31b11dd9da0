// The encrypted reserved text on any field bytes. The first byte of the input
// picks the page number, the second whether the field is the input itself or
// a text sealed from it and then changed at one place; the next two (little
// endian) pick that place, any of the field's bytes, and the bit flipped
// there. Properties: a field opens only
// when it is exactly what was sealed, for that page and that key, and then
// gives back exactly the text sealed; anything else fails to open; what opens
// is never longer than the usable size; a sealed field starts with a zero
// byte, so a plain reader sees an empty text and every other field intact.

#include "FuzzSupport.h"

#include "storage/Page.h"
#include "storage/ReservedCipher.h"

#include <cstdint>

namespace {

const DataKey &theKey()
{
    static const DataKey key = [] {
        DataKey k = DataKey::zeroed();
        for (int i = 0; i < DataKey::Size; ++i)
            k.data()[i] = static_cast<unsigned char>(i * 7 + 1);
        return k;
    }();
    return key;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const int testo = FieldLayoutOf(Field::Testo).offset;
    const int width = FieldLayoutOf(Field::Testo).width;
    if (size < 4)
        return 0;
    const int number = 1 + data[0] % 8;
    const int mode = data[1] % 4; // 0: the input is the field; 1: sealed as is; 2: a byte changed; 3: another page
    const int where = data[2] | data[3] << 8;
    // Every byte of the field, each with every bit: 65536 covers 13 rounds.
    const int changedAt = where % width;
    const int bit = where / width % 8;
    const QByteArrayView rest = fuzz::bytesOf(data + 4, size - 4);

    TScheda record;
    for (size_t i = 0; i < record.bytes.size(); ++i)
        record.bytes[i] = char(rest.isEmpty() ? 'a' : rest[qsizetype(i) % rest.size()]);
    const QByteArray text = rest.first(std::min<qsizetype>(rest.size(), ReservedCipher::UsableSize)).toByteArray();
    if (mode == 0) {
        const std::optional<QByteArray> opened = ReservedCipher::open(record, number, theKey());
        FUZZ_CHECK(!opened); // nobody forges a MAC
        return 0;
    }
    const TScheda before = record;
    ReservedCipher::seal(record, number, text, theKey());
    FUZZ_CHECK(ReservedCipher::isSealed(record));
    FUZZ_CHECK(record.bytes[size_t(testo)] == 0);
    FUZZ_CHECK(Page::FromRecord(record).Testo.isEmpty());
    FUZZ_CHECK(std::equal(before.bytes.begin(), before.bytes.begin() + testo, record.bytes.begin()));
    FUZZ_CHECK(
        std::equal(before.bytes.begin() + testo + width, before.bytes.end(), record.bytes.begin() + testo + width));

    int openAs = number;
    if (mode == 2) {
        const size_t at = size_t(testo + changedAt);
        record.bytes[at] = char(record.bytes[at] ^ (1 << bit));
    } else if (mode == 3) {
        openAs = number + 1 + where % 5;
    }
    const std::optional<QByteArray> opened = ReservedCipher::open(record, openAs, theKey());
    if (mode == 1) {
        FUZZ_CHECK(opened && *opened == text);
    } else {
        // The field's last byte carries nothing: a change there alone still opens.
        const bool lastByte = mode == 2 && changedAt == width - 1;
        FUZZ_CHECK(lastByte ? opened && *opened == text : !opened);
    }
    if (opened)
        FUZZ_CHECK(opened->size() <= ReservedCipher::UsableSize);
    return 0;
}
