#pragma once

#include "storage/Backup.h"

class QWidget;

// Makes a set (Backup::makeSet) on a thread of its own while the screen
// stays alive: a progress window shows only once the set has taken half a
// second. Returns what makeSet returns; throws what it throws.
Backup::Made MakeSetShowingProgress(const QString &programFolder, const QDateTime &now, bool force,
                                    QWidget *parent = nullptr);
