// The summary line of any record: the labels stand at fixed places, date,
// author and title are their trimmed texts padded or cut to 10, 30 and 50
// characters, the note follows whole and trimmed, and the line is exactly as
// long as SummaryLineLength says. The search by line finds the record from
// its own line, blanks around it or not, and not from another line.

#include "FuzzSupport.h"

#include "lists/RawText.h"
#include "lists/SummaryLine.h"
#include "platform/CodePage.h"

#include <cstdint>

namespace {

TScheda recordOf(const uint8_t *data, size_t size)
{
    TScheda record;
    if (size == 0)
        return record;
    for (size_t i = 0; i < record.bytes.size(); ++i)
        record.bytes[i] = char(data[i % size]);
    return record;
}

QString column(QByteArrayView stored, int width)
{
    return CodePage::fromCp1252(RawText::trimmed(stored)).left(width).leftJustified(width, u' ');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const TScheda record = recordOf(data, size);
    const RecordView view = record.view();
    const QByteArrayView note = view.fieldBytes(Field::Note);
    const QString line = FormatSummaryLine(record);

    FUZZ_CHECK(line.size() == SummaryLineLength(note));
    FUZZ_CHECK(line.size() == SummaryFixedLength + RawText::trimmed(note).size());
    FUZZ_CHECK(line.size() <= MaxSummaryLineLength);
    FUZZ_CHECK(line.first(6) == u"Data: ");
    FUZZ_CHECK(line.mid(6, SummaryDateWidth) == column(view.fieldBytes(Field::Data), SummaryDateWidth));
    FUZZ_CHECK(line.mid(16, 10) == u"  Autore: ");
    FUZZ_CHECK(line.mid(26, SummaryAuthorWidth) == column(view.fieldBytes(Field::Autore), SummaryAuthorWidth));
    FUZZ_CHECK(line.mid(56, 10) == u"  Titolo: ");
    FUZZ_CHECK(line.mid(66, SummaryTitleWidth) == column(view.fieldBytes(Field::Titolo), SummaryTitleWidth));
    FUZZ_CHECK(line.mid(116, 8) == u"  Note: ");
    FUZZ_CHECK(line.mid(SummaryFixedLength) == CodePage::fromCp1252(RawText::trimmed(note)));
    FUZZ_CHECK(FormatSummaryLine(view.fieldBytes(Field::Data), view.fieldBytes(Field::Autore),
                                 view.fieldBytes(Field::Titolo), note) == line);

    // The search reads the archive: a page of this record and, after it, a
    // page whose date differs from it in its first character.
    TScheda second = record;
    const FieldLayout date = FieldLayoutOf(Field::Data);
    second.bytes[size_t(date.offset)] = record.bytes[size_t(date.offset)] == 'X' ? 'Y' : 'X';
    second.bytes[size_t(date.offset + 1)] = 0;
    const bool bothSame = FormatSummaryLine(second) == line;
    QByteArray archive(reinterpret_cast<const char *>(record.bytes.data()), RecordSize);
    archive.append(second.bytes.data(), RecordSize);
    const QString path = fuzz::scratchFile(QStringLiteral("righe.dat"));
    fuzz::writeFile(path, archive);

    const QList<int> expected = bothSame ? QList<int>{1, 2} : QList<int>{1};
    FUZZ_CHECK(FindSummaryLine(path, line) == expected);
    FUZZ_CHECK(FindSummaryLine(path, u"  " + line + u" \t") == expected);
    QString changed = line;
    changed[17] = u'x'; // inside the label: no page has this line
    FUZZ_CHECK(FindSummaryLine(path, changed).isEmpty());
    FUZZ_CHECK(FindSummaryLine(path, FormatSummaryLine(second)) == (bothSame ? expected : QList<int>{2}));
    return 0;
}
