// The page search and the list of pages to complete, on any diary and any
// typed filters. A filter counts as filled when its trimmed text is not
// empty; it hits a page when its text as typed, with only A-Z folded to
// a-z, is not empty and occurs in the page's field (read whole, not
// trimmed) folded alike; a page is listed when its hits are at least the
// filled filters. The list holds the summary lines of the pages listed, in
// file order. A page is to complete exactly when its flag, trimmed, reads
// "No" with that case. Each rule is read here one character at a time on
// the decoded texts.

#include "FuzzSupport.h"
#include "Reference.h"

#include "lists/PageSearch.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    // Filters first, so that the fuzzer changes them without moving pages.
    QString typed[6];
    for (QString &filter : typed)
        filter = ref::typedText(input, 24);
    const std::vector<ref::Page> pages = ref::pagesFrom(input, 8);
    const QString path = fuzz::scratchFile(QStringLiteral("cerca.dat"));
    fuzz::writeFile(path, ref::archiveOf(pages));

    const SearchFilters filters{typed[0], typed[1], typed[2], typed[3], typed[4], typed[5]};
    const ref::Place searched[6] = {ref::Author, ref::Title, ref::Date, ref::Town, ref::Addressee, ref::Note};
    int filled = 0;
    for (const QString &filter : typed)
        filled += !ref::trim(filter).isEmpty();

    const PageSearch search(filters);
    FUZZ_CHECK(search.FilledCount() == filled);
    QStringList listed;
    QStringList toComplete;
    for (const ref::Page &page : pages) {
        int hits = 0;
        for (int i = 0; i < 6; ++i) {
            const QString needle = ref::lowerAZ(typed[i]);
            hits += !needle.isEmpty() && ref::lowerAZ(ref::field(page, searched[i])).contains(needle);
        }
        const RecordView view(page.data());
        FUZZ_CHECK(search.Hits(view) == hits);
        FUZZ_CHECK(search.Lists(view) == (hits >= filled));
        if (hits >= filled)
            listed += ref::summaryLine(page);
        const bool open = ref::trim(ref::field(page, ref::Flag)) == ref::no();
        FUZZ_CHECK(IsToComplete(view) == open);
        if (open)
            toComplete += ref::summaryLine(page);
    }

    FUZZ_CHECK(SearchArchive(path, search).toStringList() == listed);
    SummaryLines lines;
    ListToComplete(path, lines);
    FUZZ_CHECK(lines.toStringList() == toComplete);
    return 0;
}
