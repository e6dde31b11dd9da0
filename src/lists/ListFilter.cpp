/*
 * Works out one search step without touching any widget: the caller passes in the selection and
 * the remembered text, and applies the row and text that come back.
 */
#include "lists/ListFilter.h"

#include "lists/RawText.h"

ListFilterStep StepListFilter(const SummaryLines &lines, int selectedRow, const QString &text,
                              const QString &remembered)
{
    ListFilterStep step;
    step.remembered = remembered;
    const int count = lines.size();
    if (count == 0) {
        step.emptyList = true;
        return step;
    }
    const int selected = (selectedRow >= 0 && selectedRow < count) ? selectedRow : 0;
    step.row = selected;
    step.remembered = RawText::asciiLower(text);

    // Lines are code-page texts: a text outside the code page is in none.
    const std::optional<QByteArray> bytes = RawText::exactCp1252(step.remembered);
    const QByteArray needle = bytes.value_or(QByteArray());
    auto matches = [&](int row) { return RawText::containsFolded(lines.bytesAt(row), needle); };

    const bool sameText = step.remembered == remembered;
    const int start = sameText ? selected : 0;
    // The loop below starts one past `start`, so a new text has to test the first line here.
    if (!sameText && matches(start)) {
        step.row = start;
        return step;
    }
    // With 4 lines and row 2 selected, the loop tests 3, 0, 1 and then 2.
    int row = start;
    do {
        row = (row + 1) % count;
        if (matches(row)) {
            step.row = row;
            return step;
        }
    } while (row != start);
    return step;
}
