#include "platform/Clock.h"

namespace {
QDate &fixedDate()
{
    static QDate date;
    return date;
}
} // namespace

namespace Clock {

QDate today()
{
    return fixedDate().isValid() ? fixedDate() : QDate::currentDate();
}

void setStandIn(const QDate &date)
{
    fixedDate() = date;
}

} // namespace Clock
