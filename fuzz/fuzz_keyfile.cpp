// The key file of an encrypted diary, as read from the disk, on any bytes.
// The first input byte picks whether the file is the input itself or a real
// key file changed at one place: one slot, as a new diary's, or two, as a
// change of password leaves it (the new password's slot, then the old one's).
// Properties: reading either refuses the file or hands over exactly its
// bytes, of one of the two sizes; a file is well-formed only with one or two
// slots and costs within the ceilings; a real file opens with its password
// and gives back its key, and a slot changed at any byte never opens; bytes
// that are not a real file never open. A two-slot file opened with the new
// password settles into one slot that the new password opens, giving the same
// key, and the old one never. The costs of a well-formed input are lowered
// before it is tried, so that a run is not spent deriving keys.

#include "FuzzSupport.h"

#include "access/DiaryKey.h"
#include "access/Sodium.h"
#include "platform/IoError.h"

#include <QtEndian>

#include <cstdint>
#include <optional>

namespace {

const QString NewPassword = QStringLiteral("SEGRETA");
const QString OldPassword = QStringLiteral("VECCHIA");

// A key file as a change of password leaves it before the old slot goes,
// made once by the change's own code, and its key.
struct TwoSlots
{
    std::optional<DataKey> key;
    QByteArray file;
};

const TwoSlots &twoSlots()
{
    static const TwoSlots made = [] {
        TwoSlots two;
        const QString folder = fuzz::scratchFile(QStringLiteral("cambio"));
        FUZZ_CHECK(QDir().mkpath(folder));
        const QString diary = folder + QStringLiteral("/diario.dia");
        two.key = DataKey::random();
        DiaryKey::write(diary, DiaryKey::wrap(*two.key, OldPassword));
        DiaryKey::Rewrap rewrap(folder + u'/', OldPassword, NewPassword);
        two.file = DiaryKey::read(diary);
        FUZZ_CHECK(two.file.size() == DiaryKey::MaxFileSize);
        return two;
    }();
    return made;
}

} // namespace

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
    const bool two = real && (data[0] & 2) != 0;
    const int where = data[1];
    QByteArray file = fuzz::bytesOf(data + 2, size - 2).toByteArray();
    const DataKey oneSlotKey = DataKey::random();
    const DataKey &key = two ? *twoSlots().key : oneSlotKey;
    // The slot changed, -1 for none (or the header).
    int changedSlot = -1;
    if (real) {
        file = two ? twoSlots().file : DiaryKey::wrap(key, NewPassword);
        if (where != 0) {
            const qsizetype at = where % file.size();
            file[at] = char(file[at] ^ 0x01);
            if (at >= DiaryKey::HeaderSize)
                changedSlot = int((at - DiaryKey::HeaderSize) / DiaryKey::SlotSize);
        }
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
    QByteArray settled;
    const DiaryKey::Outcome outcome = DiaryKey::unwrap(file, NewPassword, opened, settled);
    // A header changed never leaves the file well-formed.
    FUZZ_CHECK(!real || where == 0 || changedSlot >= 0);
    const bool newOpens = real && (where == 0 || changedSlot != 0);
    FUZZ_CHECK((outcome == DiaryKey::Outcome::Opened) == newOpens);
    if (newOpens)
        FUZZ_CHECK(std::memcmp(opened->bytes(), key.bytes(), DataKey::Size) == 0);
    if (!two)
        return 0;
    std::optional<DataKey> byOld;
    const bool oldOpens = where == 0 || changedSlot != 1;
    FUZZ_CHECK((DiaryKey::unwrap(file, OldPassword, byOld) == DiaryKey::Outcome::Opened) == oldOpens);
    if (oldOpens)
        FUZZ_CHECK(std::memcmp(byOld->bytes(), key.bytes(), DataKey::Size) == 0);
    if (newOpens) {
        FUZZ_CHECK(settled.size() == DiaryKey::HeaderSize + DiaryKey::SlotSize && DiaryKey::isWellFormed(settled));
        std::optional<DataKey> again;
        FUZZ_CHECK(DiaryKey::unwrap(settled, NewPassword, again) == DiaryKey::Outcome::Opened);
        FUZZ_CHECK(std::memcmp(again->bytes(), key.bytes(), DataKey::Size) == 0);
        FUZZ_CHECK(DiaryKey::unwrap(settled, OldPassword, again) == DiaryKey::Outcome::WrongPassword);
    }
    return 0;
}
