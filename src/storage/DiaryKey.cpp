/*
 * Wraps a diary's data key under the password and opens it again, and moves the resulting bytes to
 * and from the file beside the diary. wrap and unwrap work on bytes in memory only, while read and
 * write do the disk side, so a caller pairs wrap with write and read with unwrap. Both directions
 * derive the wrapping key through the same helper. The costs in force matter only to wrap: unwrap
 * takes them from the file itself, so files made under other costs still open.
 */
#include "storage/DiaryKey.h"

#include "platform/IoError.h"
#include "platform/SafeFile.h"

#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QtEndian>

#include <sodium.h>

#include <cstring>
#include <new>

namespace DiaryKey {

namespace {

constexpr char Magic[6] = {'O', 'M', 'B', 'K', 'E', 'Y'};
constexpr quint16 Version = 1;
// Each offset builds on the one before: 6, 8, 16, 24, 40, 64 for the wrapped key and 112 for the
// reserved bytes, which end at 128.
constexpr qsizetype VersionAt = sizeof Magic;
constexpr qsizetype OpsAt = VersionAt + 2;
constexpr qsizetype MemAt = OpsAt + 8;
constexpr qsizetype SaltAt = MemAt + 8;
constexpr qsizetype NonceAt = SaltAt + crypto_pwhash_SALTBYTES;
constexpr qsizetype WrappedAt = NonceAt + crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr qsizetype WrappedSize = DataKey::Size + crypto_aead_xchacha20poly1305_ietf_ABYTES;
constexpr qsizetype ReservedAt = WrappedAt + WrappedSize;
static_assert(ReservedAt + 16 == FileSize);

Costs &costsInForce()
{
    // Set on the first call and handed out by reference, so that setCosts can assign through it.
    static Costs costs = defaultCosts();
    return costs;
}

void ready()
{
    // A repeated call returns 1, not an error, so every entry point may call this.
    if (sodium_init() < 0)
        throw std::bad_alloc();
}

// The key that wraps the data key, from the password and the file's salt
// and costs; nothing when the derivation cannot run (memory).
std::optional<DataKey> wrappingKey(const QString &passwordForm, const char *salt, Costs costs)
{
    const QByteArray secret = passwordForm.toUtf8();
    // The derivation writes straight into the key's own storage.
    std::optional<DataKey> key = DataKey::zeroed();
    if (crypto_pwhash(key->data(), DataKey::Size, secret.constData(), static_cast<unsigned long long>(secret.size()),
                      reinterpret_cast<const unsigned char *>(salt), costs.opsLimit, costs.memLimit,
                      crypto_pwhash_ALG_ARGON2ID13) != 0)
        return std::nullopt;
    return key;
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
    return archivePath + QStringLiteral("-key");
}

QByteArray wrap(const DataKey &key, const QString &passwordForm)
{
    ready();
    const Costs costs = costsInForce();
    // The zero fill also supplies the reserved tail, which unwrap insists on.
    QByteArray file(FileSize, '\0');
    std::memcpy(file.data(), Magic, sizeof Magic);
    qToLittleEndian<quint16>(Version, file.data() + VersionAt);
    qToLittleEndian<quint64>(costs.opsLimit, file.data() + OpsAt);
    qToLittleEndian<quint64>(costs.memLimit, file.data() + MemAt);
    // Salt and nonce are drawn anew each time, so wrapping the same key twice under one password
    // gives different bytes.
    randombytes_buf(file.data() + SaltAt, crypto_pwhash_SALTBYTES);
    randombytes_buf(file.data() + NonceAt, crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
    const std::optional<DataKey> wrapping = wrappingKey(passwordForm, file.constData() + SaltAt, costs);
    if (!wrapping)
        throw std::bad_alloc();
    unsigned long long written = 0;
    // The first 64 bytes go in as associated data, so every field before the wrapped key must hold
    // its final value by now; one changed later would make the opening fail.
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        reinterpret_cast<unsigned char *>(file.data() + WrappedAt), &written, key.bytes(), DataKey::Size,
        reinterpret_cast<const unsigned char *>(file.constData()), size_t(WrappedAt), nullptr,
        reinterpret_cast<const unsigned char *>(file.constData() + NonceAt), wrapping->bytes());
    return file;
}

Outcome unwrap(const QByteArray &file, const QString &passwordForm, std::optional<DataKey> &key)
{
    ready();
    // Emptied first, so the caller holds a key only when the outcome is Opened.
    key.reset();
    // The size is tested first because the reads at fixed offsets below rely on it.
    if (file.size() != FileSize || std::memcmp(file.constData(), Magic, sizeof Magic) != 0 ||
        qFromLittleEndian<quint16>(file.constData() + VersionAt) != Version)
        return Outcome::Malformed;
    const Costs costs{qFromLittleEndian<quint64>(file.constData() + OpsAt),
                      size_t(qFromLittleEndian<quint64>(file.constData() + MemAt))};
    // The same ceilings as the password file's: a file cannot make the
    // program work for minutes or take all its memory.
    if (costs.opsLimit < crypto_pwhash_OPSLIMIT_MIN || costs.opsLimit > crypto_pwhash_OPSLIMIT_SENSITIVE ||
        costs.memLimit < crypto_pwhash_MEMLIMIT_MIN || costs.memLimit > crypto_pwhash_MEMLIMIT_SENSITIVE)
        return Outcome::Malformed;
    // These bytes lie outside both the associated data and the ciphertext, so the MAC does not
    // cover them; this loop is what notices a change here.
    for (qsizetype i = ReservedAt; i < FileSize; ++i) {
        if (file[i] != 0)
            return Outcome::Malformed;
    }
    const std::optional<DataKey> wrapping = wrappingKey(passwordForm, file.constData() + SaltAt, costs);
    if (!wrapping)
        throw std::bad_alloc();
    DataKey opened = DataKey::zeroed();
    unsigned long long length = 0;
    // A failed MAC cannot tell a wrong password from an altered salt, nonce or wrapped key: all of
    // these come back as WrongPassword.
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(
            opened.data(), &length, nullptr, reinterpret_cast<const unsigned char *>(file.constData() + WrappedAt),
            WrappedSize, reinterpret_cast<const unsigned char *>(file.constData()), size_t(WrappedAt),
            reinterpret_cast<const unsigned char *>(file.constData() + NonceAt), wrapping->bytes()) != 0 ||
        length != DataKey::Size)
        return Outcome::WrongPassword;
    key = std::move(opened);
    return Outcome::Opened;
}

QByteArray read(const QString &archivePath)
{
    const QString path = keyPathOf(archivePath);
    QByteArray file;
    switch (SafeFile::readSmallRegularFile(path, FileSize, file)) {
    case SafeFile::ReadResult::Read:
        // A file of another length leaves the switch and gets the same error as an unreadable one.
        if (file.size() == FileSize)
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
        // A short write must throw here, or a truncated key file would pass for a complete one.
        if (device.write(file) != file.size())
            throw IoError(device.errorString());
    });
}

bool isEncrypted(const QString &archivePath)
{
    const QFileInfo info(keyPathOf(archivePath));
    // exists() follows a link and is false when its target is gone; the second test still counts
    // such a diary as encrypted.
    return info.exists() || info.isSymLink();
}

} // namespace DiaryKey
