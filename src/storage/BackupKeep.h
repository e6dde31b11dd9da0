#pragma once

#include <QDateTime>
#include <QList>

// Which dated copies to keep, as restic's "forget --keep-daily 7
// --keep-weekly 4 --keep-monthly 12" does: for each of the last 7 days that
// have a copy, the newest copy of that day; the same for the last 4 ISO
// weeks and the last 12 months. A copy kept by any rule stays, and the
// newest copy always does.
namespace BackupKeep {

inline constexpr int Daily = 7;
inline constexpr int Weekly = 4;
inline constexpr int Monthly = 12;

// The times among `sets` (in any order) that stay, newest first.
QList<QDateTime> kept(QList<QDateTime> sets);

} // namespace BackupKeep
