#pragma once

#include "lists/SummaryLines.h"

#include <QAbstractListModel>
#include <QStringList>

// The rows of a list of summary lines: the line itself, in Courier New 12,
// opaque black, so that the columns line up whatever the style.
class SummaryListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit SummaryListModel(QObject *parent = nullptr);

    // Replaces every row at once.
    void setLines(SummaryLines lines);
    void clear();

    const SummaryLines &summaryLines() const { return m_lines; }
    // The lines, in list order, as text.
    QStringList Lines() const { return m_lines.toStringList(); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    SummaryLines m_lines;
};
