#pragma once

#include <QDateTime>
#include <QString>

class QWidget;

// The backup made as the program ends, when one is due (Backup::due: a
// diary changed since the last set, and that set is more than a day old).
// Nothing due costs only that look at the files. The set is made under a
// progress window that shows only once it has taken half a second
// (MakeSetShowingProgress); a failure is said in one message naming the
// cause, and the program ends all the same. Returns whether a set was made.
bool BackupAtEnd(const QString &programFolder, const QDateTime &now, QWidget *parent = nullptr);
