/*
 * Keeps a whole diary in memory as a table that can be shown, edited in part and exported. fill
 * packs the trimmed fields of all pages into one byte buffer and records, per row, the start and
 * the field lengths. Text is decoded from Windows-1252 only when a cell is asked for. Edits lie in
 * a separate map that takes precedence over the buffer, which they leave as it was. The export
 * reads the same two sources through editedText and storedBytes, and a new fill discards both.
 */
#include "output/ExportGrid.h"

#include "platform/CodePage.h"
#include "platform/Text.h"
#include "storage/Archive.h"

#include <QFileInfo>

#include <algorithm>
#include <exception>
#include <limits>

namespace {

constexpr std::array<ExportGridModel::ColumnInfo, ExportGridModel::ColumnCount> Columns = {{
    {u"N.", 60, true},
    {u"Autore", 200, false},
    {u"Titolo pagina", 300, false},
    {u"Data", 120, true},
    {u"Luogo", 200, true},
    {u"Destinatario", 250, true},
    {u"Note", 350, false},
    {u"Completato", 120, true},
}};

// The archive field behind each column after colNum.
constexpr std::array<Field, 7> ColumnFields = {Field::Autore,       Field::Titolo, Field::Data,      Field::Luogo,
                                               Field::Destinatario, Field::Note,   Field::Completato};

// Windows-1252 gives every byte up to 0x20 to a character of code 32 or
// less and no other byte to one, so trimming the bytes is the program's trim
// of the decoded text.
QByteArrayView trimmed(QByteArrayView bytes)
{
    // With only blanks, begin runs up to end and the second loop has nothing to do, so the result
    // is an empty view. For " ab " the bounds become 1 and 3. The view shares the caller's bytes.
    qsizetype begin = 0;
    qsizetype end = bytes.size();
    while (begin < end && quint8(bytes[begin]) <= 0x20)
        ++begin;
    while (end > begin && quint8(bytes[end - 1]) <= 0x20)
        --end;
    return bytes.sliced(begin, end - begin);
}

} // namespace

const ExportGridModel::ColumnInfo &ExportGridModel::columnInfo(int column)
{
    // Unchecked: the column must lie between 0 and ColumnCount - 1.
    return Columns[size_t(column)];
}

ExportGridModel::ExportGridModel(QObject *parent) : QAbstractTableModel(parent) {}

void ExportGridModel::fill(const QString &archivePath)
{
    beginResetModel();
    m_bytes.clear();
    m_rows.clear();
    m_edits.clear();
    try {
        // Room for the short texts of a typical page up front, so that a
        // large diary is not copied over and over as it grows.
        const qint64 pages = std::min<qint64>(QFileInfo(Trim(archivePath)).size() / RecordSize, MaxPages);
        m_rows.reserve(size_t(pages));
        m_bytes.reserve(pages * 96);
        ScanArchive(archivePath, [this](int, RecordView record) {
            // Row::start has 32 bits, so a page is taken only while a full record could still be
            // added without passing that range.
            if (m_bytes.size() > std::numeric_limits<std::uint32_t>::max() - RecordSize)
                return false;
            // The start is noted before the page's fields are appended; taken later, it would
            // point past them.
            Row row{std::uint32_t(m_bytes.size()), {}};
            for (int f = 0; f < KeptFields; ++f) {
                const QByteArrayView bytes = trimmed(record.fieldBytes(ColumnFields[size_t(f)]));
                m_bytes.append(bytes);
                row.length[size_t(f)] = std::uint8_t(bytes.size());
            }
            m_rows.push_back(row);
            return true;
        });
    } catch (const ArchiveBlocked &) {
        // The exception leaves the function here, so the reset must be closed first or the views
        // would stay in the middle of it.
        endResetModel();
        throw;
    } catch (const std::exception &) {
        // Silent by design: the grid shows what could be read.
    }
    endResetModel();
}

int ExportGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ExportGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QByteArrayView ExportGridModel::fieldBytes(int row, int column) const
{
    // The offset is the row's start plus the lengths of the fields before this one. With start 100
    // and lengths 5, 0, 10, column 3 begins at 105 and is 10 bytes long. Column 0 has no stored
    // bytes and must not be passed. The view is good only until the buffer changes.
    const Row &r = m_rows[size_t(row)];
    qsizetype start = r.start;
    for (int f = 0; f < column - 1; ++f)
        start += r.length[size_t(f)];
    return QByteArrayView(m_bytes.constData() + start, r.length[size_t(column - 1)]);
}

QString ExportGridModel::cellText(int row, int column) const
{
    // The number is the row's position counted from 1, not something stored.
    if (column == colNum)
        return QString::number(row + 1);
    const auto edit = m_edits.constFind(editKey(row, column));
    if (edit != m_edits.cend())
        return *edit;
    return CodePage::fromCp1252(fieldBytes(row, column));
}

QVariant ExportGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= ColumnCount)
        return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    return cellText(index.row(), index.column());
}

QVariant ExportGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount)
        return QString::fromUtf16(Columns[size_t(section)].header);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags ExportGridModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && !Columns[size_t(index.column())].readOnly)
        f |= Qt::ItemIsEditable;
    return f;
}

bool ExportGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    // A second edit of a cell replaces the first. Row 2, column 2 has key 2 * 256 + 2 = 514.
    m_edits.insert(editKey(index.row(), index.column()), value.toString());
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

QByteArrayView ExportGridModel::storedBytes(int row, int column) const
{
    Q_ASSERT(column > colNum && column < ColumnCount);
    return fieldBytes(row, column);
}

const QString *ExportGridModel::editedText(int row, int column) const
{
    // Spares the key lookup for each cell when nothing was edited. A cell edited to nothing still
    // gives a non-null pointer, so its old bytes do not come back. The pointer must not be kept
    // across a later edit or fill.
    if (m_edits.isEmpty())
        return nullptr;
    const auto edit = m_edits.constFind(editKey(row, column));
    return edit != m_edits.cend() ? &*edit : nullptr;
}
