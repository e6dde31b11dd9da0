#pragma once

// The access password of this run, in its comparison form, from the login
// until the program ends: an encrypted diary's key is wrapped under it when
// the diary is created or converted, and rewrapped when it changes. It lives
// in memory locked against swapping and is wiped when replaced or cleared.
// It never reaches a file, a log or the screen.

#include <QString>

namespace SessionPassword {

// Keeps the comparison form of a password typed and found correct.
void set(const QString &typed);
void clear();
bool isSet();
// The comparison form kept; empty when none is.
QString comparisonForm();

} // namespace SessionPassword
