#pragma once

#include "storage/Archive.h"

#include <QList>
#include <QString>

#include <utility>

// What a double click on a listed line brings back to the editor.
struct Recall
{
    // Every page whose line equals the chosen one, in file order.
    QList<int> found;
    // The pages the editor shows, one after the other, so that it ends as if
    // it had shown every page found: the last page found, and before it the
    // last earlier page whose flag says "Sì" or "No" when the last one's
    // flag says neither (the flag of such a page leaves the check box as it
    // was). Pages that a later one replaces entirely are not kept, so a
    // diary of many equal pages cannot fill the memory.
    QList<std::pair<int, TScheda>> pages;
};

// Looks up the pages behind a chosen line. A failure to open or read the
// archive ends the lookup silently with the pages found until then.
Recall RecallPages(const QString &archivePath, const QString &line);
