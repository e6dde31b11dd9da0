#pragma once

#include <QString>

// The key file of an encrypted diary brought back from a backup, when the
// password has changed since the copy: the key is still wrapped under the
// password of that time.
namespace BackupKey {

// Whether the password of this session opens the diary's key.
bool opensWithSession(const QString &archivePath);

// Wraps the diary's key again under the password of this session, once
// `typedThen` (the password of the copy's time, as typed) opens it: its key
// file is replaced whole, so that a crash at any point leaves a key that
// opens, and no other diary's key file is touched. False, touching nothing,
// when `typedThen` does not open this diary's key. Throws IoError.
bool rewrapUnderSession(const QString &archivePath, const QString &typedThen);

} // namespace BackupKey
