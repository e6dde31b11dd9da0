#pragma once

// The change of the access password of a program folder, in the one order
// that keeps every encrypted diary open whatever stops it (a failure, a
// crash, a power cut):
//   1. new slots: every key file the old password opens gets a slot for the
//      new password, before the old one's, so both open it;
//   2. the password file: the new password comes into force;
//   3. old slots: the old password's slots go.
// A failure before the password file is written puts every key file back as
// it was; after it, the old slots that could not go stay until the diary is
// next opened with the new password (DiaryKey::openInForce), and the new
// password opens every diary all the same.

#include <QString>
#include <QStringList>

#include <functional>

namespace PasswordChange {

enum class Step { NewSlots, PasswordFile, OldSlots };

// Hears of each step as it ends: NewSlots with each diary done (`done` of
// `total`, from 0), PasswordFile and OldSlots once each.
using Progress = std::function<void(Step step, int done, int total)>;

struct Result
{
    // The diaries whose key another password locks, or that is no key file
    // the program can read: left as they were.
    QStringList keptTheirOwn;
    // How many encrypted diaries the new password now opens.
    qsizetype rewrapped = 0;
    // The diaries whose old slot could not go: the old password still opens
    // them until they are next opened.
    QStringList oldStillOpens;
};

// Changes the password of `folder` (with its trailing separator; the
// password file and the key files lie there) from `oldPassword`, already
// checked, to `newPassword`, as typed; the session keeps the new one.
// Throws IoError (or what `progress` throws) when the new password could not
// come into force: the old one stays, and every key file is as it was.
Result run(const QString &folder, const QString &oldPassword, const QString &newPassword,
           const Progress &progress = {});

} // namespace PasswordChange
