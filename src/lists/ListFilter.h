#pragma once

#include "lists/SummaryLines.h"

#include <QString>

// One press of a list's Trova button: moves the selection to the next line
// that holds the typed text (A-Z folded), wrapping round the end. A new text
// starts from the first line, which is tested first; the text of the last
// press moves on from the selected line, which is tested last. Nothing
// found leaves the selection where it was, on the first line when none was
// selected.
struct ListFilterStep
{
    bool emptyList = false; // no line to search: the screen says so and nothing changes
    int row = -1;           // the line to select
    QString remembered;     // the text to remember for the next press, lower-cased
};

// `selectedRow` is -1 when no line is selected; `remembered` is the text
// remembered by the previous press.
ListFilterStep StepListFilter(const SummaryLines &lines, int selectedRow, const QString &text,
                              const QString &remembered);
