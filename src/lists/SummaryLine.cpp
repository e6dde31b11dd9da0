#include "lists/SummaryLine.h"

#include "lists/RawText.h"
#include "platform/CodePage.h"
#include "storage/Archive.h"

#include <algorithm>
#include <cstring>

namespace {

// An empty view may have no data pointer at all, which memcpy must not get.
char *put(char *out, QByteArrayView bytes)
{
    if (!bytes.isEmpty())
        std::memcpy(out, bytes.data(), size_t(bytes.size()));
    return out + bytes.size();
}

char *padOrCut(char *out, QByteArrayView text, int width)
{
    const qsizetype kept = std::min<qsizetype>(text.size(), width);
    put(out, text.first(kept));
    std::memset(out + kept, ' ', size_t(width - kept));
    return out + width;
}

} // namespace

qsizetype SummaryLineLength(QByteArrayView note)
{
    return SummaryFixedLength + RawText::trimmed(note).size();
}

char *WriteSummaryLine(QByteArrayView data, QByteArrayView autore, QByteArrayView titolo, QByteArrayView note,
                       char *out)
{
    out = put(out, "Data: ");
    out = padOrCut(out, RawText::trimmed(data), SummaryDateWidth);
    out = put(out, "  Autore: ");
    out = padOrCut(out, RawText::trimmed(autore), SummaryAuthorWidth);
    out = put(out, "  Titolo: ");
    out = padOrCut(out, RawText::trimmed(titolo), SummaryTitleWidth);
    out = put(out, "  Note: ");
    return put(out, RawText::trimmed(note));
}

QString FormatSummaryLine(QByteArrayView data, QByteArrayView autore, QByteArrayView titolo, QByteArrayView note)
{
    QByteArray line(SummaryLineLength(note), Qt::Uninitialized);
    WriteSummaryLine(data, autore, titolo, note, line.data());
    return CodePage::fromCp1252(line);
}

QString FormatSummaryLine(RecordView record)
{
    return FormatSummaryLine(record.fieldBytes(Field::Data), record.fieldBytes(Field::Autore),
                             record.fieldBytes(Field::Titolo), record.fieldBytes(Field::Note));
}

void FindSummaryLine(const QString &archivePath, const QString &line,
                     const std::function<void(int recordNumber, RecordView record)> &found)
{
    const std::optional<QByteArray> wanted = RawText::exactCp1252(line);
    const QByteArrayView target = wanted ? RawText::trimmed(*wanted) : QByteArrayView();
    char built[MaxSummaryLineLength];
    ScanArchive(archivePath, [&](int number, RecordView record) {
        // A line outside the code page belongs to no page; the archive is
        // still opened, so that a missing or locked one fails as usual.
        if (!wanted)
            return false;
        const QByteArrayView note = record.fieldBytes(Field::Note);
        // A line always begins with its label, so only its end can lose
        // blanks: the one after "Note:" when the note is empty.
        const QByteArrayView trimmedNote = RawText::trimmed(note);
        const qsizetype length =
            trimmedNote.isEmpty() ? SummaryFixedLength - 1 : SummaryFixedLength + trimmedNote.size();
        if (length != target.size())
            return true;
        WriteSummaryLine(record.fieldBytes(Field::Data), record.fieldBytes(Field::Autore),
                         record.fieldBytes(Field::Titolo), note, built);
        if (std::memcmp(built, target.data(), size_t(length)) == 0)
            found(number, record);
        return true;
    });
}

QList<int> FindSummaryLine(const QString &archivePath, const QString &line)
{
    QList<int> numbers;
    FindSummaryLine(archivePath, line, [&numbers](int number, RecordView) { numbers.append(number); });
    return numbers;
}
