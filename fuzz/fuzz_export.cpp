// The export of any diary, with any texts typed into the grid: the document
// is the fixed head, then one row of seven cells per page in file order,
// then the fixed tail, and nothing else; outside the cells it is plain
// ASCII, with no line break; inside a cell no raw '<' or '>' and no '&' that
// does not start a character reference; and each cell, read back as
// Windows-1252 with its references resolved, is the page's field trimmed,
// or the text typed into the grid trimmed (a lone surrogate, which no file
// can hold, as the replacement character). The grid itself shows the
// record number, the trimmed fields and the typed texts as typed, and takes
// typed texts only in the author, title and note columns.

#include "FuzzSupport.h"
#include "Reference.h"

#include "output/ExportGrid.h"
#include "output/ExportWriter.h"

#include <QBuffer>
#include <QHash>

#include <cstdint>
#include <optional>

namespace {

constexpr char Head[] = "<html xmlns:o=\"urn:schemas-microsoft-com:office:office\""
                        " xmlns:x=\"urn:schemas-microsoft-com:office:excel\""
                        " xmlns=\"http://www.w3.org/TR/REC-html40\">"
                        "<head>"
                        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">"
                        "<!--[if gte mso 9]><xml><x:ExcelWorkbook><x:ExcelWorksheets><x:ExcelWorksheet>"
                        "<x:Name>Diario</x:Name><x:WorksheetOptions><x:Selected/><x:Panes><x:Pane>"
                        "<x:Number>1</x:Number><x:ActiveRow>3</x:ActiveRow></x:Pane></x:Panes>"
                        "<x:ProtectContents>False</x:ProtectContents><x:ProtectObjects>False</x:ProtectObjects>"
                        "<x:ProtectScenarios>False</x:ProtectScenarios></x:WorksheetOptions></x:ExcelWorksheet>"
                        "</x:ExcelWorksheets></x:ExcelWorkbook></xml><![endif]--></head><body><table x:str><tr>"
                        "<td style=\"text-align: left; font-weight: bold;\" width=300>Autore</td>"
                        "<td style=\"text-align: left; font-weight: bold;\" width=400>Titolo pagina</td>"
                        "<td style=\"text-align: left; font-weight: bold;\" width=200>Data</td>"
                        "<td style=\"text-align: left; font-weight: bold;\" width=300>Luogo</td>"
                        "<td style=\"text-align: left; font-weight: bold;\" width=350>Destinatario</td>"
                        "<td style=\"text-align: left; font-weight: bold;\" width=400>Note</td>"
                        "<td style=\"text-align: left; font-weight: bold;\" width=150>Completato</td>"
                        "</tr>";
// Data cells are also marked as text for spreadsheet programs that do not
// read x:str, so that a note such as "=1+1" never becomes a formula.
constexpr char CellStart[] = "<td style=\"text-align: left;\" sdnum=\"1040;0;@\">";
constexpr char Tail[] = "</table></body></html>";

// The grid's columns: the record number, then the seven exported fields.
constexpr ref::Place Exported[7] = {ref::Author,    ref::Title, ref::Date, ref::Town,
                                    ref::Addressee, ref::Note,  ref::Flag};
constexpr bool Editable[8] = {false, true, true, false, false, false, true, false};

class Reader
{
public:
    explicit Reader(const QByteArray &bytes) : m_bytes(bytes) {}

    bool take(QByteArrayView piece)
    {
        if (!QByteArrayView(m_bytes).sliced(m_at).startsWith(piece))
            return false;
        m_at += piece.size();
        return true;
    }

