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

} // namespace SessionPassword
