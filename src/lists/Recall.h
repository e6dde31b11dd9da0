#pragma once

#include "storage/Record.h"

#include <QList>
#include <QString>

#include <utility>

// A page a recall brings back: its record number and its bytes.
using RecalledPage = std::pair<int, TScheda>;

// Looks up the pages behind a chosen line: every page whose line equals it
// is found, in file order, and the editor is to show, one after the other,
// the last page found, and before it the last earlier page whose flag says
// "Sì" or "No" when the last one's flag says neither (the flag of such a
// page leaves the check box as it was). Pages that a later one replaces
// entirely are not kept, so a diary of many equal pages cannot fill the
// memory. A failure to open or read the archive ends the lookup silently
// with the pages found until then, except that a diary another copy of the
// program holds, or one that is gone, throws ArchiveBlocked for the window
// to say so.
QList<RecalledPage> RecallPages(const QString &archivePath, const QString &line);
