#pragma once

#include "storage/Record.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <vector>

// The lines of a list, kept as the archive's Windows-1252 bytes one after the
// other: a long list costs about one byte per character, and a line becomes
// text only when it is shown or handed on.
class SummaryLines
{
public:
    int size() const { return int(m_ends.size()); }
    bool isEmpty() const { return m_ends.empty(); }

    // Adds the summary line of a page.
    void append(RecordView record);
    // Adds a line given as text; lines are Windows-1252 texts, and a
    // character outside the code page is stored as the code page stores it.
    void append(const QString &line);

    QByteArrayView bytesAt(int row) const;
    QString at(int row) const;
    QStringList toStringList() const;

    // Bytes held by the lines, one per character.
    qsizetype textSize() const { return m_text.size(); }
    void clear();

private:
    QByteArray m_text;
    std::vector<quint32> m_ends; // end of each line in m_text
};
