#pragma once

#include <QString>

// The key file of an encrypted diary brought back from a backup, when the
// password has changed since the copy: the key is still wrapped under the
// password of that time.
namespace BackupKey {

// Whether the password of this session opens the diary's key.
bool opensWithSession(const QString &archivePath);

// Wraps the diary's key again under the password of this session, once
// `typedThen` (the password of the copy's time, as typed) opens it, in the
// steps of a change of password: the key files of the folder that it opens
// get a slot for the current password first, then lose the old one's, so
// that a crash at any point leaves a key that opens. False, touching
// nothing, when `typedThen` does not open this diary's key. Throws IoError.
bool rewrapUnderSession(const QString &folder, const QString &archivePath, const QString &typedThen);

} // namespace BackupKey
