#include "storage/BackupKey.h"

#include "access/DiaryKey.h"
#include "access/PasswordFile.h"
#include "access/SessionPassword.h"

#include <exception>
#include <optional>

namespace BackupKey {

namespace {

bool opens(const QString &archivePath, const DiaryKey::PasswordForm &form)
{
    std::optional<DataKey> key;
    return DiaryKey::unwrap(DiaryKey::read(archivePath), form, key) == DiaryKey::Outcome::Opened;
}

} // namespace

bool opensWithSession(const QString &archivePath)
{
    return opens(archivePath, DiaryKey::PasswordForm(SessionPassword::comparisonForm()));
}

bool rewrapUnderSession(const QString &folder, const QString &archivePath, const QString &typedThen)
{
    const DiaryKey::PasswordForm then(PasswordComparisonForm(typedThen));
    if (!opens(archivePath, then))
        return false;
    DiaryKey::Rewrap keys(folder, then, DiaryKey::PasswordForm(SessionPassword::comparisonForm()));
    // The current password is in force already: the old slots go at once.
    // Should that fail, the current password opens the key all the same.
    try {
        keys.finish();
    } catch (const std::exception &) {
    }
    return true;
}

} // namespace BackupKey
