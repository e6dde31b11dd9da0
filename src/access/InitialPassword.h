#pragma once

#include <QString>

// The password file of a new installation, holding the hash of the initial
// access password (a setting of the build). The build lays it out beside the
// program; an installed program writes it into the user's data folder at the
// first start, and the program writes it again at any start where it has
// gone (the start-up then tells the user). A file already there, or a link
// of its name, is never touched, so the password the user chose survives
// rebuilds and restarts.
//
// Writes the file into folder (which must exist) when none is there; the
// new file is the user's alone (0600). True when it wrote one. Throws
// IoError when the file cannot be written.
bool PlaceInitialPasswordFile(const QString &folder);

// Whether a diary key wrapped now would be protected by nothing: the access
// password is still the initial one, which the login screen prints for all
// to read (or no password was given this run). Reads the password file
// afresh; throws PasswordReadError as CheckAccessPassword does.
bool InitialPasswordInForce();

// What stands in the way of wrapping a diary key under the session's
// password now: the initial password (see above), a password the file once
// held in the older scrambled form (StoredPasswordWasReversible), or one
// shorter than EncryptionMinimumLength. Throws PasswordReadError as
// CheckAccessPassword does.
enum class EncryptionBar { None, InitialPassword, ReversiblePassword, ShortPassword };
EncryptionBar EncryptionBarNow();
