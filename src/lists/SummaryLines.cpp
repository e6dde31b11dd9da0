/*
 * Packs all lines into one byte buffer and finds each by its end offset, so every append must
 * extend both containers together.
 */
#include "lists/SummaryLines.h"

#include "lists/SummaryLine.h"
#include "platform/CodePage.h"

void SummaryLines::append(RecordView record)
{
    const QByteArrayView note = record.fieldBytes(Field::Note);
    const qsizetype start = m_text.size();
    m_text.resize(start + SummaryLineLength(note));
    WriteSummaryLine(record.fieldBytes(Field::Data), record.fieldBytes(Field::Autore), record.fieldBytes(Field::Titolo),
                     note, m_text.data() + start);
    m_ends.push_back(quint32(m_text.size()));
}

void SummaryLines::append(const QString &line)
{
    m_text.append(CodePage::toCp1252(line));
    m_ends.push_back(quint32(m_text.size()));
}

QByteArrayView SummaryLines::bytesAt(int row) const
{
    // With ends 120 and 250, row 1 spans bytes 120 to 249. The row must be in range, and the view
    // holds only until the lines next change.
    const quint32 begin = row == 0 ? 0 : m_ends[size_t(row - 1)];
    return QByteArrayView(m_text.constData() + begin, qsizetype(m_ends[size_t(row)] - begin));
}

QString SummaryLines::at(int row) const
{
    return CodePage::fromCp1252(bytesAt(row));
}

QStringList SummaryLines::toStringList() const
{
    QStringList lines;
    lines.reserve(size());
    for (int row = 0; row < size(); ++row)
        lines.append(at(row));
    return lines;
}

void SummaryLines::clear()
{
    // Assigning new containers gives the memory back; clearing the vector would keep its capacity.
    m_text = QByteArray();
    m_ends = std::vector<quint32>();
}