    // A cell's text up to the next '<', read back to characters; nothing
    // when the cell breaks the escaping rule.
    std::optional<QString> cell()
    {
        QString text;
        while (m_at < m_bytes.size() && m_bytes.at(m_at) != '<') {
            const char c = m_bytes.at(m_at);
            if (c == '>')
                return std::nullopt;
            if (c != '&') {
                text += ref::fromCp1252(static_cast<unsigned char>(c));
                ++m_at;
                continue;
            }
            const qsizetype end = m_bytes.indexOf(';', m_at);
            if (end < 0)
                return std::nullopt;
            const QByteArray name = m_bytes.mid(m_at + 1, end - m_at - 1);
            m_at = end + 1;
            if (name == "amp") {
                text += u'&';
            } else if (name == "lt") {
                text += u'<';
            } else if (name == "gt") {
                text += u'>';
            } else if (name.size() > 1 && name.size() <= 8 && name.at(0) == '#') {
                bool ok = false;
                const uint code = name.mid(1).toUInt(&ok, 10);
                for (const char digit : name.mid(1)) {
                    if (digit < '0' || digit > '9')
                        return std::nullopt;
                }
                if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                    return std::nullopt;
                const char32_t wide = code;
                if (code > 0xFFFF)
                    text += QString::fromUcs4(&wide, 1);
                else
                    text += QChar(char16_t(code));
            } else {
                return std::nullopt;
            }
        }
        return text;
    }

    bool atEnd() const { return m_at == m_bytes.size(); }

private:
    const QByteArray &m_bytes;
    qsizetype m_at = 0;
};

// What a file can say of a text: a surrogate without its pair is no
// character, so it can only come back as the replacement character.
QString readable(const QString &text)
{
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (out.at(i).isHighSurrogate() && i + 1 < out.size() && out.at(i + 1).isLowSurrogate())
            ++i;
        else if (out.at(i).isSurrogate())
            out[i] = QChar::ReplacementCharacter;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::vector<ref::Page> pages = ref::pagesFrom(input, 6);
    const QString path = fuzz::scratchFile(QStringLiteral("esporta.dat"));
    fuzz::writeFile(path, ref::archiveOf(pages));

    ExportGridModel grid;
    grid.fill(path);
    const int rows = int(pages.size());
    FUZZ_CHECK(grid.rowCount() == rows);
    FUZZ_CHECK(grid.columnCount() == 8);

    // Texts typed into the grid; the last one typed into a cell stays.
    QHash<QPair<int, int>, QString> typed;
    const int edits = rows ? input.ConsumeIntegralInRange<int>(0, 6) : 0;
    for (int i = 0; i < edits && input.remaining_bytes() > 0; ++i) {
        const int row = input.ConsumeIntegralInRange<int>(0, rows - 1);
        const int column = input.ConsumeIntegralInRange<int>(0, 7);
        const QString text = ref::typedText(input, 300);
        const bool taken = grid.setData(grid.index(row, column), text, Qt::EditRole);
        FUZZ_CHECK(taken == Editable[column]);
        if (taken)
            typed.insert({row, column}, text);
    }

    for (int row = 0; row < rows; ++row) {
        FUZZ_CHECK(grid.data(grid.index(row, 0)).toString() == QString::number(row + 1));
        for (int column = 1; column < 8; ++column) {
            const auto edit = typed.constFind({row, column});
            const QString shown =
                edit != typed.cend() ? *edit : ref::trim(ref::field(pages[size_t(row)], Exported[column - 1]));
            FUZZ_CHECK(grid.data(grid.index(row, column)).toString() == shown);
        }
    }

    QBuffer device;
    FUZZ_CHECK(device.open(QIODevice::WriteOnly));
    WriteExportDocument(device, grid);
    const QByteArray document = device.data();

    Reader reader(document);
    FUZZ_CHECK(reader.take(Head));
    for (int row = 0; row < rows; ++row) {
        FUZZ_CHECK(reader.take("<tr>"));
        for (int column = 1; column < 8; ++column) {
            FUZZ_CHECK(reader.take(CellStart));
            const std::optional<QString> cell = reader.cell();
            FUZZ_CHECK(cell.has_value());
            const auto edit = typed.constFind({row, column});
            const QString expected = readable(
                ref::trim(edit != typed.cend() ? *edit : ref::field(pages[size_t(row)], Exported[column - 1])));
            if (*cell != expected) {
                std::fprintf(stderr, "row %d, column %d: written \"%s\", expected \"%s\"\n", row, column,
                             qUtf8Printable(*cell), qUtf8Printable(expected));
            }
            FUZZ_CHECK(*cell == expected);
            FUZZ_CHECK(reader.take("</td>"));
        }
        FUZZ_CHECK(reader.take("</tr>"));
    }
    FUZZ_CHECK(reader.take(Tail));
    FUZZ_CHECK(reader.atEnd());
    return 0;
}
