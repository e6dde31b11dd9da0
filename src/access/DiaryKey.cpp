/*
 * Keeps a diary's data key in a file beside the archive, wrapped under one password or, during a
 * password change, under two. A file is a header and one or two slots; a slot holds the derivation
 * costs, salt, nonce and sealed key, so a password is tried by deriving a wrapping key from it and
 * opening the slot. Opening may also yield a settled file, with a single slot at current costs,
 * which settle writes back. Rewrap changes the password of a folder in two phases: its constructor
 * leaves files that both passwords open, then finish drops the old slot or rollBack restores the
 * original bytes.
 */
#include "access/DiaryKey.h"

#include "access/Sodium.h"
#include "platform/IoError.h"
#include "platform/SafeFile.h"

#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <new>

namespace DiaryKey {

namespace {

constexpr char Magic[6] = {'O', 'M', 'B', 'K', 'E', 'Y'};
constexpr quint16 Version = 1;
// The version is two little-endian bytes at 6 and the slot count is the byte at 8. The rest of the
// header must be zero, which slotsOf enforces.
constexpr qsizetype VersionAt = sizeof Magic;
constexpr qsizetype CountAt = VersionAt + 2;
// Within a slot:
constexpr qsizetype OpsAt = 0;
constexpr qsizetype MemAt = 8;
constexpr qsizetype SaltAt = 16;
constexpr qsizetype NonceAt = SaltAt + Sodium::SaltSize;
constexpr qsizetype WrappedAt = NonceAt + Sodium::NonceSize;
constexpr qsizetype WrappedSize = DataKey::Size + Sodium::MacSize;
// Ties the offsets above to the declared slot size, so a change to one field cannot silently shift
// where the next slot begins.
static_assert(WrappedAt + WrappedSize == SlotSize);

const QString Suffix = QStringLiteral("-key");

// What a slot's wrapping is bound to: the format and the slot's parameters.
QByteArray associatedData(const char *slot)
{
    QByteArray data(Magic, sizeof Magic);
    char version[2];
    qToLittleEndian<quint16>(Version, version);
    data.append(version, 2);
    // Everything before the wrapped key is covered: costs, salt and nonce. A slot with any of
    // these altered no longer opens, even with the right password.
    data.append(slot, WrappedAt);
    return data;
}

// The key that wraps the data key, from the password and a slot's salt and
// costs.
DataKey wrappingKey(const PasswordForm &passwordForm, const char *salt, Sodium::Costs costs)
{
    DataKey key = DataKey::zeroed();
    if (!Sodium::deriveKey({key.data(), std::size_t(DataKey::Size)}, passwordForm.utf8(),
                           QByteArrayView(salt, Sodium::SaltSize), costs))
        throw std::bad_alloc(); // the only way the derivation fails
    return key;
}

QByteArray slotFor(const DataKey &key, const PasswordForm &passwordForm)
{
    // Each new slot takes the costs now in use and its own salt and nonce, so two slots made from
    // the same password and key still differ.
    const Sodium::Costs costs = Sodium::costs();
    QByteArray slot(SlotSize, '\0');
    qToLittleEndian<quint64>(costs.opsLimit, slot.data() + OpsAt);
    qToLittleEndian<quint64>(costs.memLimit, slot.data() + MemAt);
    Sodium::randomBytes(slot.data() + SaltAt, Sodium::SaltSize);
    Sodium::randomBytes(slot.data() + NonceAt, Sodium::NonceSize);
    const DataKey wrapping = wrappingKey(passwordForm, slot.constData() + SaltAt, costs);
    // The costs, salt and nonce must be in place by now, because associatedData reads them from
    // the slot and openSlot will later compute it from the stored bytes.
    Sodium::seal({reinterpret_cast<unsigned char *>(slot.data() + WrappedAt), std::size_t(WrappedSize)},
                 QByteArrayView(key.bytes(), DataKey::Size), associatedData(slot.constData()),
                 QByteArrayView(slot.constData() + NonceAt, Sodium::NonceSize), wrapping);
    return slot;
}

QByteArray fileOf(const QList<QByteArray> &wrappings)
{
    QByteArray file(HeaderSize, '\0');
    std::memcpy(file.data(), Magic, sizeof Magic);
    qToLittleEndian<quint16>(Version, file.data() + VersionAt);
    // The count takes one byte; callers pass one or two slots, the only counts slotsOf accepts.
    file[CountAt] = char(wrappings.size());
    for (const QByteArray &slot : wrappings)
        file += slot;
    return file;
}

// The wrappings of a well-formed file; nothing for any other bytes.
std::optional<QList<QByteArray>> slotsOf(const QByteArray &file)
{
    // The size is tested first, so that the reads of the magic, version and count stay within the
    // data.
    if (file.size() < HeaderSize || std::memcmp(file.constData(), Magic, sizeof Magic) != 0 ||
        qFromLittleEndian<quint16>(file.constData() + VersionAt) != Version)
        return std::nullopt;
    const int count = int(quint8(file[CountAt]));
    // The size must match the count exactly, so a truncated file and one with extra bytes at the
    // end are both refused.
    if (count < 1 || count > 2 || file.size() != HeaderSize + count * SlotSize)
        return std::nullopt;
    for (qsizetype i = CountAt + 1; i < HeaderSize; ++i) {
        if (file[i] != 0)
            return std::nullopt;
    }
    QList<QByteArray> wrappings;
    for (int i = 0; i < count; ++i)
        wrappings.append(file.sliced(HeaderSize + i * SlotSize, SlotSize));
    return wrappings;
}

Sodium::Costs costsOf(const QByteArray &slot)
{
    // These are the numbers as stored in the file, so they must pass withinCeilings before any key
    // is derived from them.
    return {qFromLittleEndian<quint64>(slot.constData() + OpsAt),
            size_t(qFromLittleEndian<quint64>(slot.constData() + MemAt))};
}

// The slot's data key when the password opens it.
// Costs above the ceilings make the whole file malformed: a file cannot make
// the program work for minutes or take all its memory.
Outcome openSlot(const QByteArray &slot, const PasswordForm &passwordForm, std::optional<DataKey> &key)
{
    const Sodium::Costs costs = costsOf(slot);
    if (!Sodium::withinCeilings(costs))
        return Outcome::Malformed;
    const DataKey wrapping = wrappingKey(passwordForm, slot.constData() + SaltAt, costs);
    // The key is opened into a local, so the caller's key is left untouched when the password is
    // wrong.
    DataKey opened = DataKey::zeroed();
    if (!Sodium::open({opened.data(), std::size_t(DataKey::Size)},
                      QByteArrayView(slot.constData() + WrappedAt, WrappedSize), associatedData(slot.constData()),
                      QByteArrayView(slot.constData() + NonceAt, Sodium::NonceSize), wrapping))
        return Outcome::WrongPassword;
    key = std::move(opened);
    return Outcome::Opened;
}

// Which slot opens, and its key; -1 when none does.
int openingSlot(const QList<QByteArray> &wrappings, const PasswordForm &passwordForm, std::optional<DataKey> &key,
                Outcome &outcome)
{
    // Slots are tried in file order, and each try within the ceilings costs a full key derivation.
    // A slot that opens wins even after a malformed one; if none opens, one malformed slot is
    // enough to turn the outcome from WrongPassword to Malformed.
    outcome = Outcome::WrongPassword;
    for (int i = 0; i < wrappings.size(); ++i) {
        const Outcome one = openSlot(wrappings[i], passwordForm, key);
        if (one == Outcome::Opened) {
            outcome = one;
            return i;
        }
        if (one == Outcome::Malformed)
            outcome = one;
    }
    return -1;
}

} // namespace

PasswordForm::PasswordForm(const QString &form) : m_converted(form.toUtf8()), m_utf8(m_converted) {}

PasswordForm::~PasswordForm()
{
    // Overwrites the UTF-8 conversion before its memory is released; the QString given to the
    // constructor remains the caller's to clear.
    Sodium::wipe(m_converted.data(), std::size_t(m_converted.size()));
}

QString keyPathOf(const QString &archivePath)
{
    return archivePath + Suffix;
}

QByteArray wrap(const DataKey &key, const PasswordForm &passwordForm)
{
    return fileOf({slotFor(key, passwordForm)});
}

bool isWellFormed(const QByteArray &file)
{
    // Looks only at the structure and the costs, without a password or a derivation, so a
    // well-formed file may still hold a slot that no password opens.
    const std::optional<QList<QByteArray>> wrappings = slotsOf(file);
    return wrappings && std::all_of(wrappings->cbegin(), wrappings->cend(),
                                    [](const QByteArray &slot) { return Sodium::withinCeilings(costsOf(slot)); });
}

Outcome unwrap(const QByteArray &file, const PasswordForm &passwordForm, std::optional<DataKey> &key)
{
    // For callers that only want the key: the settled form is thrown away and the file stays as it
    // is.
    QByteArray settled;
    return unwrap(file, passwordForm, key, settled);
}

Outcome unwrap(const QByteArray &file, const PasswordForm &passwordForm, std::optional<DataKey> &key,
               QByteArray &settled)
{
    // Both results are emptied first, so a malformed file or a wrong password leaves no key or
    // settled bytes from an earlier call.
    key.reset();
    settled.clear();
    const std::optional<QList<QByteArray>> wrappings = slotsOf(file);
    // Costs above the ceilings are refused here for all slots, before the first derivation.
    if (!wrappings || !isWellFormed(file))
        return Outcome::Malformed;
    Outcome outcome = Outcome::WrongPassword;
    const int opening = openingSlot(*wrappings, passwordForm, key, outcome);
    if (opening < 0)
        return outcome;
    const QByteArray &slot = wrappings->at(opening);
    // A slot made with lower costs is wrapped anew at the current ones, and a second slot, if
    // there is one, is dropped too. Otherwise a file of two slots is cut down to the one that
    // opened, after which the other password no longer opens it. A single slot at sufficient costs
    // leaves settled empty: nothing to write.
    if (Sodium::belowCosts(costsOf(slot)))
        settled = fileOf({slotFor(*key, passwordForm)});
    else if (wrappings->size() > 1)
        settled = fileOf({slot});
    return outcome;
}

bool settle(const QString &archivePath, const QByteArray &opened, const QByteArray &settled) noexcept
{
    try {
        // The file is read again and replaced only if it still holds the bytes that were opened;
        // otherwise a key file written in the meantime would be overwritten with older content.
        if (settled.isEmpty() || read(archivePath) != opened)
            return false;
        write(archivePath, settled);
        return true;
    } catch (...) {
        return false;
    }
}

Outcome openInForce(const QString &archivePath, const PasswordForm &inForce, std::optional<DataKey> &key)
{
    const QByteArray file = read(archivePath);
    QByteArray settled;
    const Outcome outcome = unwrap(file, inForce, key, settled);
    // The result is ignored on purpose: the key is already open, and a file that could not be
    // settled stays as it was for a later opening. The password must be the one in force, since
    // the slot of the other one is lost here.
    if (outcome == Outcome::Opened && !settled.isEmpty())
        settle(archivePath, file, settled);
    return outcome;
}

QByteArray read(const QString &archivePath)
{
    const QString path = keyPathOf(archivePath);
    QByteArray file;
    switch (SafeFile::readSmallRegularFile(path, MaxFileSize, file)) {
    case SafeFile::ReadResult::Read:
        // Only the size is judged here; the content is left to slotsOf. Any other size ends in the
        // same error as an unreadable file.
        if (file.size() == HeaderSize + SlotSize || file.size() == MaxFileSize)
            return file;
        break;
    case SafeFile::ReadResult::Missing:
        throw IoError(
            QStringLiteral("Il file della chiave del diario (%1) non esiste.").arg(QDir::toNativeSeparators(path)));
    case SafeFile::ReadResult::Unreadable:
        break;
    }
    throw IoError(QStringLiteral("Il file della chiave del diario (%1) non è leggibile o è danneggiato.")
                      .arg(QDir::toNativeSeparators(path)));
}

void write(const QString &archivePath, const QByteArray &file)
{
    SafeFile::replaceFile(keyPathOf(archivePath), [&file](QIODevice &device) {
        // A short write is turned into an exception, so that it cannot pass for a complete key
        // file.
        if (device.write(file) != file.size())
            throw IoError(device.errorString());
    });
}

bool isEncrypted(const QString &archivePath)
{
    const QFileInfo info(keyPathOf(archivePath));
    // exists() follows links and is false for a dangling one, so the link itself is tested too: a
    // diary whose key file is out of reach still counts as encrypted.
    return info.exists() || info.isSymLink();
}

QStringList encryptedIn(const QString &folder)
{
    QStringList paths;
    const QDir dir(folder);
    for (const QString &name : dir.entryList({u'*' + Suffix}, QDir::Files | QDir::System | QDir::Hidden, QDir::Name)) {
        // The name filter of entryList ignores case by default, so a name ending in "-KEY" gets
        // this far and is dropped here. The folder is joined as it stands and must end in a
        // separator: "d/" and "a.dat-key" give "d/a.dat".
        if (name.endsWith(Suffix, Qt::CaseSensitive))
            paths.append(folder + name.chopped(Suffix.size()));
    }
    return paths;
}

Rewrap::Rewrap(const QString &folder, const PasswordForm &oldForm, const PasswordForm &newForm,
               const std::function<void(int done, int total)> &progress)
{
    const QStringList diaries = encryptedIn(folder);
    try {
        for (int i = 0; i < diaries.size(); ++i) {
            // For three diaries the reports run 0, 1, 2 of 3 and, after the loop, 3 of 3.
            if (progress)
                progress(i, int(diaries.size()));
            const QString &archive = diaries[i];
            QByteArray original;
            try {
                original = read(archive);
            } catch (const IoError &) {
                // Not a key file the program can use: it is left as it is.
                m_kept.append(QFileInfo(archive).completeBaseName());
                continue;
            }
            const std::optional<QList<QByteArray>> wrappings = slotsOf(original);
            std::optional<DataKey> key;
            Outcome outcome = Outcome::Malformed;
            const int opening = wrappings ? openingSlot(*wrappings, oldForm, key, outcome) : -1;
            // A wrong password and a malformed file are treated alike: the file is not touched and
            // the diary's name goes to the kept list.
            if (opening < 0) {
                m_kept.append(QFileInfo(archive).completeBaseName());
                continue;
            }
            const QByteArray fresh = slotFor(*key, newForm);
            // Both passwords open it until the new one is in force.
            write(archive, fileOf({fresh, wrappings->at(opening)}));
            // Recorded only after the write has returned, so rollBack deals only with files that
            // were replaced. The same fresh slot serves the final form, which spares finish a
            // derivation.
            m_changed.append({archive, original, fileOf({fresh})});
        }
        if (progress)
            progress(int(diaries.size()), int(diaries.size()));
    } catch (...) {
        // Any exception other than an unreadable key file undoes the diaries already changed
        // before it goes on to the caller.
        rollBack();
        throw;
    }
}

void Rewrap::rollBack() noexcept
{
    for (const Entry &entry : std::as_const(m_changed)) {
        try {
            write(entry.archivePath, entry.original);
        } catch (...) {
            // Both passwords still open this one: nothing is lost.
        }
    }
    // With the list empty, a second call, or finish after this, does nothing.
    m_changed.clear();
}

QStringList Rewrap::finish() noexcept
{
    QStringList left;
    for (const Entry &entry : std::as_const(m_changed)) {
        try {
            // From here on only the new password opens this diary. If the write fails, the loop
            // goes on to the others and the name is returned.
            write(entry.archivePath, entry.newOnly);
        } catch (...) {
            // Adding the name can itself run out of memory, and an exception leaving a noexcept
            // function would end the program; the name is then missing from the list.
            try {
                left.append(QFileInfo(entry.archivePath).completeBaseName());
            } catch (...) {
            }
        }
    }
    m_changed.clear();
    return left;
}

} // namespace DiaryKey
