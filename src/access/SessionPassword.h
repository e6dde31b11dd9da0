#pragma once

// The access password of this run, in its comparison form, from the login
// until the program ends: an encrypted diary's key is wrapped under it when
// the diary is created or converted, and rewrapped when it changes. The kept
// copy is locked against swapping and wiped when replaced or cleared; it is
// handed out as a view of those bytes, never copied. It never reaches a file,
// a log or the screen.

#include <QByteArrayView>
#include <QString>

namespace SessionPassword {

// Keeps the comparison form of a password typed and found correct.
void set(const QString &typed);
void clear();
bool isSet();
// The comparison form kept, as UTF-8 bytes, valid until the next set() or
// clear(); empty when none is.
QByteArrayView comparisonForm();
// Whether a comparison form (UTF-8) is the one kept, compared in a time
// that does not depend on where they differ; false when none is kept.
bool matches(QByteArrayView utf8);
// Whether the password kept is shorter than a diary may be encrypted under
// (EncryptionMinimumLength); true when none is kept.
bool tooShortForEncryption();

} // namespace SessionPassword
