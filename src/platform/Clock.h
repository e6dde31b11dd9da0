#pragma once

#include <QDate>

// The local calendar date; tests fix it.
namespace Clock {
QDate today();
void setStandIn(const QDate &date); // an invalid date restores the system clock
} // namespace Clock
