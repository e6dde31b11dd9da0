#pragma once

#include <QAbstractTableModel>
#include <QByteArray>
#include <QHash>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

// The pages of a diary as the rows of the export grid: the record number and
// seven of the page's fields, trimmed. The reserved text is never read into
// it. Author, title and note can be edited here; an edit changes only the
// grid (and so what is exported), never the archive.
class ExportGridModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column {
        colNum,
        colAutore,
        colTitolo,
        colData,
        colLuogo,
        colDestinatario,
        colNote,
        colCompletato,
        ColumnCount
    };

    struct ColumnInfo
    {
        const char16_t *header;
        int width;
        bool readOnly;
    };
    static const ColumnInfo &columnInfo(int column);

    explicit ExportGridModel(QObject *parent = nullptr);

    // Reads every page of the archive in one pass. A failure ends the
    // reading silently and keeps the rows read so far; a diary that another
    // copy of the program holds, or one that is gone, throws ArchiveBlocked
    // with an empty grid, for the window to say so.
    void fill(const QString &archivePath);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // What a cell of a page field holds for the export: the text typed into
    // it in the grid, or else its stored bytes (Windows-1252, trimmed).
    const QString *editedText(int row, int column) const; // null when not edited
    QByteArrayView storedBytes(int row, int column) const;

private:
    // The seven fields kept per page, in column order after colNum.
    static constexpr int KeptFields = ColumnCount - 1;

    // A page's trimmed field bytes lie one after the other in m_bytes; a
    // row knows where they start and how long each is. A field holds at
    // most 251 bytes, so one byte per length suffices.
    struct Row
    {
        std::uint32_t start;
        std::array<std::uint8_t, KeptFields> length;
    };

    QByteArrayView fieldBytes(int row, int column) const;
    QString cellText(int row, int column) const;
    static quint64 editKey(int row, int column) { return (quint64(row) << 8) | quint64(column); }

    QByteArray m_bytes;
    std::vector<Row> m_rows;
    QHash<quint64, QString> m_edits;
};
