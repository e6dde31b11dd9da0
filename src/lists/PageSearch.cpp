/*
 * Decides which archive pages a search lists and gathers their summary lines. The constructor
 * turns the typed filters into folded code-page needles once, and Lists compares them with the
 * stored bytes of each record during a single scan. The search and the list of pages to complete
 * share that scan and differ only in the predicate they pass.
 */
#include "lists/PageSearch.h"

#include "lists/RawText.h"
#include "platform/Text.h"
#include "storage/Archive.h"

PageSearch::PageSearch(const SearchFilters &filters)
{
    const std::pair<Field, const QString &> typed[] = {
        {Field::Autore, filters.Autore},
        {Field::Titolo, filters.Titolo},
        {Field::Data, filters.Data},
        {Field::Luogo, filters.Luogo},
        {Field::Destinatario, filters.Destinatario},
        {Field::Note, filters.Note},
    };
    // The two tallies are independent. Autore "Rossi" with two blanks in Note gives one filled
    // filter but two needles, so a page with two adjacent blanks in its note is listed even
    // without "Rossi".
    for (const auto &[field, text] : typed) {
        if (!Trim(text).isEmpty())
            ++m_filled;
        // A text with a character outside the code page occurs in no field;
        // an empty one hits nothing.
        const std::optional<QByteArray> bytes = RawText::exactCp1252(text);
        if (bytes && !bytes->isEmpty())
            m_needles.push_back({field, RawText::asciiLower(QByteArrayView(*bytes))});
    }
}

int PageSearch::Hits(RecordView record) const
{
    int hits = 0;
    for (const Needle &needle : m_needles)
        hits += RawText::containsFolded(record.fieldBytes(needle.field), needle.folded);
    return hits;
}

bool PageSearch::Lists(RecordView record) const
{
    if (m_filled == 0)
        return true;
    int hits = 0;
    auto left = qsizetype(m_needles.size());
    // With two filters filled and one of them outside the code page, a single needle is left: 0 +
    // 1 < 2 rejects the page before any field is searched.
    for (const Needle &needle : m_needles) {
        // Stop once the filters left cannot bring the hits up to N.
        if (hits + left < m_filled)
            return false;
        --left;
        hits += RawText::containsFolded(record.fieldBytes(needle.field), needle.folded);
        if (hits >= m_filled)
            return true;
    }
    return false;
}

bool IsToComplete(RecordView record)
{
    return RawText::trimmed(record.fieldBytes(Field::Completato)) == CompletedFlagBytes(false);
}

void CollectSummaryLines(const QString &archivePath, const std::function<bool(RecordView record)> &listed,
                         SummaryLines &lines)
{
    ScanArchive(archivePath, [&](int, RecordView record) {
        if (listed(record))
            lines.append(record);
        // True keeps the scan going, whether or not the page was listed.
        return true;
    });
}

SummaryLines SearchArchive(const QString &archivePath, const PageSearch &search)
{
    SummaryLines lines;
    CollectSummaryLines(
        archivePath, [&search](RecordView record) { return search.Lists(record); }, lines);
    return lines;
}

void ListToComplete(const QString &archivePath, SummaryLines &lines)
{
    CollectSummaryLines(archivePath, IsToComplete, lines);
}
