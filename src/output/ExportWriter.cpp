#include "output/ExportWriter.h"

#include "output/ExportGrid.h"
#include "platform/CodePage.h"
#include "platform/IoError.h"
#include "platform/ProgramFolder.h"
#include "platform/SafeFile.h"
#include "platform/Text.h"

#include <QIODevice>

#include <cstring>
#include <memory>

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

// Collects the pieces in a buffer of its own and hands them to the device
// in large writes. A large diary has millions of pieces, so they are copied
// straight into the buffer.
class Output
{
public:
    explicit Output(QIODevice &device)
        : m_device(device), m_buffer(std::make_unique<char[]>(Size)), m_next(m_buffer.get()),
          m_end(m_buffer.get() + Size)
    {
    }

    // Room for at most Size bytes at once.
    char *room(qsizetype bytes)
    {
        Q_ASSERT(bytes <= Size);
        if (m_end - m_next < bytes)
            flush();
        return m_next;
    }
    void used(char *next) { m_next = next; }

    void put(QByteArrayView piece)
    {
        // An empty piece (a cell edited to blanks) may have no data at all,
        // not even a pointer to copy from.
        if (piece.isEmpty())
            return;
        if (piece.size() > Size) {
            flush();
            write(piece);
            return;
        }
        char *at = room(piece.size());
        std::memcpy(at, piece.data(), size_t(piece.size()));
        used(at + piece.size());
    }

    void flush()
    {
        write(QByteArrayView(m_buffer.get(), m_next - m_buffer.get()));
        m_next = m_buffer.get();
    }

private:
    static constexpr qsizetype Size = 1 << 16;

    void write(QByteArrayView bytes)
    {
        if (m_device.write(bytes.data(), bytes.size()) != bytes.size())
            throw IoError(QStringLiteral("Impossibile scrivere l'esportazione: %1").arg(m_device.errorString()));
    }

    QIODevice &m_device;
    std::unique_ptr<char[]> m_buffer;
    char *m_next;
    char *m_end;
};

// Without character references a spreadsheet program reads a '<' in a note
// as the start of markup and drops the text that follows.
void putEscaped(QByteArrayView bytes, Output &out)
{
    // A stored field holds at most 251 bytes, so its longest outcome fits.
    char *d = out.room(bytes.size() * qsizetype(sizeof "&amp;" - 1));
    auto copy = [&d](const char *text, size_t n) {
        std::memcpy(d, text, n);
        d += n;
    };
    for (const char c : bytes) {
        switch (c) {
        case '&':
            copy("&amp;", 5);
            break;
        case '<':
            copy("&lt;", 4);
            break;
        case '>':
            copy("&gt;", 4);
            break;
        default:
            *d++ = c;
        }
    }
    out.used(d);
}

// A text typed in the grid may hold characters that Windows-1252 has no
// byte for; the file names them by their code instead, so the spreadsheet
// shows exactly what was typed.
QByteArray editedCell(const QString &text)
{
    const QString cell = Trim(text);
    QByteArray bytes;
    for (qsizetype i = 0; i < cell.size();) {
        const bool pair = cell.at(i).isHighSurrogate() && i + 1 < cell.size() && cell.at(i + 1).isLowSurrogate();
        const QString one = cell.mid(i, pair ? 2 : 1);
        i += one.size();
        const QByteArray encoded = CodePage::toCp1252(one);
        if (CodePage::fromCp1252(encoded) != one) {
            bytes += "&#" + QByteArray::number(quint32(one.toUcs4().at(0))) + ';';
            continue;
        }
        for (const char c : encoded)
            bytes += c == '&' ? QByteArrayView("&amp;") : c == '<' ? "&lt;" : c == '>' ? "&gt;" : QByteArrayView(&c, 1);
    }
    return bytes;
}

} // namespace

QString ExportFilePath()
{
    return ProgramFolder::file(QStringLiteral("Diario.xls"));
}

void WriteExportDocument(QIODevice &device, const ExportGridModel &grid)
{
    Output out(device);
    out.put(DocumentHead);
    const int rows = grid.rowCount();
    for (int row = 0; row < rows; ++row) {
        out.put("<tr>");
        for (const int column : ExportedColumns) {
            // Marked as text for spreadsheet programs that do not read x:str:
            // a note such as "=1+1" must stay a text, never become a formula,
            // and "0012" or a date must show exactly as typed.
            out.put("<td style=\"text-align: left;\" sdnum=\"1040;0;@\">");
            if (const QString *edited = grid.editedText(row, column))
                out.put(editedCell(*edited));
            else
                putEscaped(grid.storedBytes(row, column), out);
            out.put("</td>");
        }
        out.put("</tr>");
    }
    out.put(DocumentTail);
    out.flush();
}

void ExportToFile(const QString &path, const ExportGridModel &grid)
{
    // The export file is emptied and written anew where it lies when its
    // folder cannot hold the temporary file (a folder the user cannot write).
    SafeFile::replaceFile(
        path, [&grid](QIODevice &device) { WriteExportDocument(device, grid); }, SafeFile::InPlace::Allowed);
}
