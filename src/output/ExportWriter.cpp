#include "output/ExportWriter.h"

#include "output/ExportGrid.h"
#include "platform/IoError.h"
#include "platform/ProgramFolder.h"

#include <QFileInfo>
#include <QIODevice>
#include <QSaveFile>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

constexpr char DocumentHead[] = "<html"
                                " xmlns:o=\"urn:schemas-microsoft-com:office:office\""
                                " xmlns:x=\"urn:schemas-microsoft-com:office:excel\""
                                " xmlns=\"http://www.w3.org/TR/REC-html40\">"
                                "<head>"
                                "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">"
                                "<!--[if gte mso 9]><xml>"
                                "<x:ExcelWorkbook>"
                                "<x:ExcelWorksheets>"
                                "<x:ExcelWorksheet>"
                                "<x:Name>Diario</x:Name>"
                                "<x:WorksheetOptions>"
                                "<x:Selected/>"
                                "<x:Panes>"
                                "<x:Pane>"
                                "<x:Number>1</x:Number>"
                                "<x:ActiveRow>3</x:ActiveRow>"
                                "</x:Pane>"
                                "</x:Panes>"
                                "<x:ProtectContents>False</x:ProtectContents>"
                                "<x:ProtectObjects>False</x:ProtectObjects>"
                                "<x:ProtectScenarios>False</x:ProtectScenarios>"
                                "</x:WorksheetOptions>"
                                "</x:ExcelWorksheet>"
                                "</x:ExcelWorksheets>"
                                "</x:ExcelWorkbook>"
                                "</xml><![endif]-->"
                                "</head>"
                                "<body>"
                                "<table x:str>"
                                "<tr>"
                                "<td style=\"text-align: left; font-weight: bold;\" width=300>Autore</td>"
                                "<td style=\"text-align: left; font-weight: bold;\" width=400>Titolo pagina</td>"
                                "<td style=\"text-align: left; font-weight: bold;\" width=200>Data</td>"
                                "<td style=\"text-align: left; font-weight: bold;\" width=300>Luogo</td>"
                                "<td style=\"text-align: left; font-weight: bold;\" width=350>Destinatario</td>"
                                "<td style=\"text-align: left; font-weight: bold;\" width=400>Note</td>"
                                "<td style=\"text-align: left; font-weight: bold;\" width=150>Completato</td>"
                                "</tr>";

constexpr char DocumentTail[] = "</table></body></html>";

constexpr int ExportedColumns[] = {ExportGridModel::colAutore,       ExportGridModel::colTitolo,
                                   ExportGridModel::colData,         ExportGridModel::colLuogo,
                                   ExportGridModel::colDestinatario, ExportGridModel::colNote,
                                   ExportGridModel::colCompletato};

// Collects the pieces and hands them to the device in large writes.
class Output
{
public:
    explicit Output(QIODevice &device) : m_device(device) { m_buffer.reserve(Chunk + 4096); }

    QByteArray &buffer() { return m_buffer; }

    void maybeWrite()
    {
        if (m_buffer.size() >= Chunk)
            write();
    }

    void write()
    {
        if (m_device.write(m_buffer) != m_buffer.size())
            throw IoError(QStringLiteral("Impossibile scrivere l'esportazione: %1").arg(m_device.errorString()));
        m_buffer.resize(0); // keeps the room for the next chunk
    }

private:
    static constexpr qsizetype Chunk = 1 << 16;
    QIODevice &m_device;
    QByteArray m_buffer;
};

// After a rename the new name lives in the folder's own data, which a crash
// can lose unless the folder too is pushed to the disk.
void syncFolder(const QString &path)
{
#ifndef Q_OS_WIN
    const QByteArray folder = QFileInfo(path).absolutePath().toLocal8Bit();
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        throw IoError(QStringLiteral("Impossibile aprire la cartella di %1.").arg(path));
    const int rc = ::fsync(fd);
    ::close(fd);
    if (rc != 0)
        throw IoError(QStringLiteral("Impossibile completare la scrittura di %1.").arg(path));
#else
    Q_UNUSED(path);
#endif
}

} // namespace

QString ExportFilePath()
{
    return ProgramFolder::file(QStringLiteral("Diario.xls"));
}

void WriteExportDocument(QIODevice &device, const ExportGridModel &grid)
{
    Output out(device);
    QByteArray &buffer = out.buffer();
    buffer.append(DocumentHead);
    const int rows = grid.rowCount();
    constexpr QByteArrayView RowStart("<tr>"), RowEnd("</tr>");
    constexpr QByteArrayView CellStart("<td style=\"text-align: left;\">"), CellEnd("</td>");
    for (int row = 0; row < rows; ++row) {
        buffer.append(RowStart);
        for (const int column : ExportedColumns) {
            buffer.append(CellStart);
            grid.appendExportCell(row, column, buffer);
            buffer.append(CellEnd);
        }
        buffer.append(RowEnd);
        out.maybeWrite();
    }
    buffer.append(DocumentTail);
    out.write();
}

void ReplaceFile(const QString &path, const std::function<void(QIODevice &)> &write)
{
    // Written beside the old file and renamed over it only when complete, so
    // an export that fails half way never leaves a cut-short file behind.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw IoError(QStringLiteral("Impossibile creare il file %1: %2").arg(path, file.errorString()));
    write(file); // an exception discards the temporary file
    // commit() does not always see a buffered write that fails late (a full
    // disk), so the buffer is pushed out first.
    if (!file.flush() || !file.commit())
        throw IoError(QStringLiteral("Impossibile scrivere il file %1: %2").arg(path, file.errorString()));
    syncFolder(path);
}

void ExportToFile(const QString &path, const ExportGridModel &grid)
{
    ReplaceFile(path, [&grid](QIODevice &device) { WriteExportDocument(device, grid); });
}
