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

bool rewrapUnderSession(const QString &archivePath, const QString &typedThen)
{
    std::optional<DataKey> key;
    if (DiaryKey::unwrap(DiaryKey::read(archivePath), DiaryKey::PasswordForm(PasswordComparisonForm(typedThen)), key) !=
        DiaryKey::Outcome::Opened)
        return false;
    // This diary's key file alone, replaced whole: a crash leaves it under
    // the password of then or under the current one. Other diaries that the
    // password of then opens are left as they are.
    DiaryKey::write(archivePath, DiaryKey::wrap(*key, DiaryKey::PasswordForm(SessionPassword::comparisonForm())));
    return true;
}

} // namespace BackupKey
