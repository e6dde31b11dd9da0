#pragma once

#include <QByteArrayView>
#include <QString>
#include <stdexcept>

// The access password and the file that keeps it: PasswordFileName in the
// program folder, section Accesso, key Valore. The value is a salted Argon2id
// hash of the password's comparison form, so the file never holds anything
// that turns back into the password. A value in the older scrambled
// hexadecimal form is still accepted and replaced by a hash at the next
// successful check.

// The name of the password file in the program folder.
inline constexpr char PasswordFileName[] = "unins000.dll";

// Thrown when the stored value can be read neither as a hash nor as the
// older scrambled form, when the hash asks for more work than a password
// check may take, and when the check itself cannot be carried out (memory
// refused): none of these says anything about the typed password.
class PasswordReadError : public std::runtime_error
{
public:
    PasswordReadError() : std::runtime_error("unreadable stored password") {}
};

// What the password file holds.
struct StoredPassword
{
    enum class Form {
        Empty,  // no file, section, key or value: no entry matches
        Hash,   // a libsodium password hash string
        Legacy, // the older scrambled form
    };
    Form form = Form::Empty;
    // Hash: the hash string. Legacy: the unscrambled password, trimmed.
    QString value;
};

// The full path of the password file in the program folder.
QString PasswordFilePath();

// The form in which passwords are compared and hashed: a-z turned into A-Z,
// nothing else changed, then trimmed.
QString PasswordComparisonForm(const QString &typed);

// Reads the password file afresh. Missing file, section or key give the
// empty form. Throws PasswordReadError on an unreadable value, and on a file
// that is there but cannot be read (a link is never read through).
StoredPassword ReadStoredPassword(const QString &filePath = PasswordFilePath());

// True when the typed text (compared in its comparison form: a-z to A-Z,
// then trimmed) is the access password; reads the password file afresh each
// time; missing file/section/key -> stored password empty -> false. Throws
// PasswordReadError on an unreadable value or file. A match against the older
// scrambled form rewrites the value as a hash; a failure to do so is silent.
bool CheckAccessPassword(const QString &typed);

// Stores the hash of the comparison form of newPassword, creating the file
// and the section when missing and keeping everything else in the file. The
// file is replaced atomically. Throws IoError on failure, leaving the file
// unchanged. A password chosen so is no longer one the file held in the
// older scrambled form.
void WriteStoredPassword(const QString &newPassword, const QString &filePath = PasswordFilePath());

// Whether the password in force is one the file held in the older scrambled
// form (still, or before a check replaced it with a hash): anyone who had
// the file could read it, so it protects no diary key until it is changed.
// Throws PasswordReadError as ReadStoredPassword does.
bool StoredPasswordWasReversible(const QString &filePath = PasswordFilePath());

// The shortest password a diary is encrypted under, in characters of its
// comparison form.
inline constexpr qsizetype EncryptionMinimumLength = 8;

// The characters of a comparison form given as UTF-8 (as a key is wrapped
// under it), counted on those bytes so that no other copy of it is made.
qsizetype PasswordLength(QByteArrayView utf8);

// A new hash costs Sodium::costs(). Checking reads the costs from the
// stored hash, so hashes made with other costs still verify, within
// Sodium's ceilings: a stored hash that asks for more is unreadable, since a
// hand-made value must not freeze the login for hours. A hash made at lower
// costs than a new one is made again at a check that matches; a failure to
// do so is silent.
