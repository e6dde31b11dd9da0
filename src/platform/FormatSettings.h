#pragma once

#include <QChar>
#include <QDate>
#include <QString>

// The process-wide formats: short dates as day/month/four-digit year, each
// zero-padded, and a comma as decimal separator. The date separator is the
// locale's own ('/' when the locale gives none).
namespace FormatSettings {

// Applies the formats; applying them again changes nothing.
void apply();
bool isApplied();

QString shortDateFormat(); // in Qt's notation, e.g. "dd/MM/yyyy"
QString formatShortDate(const QDate &date);
QChar decimalSeparator();

} // namespace FormatSettings
