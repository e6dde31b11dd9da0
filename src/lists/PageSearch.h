#pragma once

#include "lists/SummaryLines.h"
#include "storage/Record.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

// The texts typed in the six filters of the page search, as typed.
struct SearchFilters
{
    QString Autore;
    QString Titolo;
    QString Data;
    QString Luogo;
    QString Destinatario;
    QString Note;
};

// The rule of the page search. A filter is filled when its trimmed text is
// not empty; N is the number of filled filters. A filter hits a page when
// its text as typed (blanks kept), with A-Z folded to a-z, occurs in the
// page's field folded alike; accented letters match only themselves. A page
// is listed when its hits H are at least N. So a filter of blanks only does
// not count towards N, yet it hits a field holding that run of blanks, and
// with no filter filled every page is listed.
class PageSearch
{
public:
    explicit PageSearch(const SearchFilters &filters);

    int FilledCount() const { return m_filled; }
    int Hits(RecordView record) const;
    bool Lists(RecordView record) const;

private:
    struct Needle
    {
        Field field;
        QByteArray folded; // Windows-1252, A-Z folded
    };
    std::vector<Needle> m_needles; // only filters that can hit at all
    int m_filled = 0;
};

// Whether a page is still to complete: its flag, trimmed, is exactly "No".
bool IsToComplete(RecordView record);

// Reads the archive in file order and adds the summary line of every page
// that `listed` accepts to `lines`. Throws IoError when the archive cannot be
// opened or read; the lines added before the failure stay.
void CollectSummaryLines(const QString &archivePath, const std::function<bool(RecordView record)> &listed,
                         SummaryLines &lines);

// The lines of the pages the search lists, in file order. Throws IoError.
SummaryLines SearchArchive(const QString &archivePath, const PageSearch &search);

// Adds the lines of the pages to complete, in file order. Throws IoError;
// the lines added before a failure stay.
void ListToComplete(const QString &archivePath, SummaryLines &lines);
