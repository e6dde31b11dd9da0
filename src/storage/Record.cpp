/*
 * Maps each field of a diary record to its place in the record's bytes, and reads and writes the
 * fields there as zero-terminated Windows-1252 text. Both directions look up the offset and width
 * in one table, so readers and writers agree on where a field lies.
 */
#include "storage/Record.h"

#include "platform/CodePage.h"

#include <algorithm>
#include <cstring>

namespace {

// Entries follow the numbering of Field, which starts at 1. Fields lie end to end, so changing a
// width moves all later offsets: Titolo at 51 with width 121 puts Data at 172.
constexpr std::array<FieldLayout, 8> Layout = {{
    {0, 51},             // Autore
    {51, 121},           // Titolo
    {172, 11},           // Data
    {183, 51},           // Luogo
    ReservedFieldLayout, // Testo
    {5235, 121},         // Destinatario
    {5356, 251},         // Note
    {5607, 3},           // Completato
}};

} // namespace

FieldLayout FieldLayoutOf(Field field)
{
    return Layout[size_t(int(field) - 1)];
}

QByteArrayView ReservedFieldOf(const TScheda &record)
{
    return QByteArrayView(record.bytes.data() + ReservedFieldLayout.offset, ReservedFieldLayout.width);
}

char *ReservedFieldOf(TScheda &record)
{
    return record.bytes.data() + ReservedFieldLayout.offset;
}

QByteArrayView RecordView::fieldBytes(Field field) const
{
    const FieldLayout f = FieldLayoutOf(field);
    const char *start = m_bytes + f.offset;
    // The search stops at the field's width, so a field without a terminator is read whole and
    // never runs into the next one.
    const void *zero = std::memchr(start, 0, size_t(f.width));
    const qsizetype length = zero ? static_cast<const char *>(zero) - start : f.width;
    return QByteArrayView(start, length);
}

QString RecordView::fieldText(Field field) const
{
    return CodePage::fromCp1252(fieldBytes(field));
}

QString FieldText(const TScheda &record, Field field)
{
    return record.view().fieldText(field);
}

void SetFieldText(TScheda &record, Field field, const QString &text)
{
    SetFieldBytes(record, field, CodePage::toCp1252(text));
}

void SetFieldBytes(TScheda &record, Field field, QByteArrayView bytes)
{
    Q_ASSERT(field != Field::Completato);
    const FieldLayout f = FieldLayoutOf(field);
    // Longer input is cut to leave room for the zero: 14 bytes for Data keep 10, with the zero at
    // offset 182. Bytes after the zero keep their former content.
    const qsizetype kept = std::min<qsizetype>(bytes.size(), f.width - 1);
    if (kept > 0) // an empty view may have no data at all, not even a pointer
        std::memcpy(record.bytes.data() + f.offset, bytes.constData(), size_t(kept));
    record.bytes[size_t(f.offset + kept)] = 0;
}

QByteArrayView CompletedFlagBytes(bool completed)
{
    // Static, because the returned view points into these arrays and must outlive the call.
    static const QByteArray yes = CodePage::toCp1252(QString::fromUtf16(CompletedYes));
    static const QByteArray no = CodePage::toCp1252(QString::fromUtf16(CompletedNo));
    return completed ? yes : no;
}

void SetCompleted(TScheda &record, bool completed)
{
    const FieldLayout f = FieldLayoutOf(Field::Completato);
    const QByteArrayView flag = CompletedFlagBytes(completed);
    Q_ASSERT(flag.size() < f.width);
    std::memcpy(record.bytes.data() + f.offset, flag.data(), size_t(flag.size()));
    record.bytes[size_t(f.offset + flag.size())] = 0;
}
