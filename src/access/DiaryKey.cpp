#include "access/DiaryKey.h"

#include "platform/IoError.h"
#include "platform/SafeFile.h"

#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QtEndian>

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace DiaryKey {

namespace {

constexpr char Magic[6] = {'O', 'M', 'B', 'K', 'E', 'Y'};
constexpr quint16 Version = 1;
constexpr qsizetype VersionAt = sizeof Magic;
constexpr qsizetype CountAt = VersionAt + 2;
// Within a slot:
constexpr qsizetype OpsAt = 0;
constexpr qsizetype MemAt = 8;
constexpr qsizetype SaltAt = 16;
constexpr qsizetype NonceAt = SaltAt + crypto_pwhash_SALTBYTES;
constexpr qsizetype WrappedAt = NonceAt + crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr qsizetype WrappedSize = DataKey::Size + crypto_aead_xchacha20poly1305_ietf_ABYTES;
static_assert(WrappedAt + WrappedSize == SlotSize);

const QString Suffix = QStringLiteral("-key");

Costs &costsInForce()
{
    static Costs costs = defaultCosts();
    return costs;
}

void ready()
{
    if (sodium_init() < 0)
        throw std::bad_alloc();
}

// What a slot's wrapping is bound to: the format and the slot's parameters.
QByteArray associatedData(const char *slot)
{
    QByteArray data(Magic, sizeof Magic);
    char version[2];
    qToLittleEndian<quint16>(Version, version);
    data.append(version, 2);
    data.append(slot, WrappedAt);
    return data;
}

// The key that wraps the data key, from the password and a slot's salt and
// costs.
DataKey wrappingKey(const QString &passwordForm, const char *salt, Costs costs)
{
    const QByteArray secret = passwordForm.toUtf8();
    DataKey key = DataKey::zeroed();
    if (crypto_pwhash(key.data(), DataKey::Size, secret.constData(), static_cast<unsigned long long>(secret.size()),
                      reinterpret_cast<const unsigned char *>(salt), costs.opsLimit, costs.memLimit,
                      crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::bad_alloc(); // the only way the derivation fails
    return key;
}

QByteArray slotFor(const DataKey &key, const QString &passwordForm)
{
    const Costs costs = costsInForce();
    QByteArray slot(SlotSize, '\0');
    qToLittleEndian<quint64>(costs.opsLimit, slot.data() + OpsAt);
    qToLittleEndian<quint64>(costs.memLimit, slot.data() + MemAt);
    randombytes_buf(slot.data() + SaltAt, crypto_pwhash_SALTBYTES);
    randombytes_buf(slot.data() + NonceAt, crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
    const DataKey wrapping = wrappingKey(passwordForm, slot.constData() + SaltAt, costs);
    const QByteArray ad = associatedData(slot.constData());
    unsigned long long written = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        reinterpret_cast<unsigned char *>(slot.data() + WrappedAt), &written, key.bytes(), DataKey::Size,
        reinterpret_cast<const unsigned char *>(ad.constData()), size_t(ad.size()), nullptr,
        reinterpret_cast<const unsigned char *>(slot.constData() + NonceAt), wrapping.bytes());
    return slot;
}

QByteArray fileOf(const QList<QByteArray> &wrappings)
{
    QByteArray file(HeaderSize, '\0');
    std::memcpy(file.data(), Magic, sizeof Magic);
    qToLittleEndian<quint16>(Version, file.data() + VersionAt);
    file[CountAt] = char(wrappings.size());
    for (const QByteArray &slot : wrappings)
        file += slot;
    return file;
}

// The wrappings of a well-formed file; nothing for any other bytes.
std::optional<QList<QByteArray>> slotsOf(const QByteArray &file)
{
    if (file.size() < HeaderSize || std::memcmp(file.constData(), Magic, sizeof Magic) != 0 ||
        qFromLittleEndian<quint16>(file.constData() + VersionAt) != Version)
        return std::nullopt;
    const int count = int(quint8(file[CountAt]));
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

Costs costsOf(const QByteArray &slot)
{
    return {qFromLittleEndian<quint64>(slot.constData() + OpsAt),
            size_t(qFromLittleEndian<quint64>(slot.constData() + MemAt))};
}

// Costs above the password file's ceilings make the whole file malformed: a
// file cannot make the program work for minutes or take all its memory.
bool withinCeilings(Costs costs)
{
    return costs.opsLimit >= crypto_pwhash_OPSLIMIT_MIN && costs.opsLimit <= crypto_pwhash_OPSLIMIT_SENSITIVE &&
           costs.memLimit >= crypto_pwhash_MEMLIMIT_MIN && costs.memLimit <= crypto_pwhash_MEMLIMIT_SENSITIVE;
}

// The slot's data key when the password opens it.
Outcome openSlot(const QByteArray &slot, const QString &passwordForm, std::optional<DataKey> &key)
{
    const Costs costs = costsOf(slot);
    if (!withinCeilings(costs))
        return Outcome::Malformed;
    const DataKey wrapping = wrappingKey(passwordForm, slot.constData() + SaltAt, costs);
    const QByteArray ad = associatedData(slot.constData());
    DataKey opened = DataKey::zeroed();
    unsigned long long length = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(
            opened.data(), &length, nullptr, reinterpret_cast<const unsigned char *>(slot.constData() + WrappedAt),
            WrappedSize, reinterpret_cast<const unsigned char *>(ad.constData()), size_t(ad.size()),
            reinterpret_cast<const unsigned char *>(slot.constData() + NonceAt), wrapping.bytes()) != 0 ||
        length != DataKey::Size)
        return Outcome::WrongPassword;
    key = std::move(opened);
    return Outcome::Opened;
}

// Which slot opens, and its key; -1 when none does.
int openingSlot(const QList<QByteArray> &wrappings, const QString &passwordForm, std::optional<DataKey> &key,
                Outcome &outcome)
{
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

Costs defaultCosts()
{
    return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

void setCosts(Costs costs)
{
    costsInForce() = costs;
}

QString keyPathOf(const QString &archivePath)
{
    return archivePath + Suffix;
}

QByteArray wrap(const DataKey &key, const QString &passwordForm)
{
    ready();
    return fileOf({slotFor(key, passwordForm)});
}

bool isWellFormed(const QByteArray &file)
{
    const std::optional<QList<QByteArray>> wrappings = slotsOf(file);
    return wrappings && std::all_of(wrappings->cbegin(), wrappings->cend(),
                                    [](const QByteArray &slot) { return withinCeilings(costsOf(slot)); });
}

Outcome unwrap(const QByteArray &file, const QString &passwordForm, std::optional<DataKey> &key)
{
    ready();
    key.reset();
    const std::optional<QList<QByteArray>> wrappings = slotsOf(file);
    if (!wrappings || !isWellFormed(file))
        return Outcome::Malformed;
    Outcome outcome = Outcome::WrongPassword;
    openingSlot(*wrappings, passwordForm, key, outcome);
    return outcome;
}

QByteArray read(const QString &archivePath)
{
    const QString path = keyPathOf(archivePath);
    QByteArray file;
    switch (SafeFile::readSmallRegularFile(path, MaxFileSize, file)) {
    case SafeFile::ReadResult::Read:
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
        if (device.write(file) != file.size())
            throw IoError(device.errorString());
    });
}

bool isEncrypted(const QString &archivePath)
{
    const QFileInfo info(keyPathOf(archivePath));
    return info.exists() || info.isSymLink();
}

QStringList encryptedIn(const QString &folder)
{
    QStringList paths;
    const QDir dir(folder);
    for (const QString &name : dir.entryList({u'*' + Suffix}, QDir::Files | QDir::System | QDir::Hidden, QDir::Name)) {
        if (name.endsWith(Suffix, Qt::CaseSensitive))
            paths.append(folder + name.chopped(Suffix.size()));
    }
    return paths;
}

Rewrap::Rewrap(const QString &folder, const QString &oldForm, const QString &newForm,
               const std::function<void(int done, int total)> &progress)
{
    ready();
    const QStringList diaries = encryptedIn(folder);
    try {
        for (int i = 0; i < diaries.size(); ++i) {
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
            if (opening < 0) {
                m_kept.append(QFileInfo(archive).completeBaseName());
                continue;
            }
            const QByteArray fresh = slotFor(*key, newForm);
            // Both passwords open it until the new one is in force.
            write(archive, fileOf({fresh, wrappings->at(opening)}));
            m_changed.append({archive, original, fileOf({fresh})});
        }
        if (progress)
            progress(int(diaries.size()), int(diaries.size()));
    } catch (...) {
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
    m_changed.clear();
}

void Rewrap::finish()
{
    for (const Entry &entry : std::as_const(m_changed))
        write(entry.archivePath, entry.newOnly);
    m_changed.clear();
}

} // namespace DiaryKey
