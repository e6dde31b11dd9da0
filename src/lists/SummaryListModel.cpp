/*
 * Holds the summary lines and serves them to a view, one row per line; new content, an empty list
 * included, goes in through setLines, so attached views see one model reset.
 */
#include "lists/SummaryListModel.h"

#include <QColor>
#include <QFont>

SummaryListModel::SummaryListModel(QObject *parent) : QAbstractListModel(parent) {}

void SummaryListModel::setLines(SummaryLines lines)
{
    beginResetModel();
    m_lines = std::move(lines);
    endResetModel();
}

void SummaryListModel::clear()
{
    setLines(SummaryLines());
}

int SummaryListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_lines.size();
}

QVariant SummaryListModel::data(const QModelIndex &index, int role) const
{
    // at() needs a row inside the list, so an index left over from a longer list gets an empty
    // value.
    if (!index.isValid() || index.row() >= m_lines.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return m_lines.at(index.row());
    case Qt::FontRole: {
        QFont font(QStringLiteral("Courier New"));
        font.setPixelSize(12);
        // Where the family is missing, a fixed-width face keeps the columns.
        font.setStyleHint(QFont::TypeWriter);
        return font;
    }
    case Qt::ForegroundRole:
        return QColor(Qt::black);
    default:
        return {};
    }
}
