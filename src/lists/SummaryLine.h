#pragma once

#include "storage/Record.h"

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <functional>

// The summary line of a page: its date, author, title and note in fixed
// columns, the way both lists show a page and the summary print prints it:
//
//     "Data: " date(10) "  Autore: " author(30) "  Titolo: " title(50) "  Note: " note
//
// Each field is trimmed; date, author and title are then padded with blanks
// or cut to their column, the note is kept whole.

inline constexpr int SummaryDateWidth = 10;
inline constexpr int SummaryAuthorWidth = 30;
inline constexpr int SummaryTitleWidth = 50;
// The line without its note: labels and the three padded columns.
inline constexpr int SummaryFixedLength = 6 + SummaryDateWidth + 10 + SummaryAuthorWidth + 10 + SummaryTitleWidth + 8;
// The longest line: a note field of the record holding no terminator.
inline constexpr int MaxSummaryLineLength = SummaryFixedLength + 251;

// The length of the line of a page whose note field holds `note`.
qsizetype SummaryLineLength(QByteArrayView note);

// Writes the line, in Windows-1252 bytes, from the stored bytes of the four
// fields. `out` has room for SummaryLineLength(note) bytes; returns the end.
char *WriteSummaryLine(QByteArrayView data, QByteArrayView autore, QByteArrayView titolo, QByteArrayView note,
                       char *out);

QString FormatSummaryLine(QByteArrayView data, QByteArrayView autore, QByteArrayView titolo, QByteArrayView note);
QString FormatSummaryLine(RecordView record);
inline QString FormatSummaryLine(const TScheda &record)
{
    return FormatSummaryLine(record.view());
}

// The pages of an archive behind a chosen line: every page whose line,
// trimmed, equals the trimmed chosen line, compared case for case. The
// archive is read to its end, so pages that share a line are all found, in
// file order; `found` receives each one's record number and record as it is
// read. Throws IoError when the archive cannot be opened or read; the pages
// found before the failure have been handed over by then.
void FindSummaryLine(const QString &archivePath, const QString &line,
                     const std::function<void(int recordNumber, RecordView record)> &found);

// The record numbers of those pages, in file order. Throws IoError.
QList<int> FindSummaryLine(const QString &archivePath, const QString &line);
