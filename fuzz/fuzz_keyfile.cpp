// The key file of an encrypted diary, as read from the disk, on any bytes.
// The first input byte picks whether the file is the input itself or a real
// key file changed at one place. Properties: reading either refuses the file
// or hands over exactly its bytes, of one of the two sizes; a file is
// well-formed only with one or two slots and costs within the ceilings; a
// real file opens with its password and gives back its key, and changed at
// any byte it never opens; bytes that are not a real file never open. The
// costs of a well-formed input are lowered before it is tried, so that a run
// is not spent deriving keys.

#include "FuzzSupport.h"

#include "access/DiaryKey.h"
#include "access/Sodium.h"
#include "platform/IoError.h"

#include <QtEndian>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    static const bool cheap = [] {
        Sodium::setStandIn(Sodium::minimumCosts());
        return true;
    }();
    (void)cheap;
    const bool real = data[0] % 2 == 1;
    const int where = data[1];
    QByteArray file = fuzz::bytesOf(data + 2, size - 2).toByteArray();
    const DataKey key = DataKey::random();
    if (real) {
        file = DiaryKey::wrap(key, QStringLiteral("SEGRETA"));
        if (where != 0)
            file[where % file.size()] = char(file[where % file.size()] ^ 0x01);
    }

    const QString diary = fuzz::scratchFile(QStringLiteral("diario.dia"));
    fuzz::writeFile(DiaryKey::keyPathOf(diary), file);
    try {
        const QByteArray read = DiaryKey::read(diary);
        FUZZ_CHECK(read == file);
        FUZZ_CHECK(read.size() == DiaryKey::HeaderSize + DiaryKey::SlotSize || read.size() == DiaryKey::MaxFileSize);
    } catch (const IoError &) {
        FUZZ_CHECK(file.size() != DiaryKey::HeaderSize + DiaryKey::SlotSize && file.size() != DiaryKey::MaxFileSize);
    }

    if (!DiaryKey::isWellFormed(file)) {
        std::optional<DataKey> opened;
        FUZZ_CHECK(DiaryKey::unwrap(file, QStringLiteral("SEGRETA"), opened) == DiaryKey::Outcome::Malformed);
        FUZZ_CHECK(!opened);
        return 0;
    }
    if (!real) {
        // Lowered costs: the check is the format and the MAC, not the time.
        for (qsizetype slot = DiaryKey::HeaderSize; slot < file.size(); slot += DiaryKey::SlotSize) {
            qToLittleEndian<quint64>(Sodium::minimumCosts().opsLimit, file.data() + slot);
            qToLittleEndian<quint64>(Sodium::minimumCosts().memLimit, file.data() + slot + 8);
        }
    }
    std::optional<DataKey> opened;
    const DiaryKey::Outcome outcome = DiaryKey::unwrap(file, QStringLiteral("SEGRETA"), opened);
    const bool untouched = real && where == 0;
    FUZZ_CHECK((outcome == DiaryKey::Outcome::Opened) == untouched);
    if (untouched)
        FUZZ_CHECK(std::memcmp(opened->bytes(), key.bytes(), DataKey::Size) == 0);
    return 0;
}
