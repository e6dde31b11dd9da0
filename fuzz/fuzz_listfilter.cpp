// Presses of a list's Trova button, one after the other, on the lines of any
// diary, with any typed texts and any line the user clicks in between. Each
// press is checked against the rule read step by step: an empty list
// changes nothing; with no line selected the first is; the text, with only
// A-Z folded, is searched in the lines folded alike (labels included); a
// new text starts at the first line and tests it first, the text of the
// last press starts at the selected line and tests it last; the first line
// that holds the text is selected, else the selection stays; the folded
// text is remembered.

#include "FuzzSupport.h"
#include "Reference.h"

#include "lists/ListFilter.h"

#include <cstdint>

namespace {

struct Press
{
    bool emptyList = false;
    int row = -1;
    QString remembered;
};

Press press(const QStringList &lines, int selected, const QString &text, const QString &remembered)
{
    Press result;
    result.remembered = remembered;
    if (lines.isEmpty()) {
        result.emptyList = true;
        return result;
    }
    if (selected < 0)
        selected = 0;
    const QString folded = ref::lowerAZ(text);
    auto matches = [&](int line) { return !folded.isEmpty() && ref::lowerAZ(lines.at(line)).contains(folded); };
    const int count = int(lines.size());
    result.row = selected;
    result.remembered = folded;
    int line = folded != remembered ? 0 : selected;
    const int start = line;
    if (folded != remembered && matches(line)) {
        result.row = line;
        return result;
    }
    do {
        line = (line + 1) % count;
        if (matches(line)) {
            result.row = line;
            return result;
        }
    } while (line != start);
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::vector<ref::Page> pages = ref::pagesFrom(input, 8);
    SummaryLines lines;
    QStringList texts;
    for (const ref::Page &page : pages) {
        lines.append(RecordView(page.data()));
        texts += ref::summaryLine(page);
    }
    FUZZ_CHECK(lines.toStringList() == texts);

    int selected = -1;
    QString remembered;
    QString text;
    while (input.remaining_bytes() > 0) {
        const unsigned char what = input.ConsumeIntegral<unsigned char>();
        if (what & 1) // the user clicks a line (or, past the end, none)
            selected = texts.isEmpty() ? -1 : input.ConsumeIntegralInRange<int>(-1, int(texts.size()) - 1);
        if (what & 2) // and types a new text; else presses again
            text = ref::typedText(input, 16);
        const Press expected = press(texts, selected, text, remembered);
        const ListFilterStep step = StepListFilter(lines, selected, text, remembered);
        FUZZ_CHECK(step.emptyList == expected.emptyList);
        FUZZ_CHECK(step.remembered == expected.remembered);
        if (expected.emptyList)
            continue;
        FUZZ_CHECK(step.row == expected.row);
        selected = step.row;
        remembered = step.remembered;
    }
    return 0;
}
