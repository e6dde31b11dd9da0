#include "storage/BackupKeep.h"

#include <algorithm>
#include <functional>

namespace BackupKeep {

QList<QDateTime> kept(QList<QDateTime> sets)
{
    std::sort(sets.begin(), sets.end(), std::greater<>());
    QList<bool> keep(sets.size(), false);
    if (!sets.isEmpty())
        keep[0] = true;
    // Each rule walks from the newest copy down and keeps the first one of
    // each period it meets, until it has kept its count.
    const auto rule = [&](int count, const std::function<qint64(const QDate &)> &period) {
        qint64 last = -1;
        for (qsizetype i = 0; i < sets.size() && count > 0; ++i) {
            const qint64 current = period(sets[i].date());
            if (current == last)
                continue;
            last = current;
            keep[i] = true;
            --count;
        }
    };
    rule(Daily, [](const QDate &day) { return day.toJulianDay(); });
    rule(Weekly, [](const QDate &day) {
        int year = 0;
        const int week = day.weekNumber(&year);
        return qint64(year) * 100 + week;
    });
    rule(Monthly, [](const QDate &day) { return qint64(day.year()) * 100 + day.month(); });
    QList<QDateTime> result;
    for (qsizetype i = 0; i < sets.size(); ++i) {
        if (keep[i])
            result.append(sets[i]);
    }
    return result;
}

} // namespace BackupKeep
