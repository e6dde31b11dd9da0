#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Windows-1252, the code page of the archives and of the spreadsheet export,
// with our own table so that the result is the same on every system.
namespace CodePage {

// A character the code page cannot hold becomes a similar one when there is
// an obvious best fit (an accented letter without its accent), '?' otherwise.
QByteArray toCp1252(const QString &text);

QString fromCp1252(QByteArrayView bytes);

} // namespace CodePage
