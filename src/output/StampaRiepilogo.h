#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// Prints the lines of a list as they stand, one summary line each, under the
// title, on landscape A4 sheets closed by the date of printing. The print
// dialog comes first; cancelling it prints nothing. A long list is laid out
// and painted sheet by sheet while the windows keep painting themselves.
void PrintSummary(QWidget *parent, const QString &title, const QStringList &lines);
