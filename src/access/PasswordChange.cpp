#include "access/PasswordChange.h"

#include "access/DiaryKey.h"
#include "access/PasswordFile.h"
#include "access/SessionPassword.h"

namespace PasswordChange {

Result run(const QString &folder, const QString &oldPassword, const QString &newPassword, const Progress &progress)
{
    const auto tell = [&progress](Step step, int done, int total) {
        if (progress)
            progress(step, done, total);
    };
    DiaryKey::Rewrap keys(folder, PasswordComparisonForm(oldPassword), PasswordComparisonForm(newPassword),
                          [&tell](int done, int total) { tell(Step::NewSlots, done, total); });
    try {
        WriteStoredPassword(newPassword, folder + QString::fromLatin1(PasswordFileName));
    } catch (...) {
        keys.rollBack();
        throw;
    }
    // Heard only once the new password is in force: nothing that comes
    // after may put back the key files that the old password alone opens.
    tell(Step::PasswordFile, 1, 1);
    SessionPassword::set(newPassword);
    Result result{keys.keptTheirOwn(), keys.rewrapped(), {}};
    // The new password opens every diary all the same; an old slot that
    // cannot go now goes when its diary is next opened.
    result.oldStillOpens = keys.finish();
    tell(Step::OldSlots, 1, 1);
    return result;
}

} // namespace PasswordChange
