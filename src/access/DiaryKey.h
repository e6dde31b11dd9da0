#pragma once

// The key file of an encrypted diary ("<name>.dia-key", beside it; the
// catalogue's "*.dia" never lists it). It holds the diary's random data key,
// wrapped (XChaCha20-Poly1305) under a key derived with Argon2id from the
// access password's comparison form, together with what is needed to derive
// that key again. While the password changes, the file holds the key wrapped
// twice, under the old password and the new one, so that whichever password
// is in force after a crash opens it; the slot of the password not in force
// goes when the diary is next unlocked (openInForce, or the four-argument
// unwrap and settle).
//
// Layout (numbers little-endian), 16 bytes then one or two slots of 104:
//   "OMBKEY"       6  magic
//   version        2  1
//   slots          1  1 or 2
//   reserved       7  zero
// each slot (the costs of the derivation, Sodium::Costs):
//   opslimit       8  Argon2id passes
//   memlimit       8  Argon2id memory, in bytes
//   salt          16
//   nonce         24
//   wrapped key   48  the 32-byte data key and its 16-byte MAC
// The associated data of a slot's wrapping is the magic, the version and the
// slot's own costs, salt and nonce; every other byte is checked for its one
// allowed value, so a flipped bit anywhere fails to open.

#include "access/DataKey.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace DiaryKey {

// A password's comparison form, as the UTF-8 bytes a key is wrapped under:
// the session's kept copy is handed over as a view of its locked bytes; a
// form typed just now is converted once, and the converted copy is wiped
// when it goes.
class PasswordForm
{
public:
    PasswordForm(QByteArrayView utf8) : m_utf8(utf8) {}
    PasswordForm(const QString &form);
    ~PasswordForm();
    PasswordForm(const PasswordForm &) = delete;
    PasswordForm &operator=(const PasswordForm &) = delete;

    QByteArrayView utf8() const { return m_utf8; }

private:
    QByteArray m_converted;
    QByteArrayView m_utf8;
};

inline constexpr qsizetype HeaderSize = 16;
inline constexpr qsizetype SlotSize = 104;
inline constexpr qsizetype MaxFileSize = HeaderSize + 2 * SlotSize;

QString keyPathOf(const QString &archivePath);

// What opening a key file with a password gave.
enum class Outcome { Opened, WrongPassword, Malformed };

// A new key file's bytes for `key`, wrapped under `passwordForm` (the
// password's comparison form).
QByteArray wrap(const DataKey &key, const PasswordForm &passwordForm);

// Whether bytes have a key file's form (one or two slots, every fixed byte as
// it must be, costs within the ceilings); says nothing of the password.
bool isWellFormed(const QByteArray &file);

// Opens a key file's bytes with a password's comparison form.
Outcome unwrap(const QByteArray &file, const PasswordForm &passwordForm, std::optional<DataKey> &key);

// As unwrap, and, when the password opens the file, what the file should
// become once that password is known to be the one in force: one slot, the
// one that opened (the other, left by a change of password that was stopped
// or could not end, dropped), made again at the program's costs when it cost
// less. `settled` is empty when the file is already so.
Outcome unwrap(const QByteArray &file, const PasswordForm &passwordForm, std::optional<DataKey> &key,
               QByteArray &settled);

// Replaces the key file of a diary with `settled` when it still holds
// `opened`, through the safe-file module. False when the file changed in
// between or could not be replaced: it stays as it was, and opens as it did.
bool settle(const QString &archivePath, const QByteArray &opened, const QByteArray &settled) noexcept;

// Opens a diary's key with the password in force (the session's) and
// settles its key file (see the four-argument unwrap): the slot another
// password left there goes. Throws IoError as read() does; a failure to
// settle is silent, since the key opened all the same.
Outcome openInForce(const QString &archivePath, const PasswordForm &inForce, std::optional<DataKey> &key);

// Reads the key file of a diary: a regular file of one of the two sizes,
// never through a link. Throws IoError with an Italian reason otherwise
// (missing, a FIFO, huge, truncated).
QByteArray read(const QString &archivePath);

// Writes (or replaces whole) the key file of a diary, owner-only, through
// the safe-file module. Throws IoError.
void write(const QString &archivePath, const QByteArray &file);

// Whether a diary has a key file, that is, is encrypted.
bool isEncrypted(const QString &archivePath);

// The archive paths of the encrypted diaries of a folder (with its trailing
// separator): those whose key file lies there.
QStringList encryptedIn(const QString &folder);

// A change of the access password, for the key files of a folder.
class Rewrap
{
public:
    // Gives every key file of the folder that the old password opens a slot
    // for the new one, before the old one's; `progress` hears of each diary
    // done. Throws IoError (or what `progress` throws) after putting back
    // every file it changed.
    Rewrap(const QString &folder, const PasswordForm &oldForm, const PasswordForm &newForm,
           const std::function<void(int done, int total)> &progress = {});

    // The diary names whose key file the old password does not open (a
    // diary copied from another computer), or that is no key file the
    // program can read: they are left as they are.
    const QStringList &keptTheirOwn() const { return m_kept; }

    // How many key files now hold a slot for the new password.
    qsizetype rewrapped() const { return m_changed.size(); }

    // The password file could not be changed: every key file back as it was.
    void rollBack() noexcept;

    // The new password is in force: the old one's slots go. Gives the names
    // of the diaries whose file could not be replaced: the new password opens
    // them all the same, and the old one too until they are next opened with
    // the new one (see openInForce).
    QStringList finish() noexcept;

private:
    struct Entry
    {
        QString archivePath;
        QByteArray original;
        QByteArray newOnly;
    };
    QList<Entry> m_changed;
    QStringList m_kept;
};

} // namespace DiaryKey
