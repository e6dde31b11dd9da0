#include "support/FailDevice.h"
#include "support/FileSizeLimit.h"
#include "support/Fixtures.h"

#include "output/ExportGrid.h"
#include "output/ExportWriter.h"
#include "platform/IoError.h"
#include "platform/SafeFile.h"
#include "storage/Archive.h"
#include "support/LockedFolder.h"
#include "support/SyncLog.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace fixtures;
using namespace Qt::StringLiterals;

namespace {

// The document around the rows, spelled out here on its own so that a slip
// in the writer's copy shows.
const QByteArray Head = QByteArrayLiteral(
    "<html xmlns:o=\"urn:schemas-microsoft-com:office:office\" xmlns:x=\"urn:schemas-microsoft-com:office:excel\" "
    "xmlns=\"http://www.w3.org/TR/REC-html40\"><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
    "charset=windows-1252\"><!--[if gte mso 9]><xml><x:ExcelWorkbook><x:ExcelWorksheets><x:ExcelWorksheet><x:Name>"
    "Diario</x:Name><x:WorksheetOptions><x:Selected/><x:Panes><x:Pane><x:Number>1</x:Number><x:ActiveRow>3</"
    "x:ActiveRow></x:Pane></x:Panes><x:ProtectContents>False</x:ProtectContents><x:ProtectObjects>False</"
    "x:ProtectObjects><x:ProtectScenarios>False</x:ProtectScenarios></x:WorksheetOptions></x:ExcelWorksheet></"
    "x:ExcelWorksheets></x:ExcelWorkbook></xml><![endif]--></head><body><table x:str><tr>"
    "<td style=\"text-align: left; font-weight: bold;\" width=300>Autore</td>"
    "<td style=\"text-align: left; font-weight: bold;\" width=400>Titolo pagina</td>"
    "<td style=\"text-align: left; font-weight: bold;\" width=200>Data</td>"
    "<td style=\"text-align: left; font-weight: bold;\" width=300>Luogo</td>"
    "<td style=\"text-align: left; font-weight: bold;\" width=350>Destinatario</td>"
    "<td style=\"text-align: left; font-weight: bold;\" width=400>Note</td>"
    "<td style=\"text-align: left; font-weight: bold;\" width=150>Completato</td></tr>");
const QByteArray Tail = QByteArrayLiteral("</table></body></html>");

QByteArray row(const QList<QByteArray> &cells)
{
    QByteArray r = "<tr>";
    for (const QByteArray &c : cells)
        r += "<td style=\"text-align: left;\" sdnum=\"1040;0;@\">" + c + "</td>";
    return r + "</tr>";
}

// Three pages: accents and the characters that markup would swallow, blanks
// and control characters round the texts, an empty page, fields without a
// terminator, and an odd flag.
QByteArray threePages()
{
    return page({"  Mario Rossi ", "Citt\xE0 di notte", "05/03/2024", "Bologna", "SEGRETO uno</td><td>", "\tAnna\r\n",
                 "x<y & z>w \"citato\"", "S\xEC"}) +
           page({}) +
           page({QByteArray(51, 'a'), "perch\xE9 \x80", "", "", "SEGRETO tre", "", QByteArray(251, 'n'), "\x01Si "});
}

QByteArray exportOf(const ExportGridModel &grid)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    WriteExportDocument(buffer, grid);
    return buffer.data();
}

QStringList everyCell(const ExportGridModel &grid)
{
    QStringList cells;
    for (int r = 0; r < grid.rowCount(); ++r) {
        for (int c = 0; c < grid.columnCount(); ++c) {
            cells << grid.index(r, c).data(Qt::DisplayRole).toString()
                  << grid.index(r, c).data(Qt::EditRole).toString();
        }
    }
    return cells;
}

} // namespace

class TestExport : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_folder = std::make_unique<ProgramFolderFixture>();
        synclog::events().clear();
    }
    void cleanup() { m_folder.reset(); }

    void columns_data();
    void columns();
    void gridShowsTrimmedFields();
    void gridOfManyPages();
    void documentBytes();
    void emptyArchive();
    void missingOrUnreadableArchive();
    void gridEditExportedArchiveUnchanged();
    void editedTextOutsideCodePage();
    void reservedTextNeverInGridOrFile();
    void exportReplacesEarlierFile();
    void failingDevice_data();
    void failingDevice();
    void interruptedExportKeepsEarlierFile();
    void lockedFolderRewritesFileInPlace();
    void cellsEditedToBlanks();
    void escapedCellsAcrossTheBuffer();
    void fullDiskKeepsEarlierFile();
    void exportReachesTheDisk();
    void exportThroughLink();

private:
    QString archive(const QByteArray &bytes)
    {
        const QString path = m_folder->file(QStringLiteral("Prova.dia"));
        writeFile(path, bytes);
        return path;
    }

    std::unique_ptr<ProgramFolderFixture> m_folder;
};

void TestExport::columns_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("header");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("editable");
    QTest::newRow("colNum") << int(ExportGridModel::colNum) << u"N."_s << 60 << false;
    QTest::newRow("colAutore") << int(ExportGridModel::colAutore) << u"Autore"_s << 200 << true;
    QTest::newRow("colTitolo") << int(ExportGridModel::colTitolo) << u"Titolo pagina"_s << 300 << true;
    QTest::newRow("colData") << int(ExportGridModel::colData) << u"Data"_s << 120 << false;
    QTest::newRow("colLuogo") << int(ExportGridModel::colLuogo) << u"Luogo"_s << 200 << false;
    QTest::newRow("colDestinatario") << int(ExportGridModel::colDestinatario) << u"Destinatario"_s << 250 << false;
    QTest::newRow("colNote") << int(ExportGridModel::colNote) << u"Note"_s << 350 << true;
    QTest::newRow("colCompletato") << int(ExportGridModel::colCompletato) << u"Completato"_s << 120 << false;
}

// Header, width and read-only flag of each column, and that a read-only
// cell refuses an edit while an editable one takes it.
void TestExport::columns()
{
    QFETCH(int, column);
    QFETCH(QString, header);
    QFETCH(int, width);
    QFETCH(bool, editable);
    ExportGridModel grid;
    grid.fill(archive(numberedPage(1)));
    QCOMPARE(grid.columnCount(), 8);
    QCOMPARE(grid.headerData(column, Qt::Horizontal).toString(), header);
    QCOMPARE(ExportGridModel::columnInfo(column).width, width);
    const QModelIndex cell = grid.index(0, column);
    QCOMPARE(bool(grid.flags(cell) & Qt::ItemIsEditable), editable);
    const QString before = cell.data().toString();
    QCOMPARE(grid.setData(cell, u"nuovo"_s), editable);
    QCOMPARE(cell.data().toString(), editable ? u"nuovo"_s : before);
}

void TestExport::gridShowsTrimmedFields()
{
    ExportGridModel grid;
    grid.fill(archive(threePages()));
    QCOMPARE(grid.rowCount(), 3);
    auto cell = [&grid](int r, int c) { return grid.index(r, c).data().toString(); };
    QCOMPARE(cell(0, 0), u"1"_s);
    QCOMPARE(cell(1, 0), u"2"_s);
    QCOMPARE(cell(2, 0), u"3"_s);
    const QStringList first = {u"1"_s,       u"Mario Rossi"_s, u"Città di notte"_s,       u"05/03/2024"_s,
                               u"Bologna"_s, u"Anna"_s,        u"x<y & z>w \"citato\""_s, u"Sì"_s};
    for (int c = 0; c < 8; ++c)
        QCOMPARE(cell(0, c), first[c]);
    for (int c = 1; c < 8; ++c)
        QCOMPARE(cell(1, c), c == ExportGridModel::colCompletato ? u"No"_s : QString());
    QCOMPARE(cell(2, ExportGridModel::colAutore), QString(51, u'a'));
    QCOMPARE(cell(2, ExportGridModel::colTitolo), u"perché €"_s);
    QCOMPARE(cell(2, ExportGridModel::colNote), QString(251, u'n'));
    QCOMPARE(cell(2, ExportGridModel::colCompletato), u"Si"_s);
}

// Rows keep their own texts across the reads of a long archive.
void TestExport::gridOfManyPages()
{
    QByteArray bytes;
    for (int n = 1; n <= 600; ++n)
        bytes += numberedPage(n, n % 2 ? "S\xEC" : "No");
    ExportGridModel grid;
    grid.fill(archive(bytes));
    QCOMPARE(grid.rowCount(), 600);
    for (int r = 0; r < 600; ++r) {
        const QString k = QString::number(r + 1);
        QCOMPARE(grid.index(r, ExportGridModel::colNum).data().toString(), k);
        QCOMPARE(grid.index(r, ExportGridModel::colAutore).data().toString(), u"Autore "_s + k);
        QCOMPARE(grid.index(r, ExportGridModel::colNote).data().toString(), u"Note "_s + k);
        QCOMPARE(grid.index(r, ExportGridModel::colCompletato).data().toString(), r % 2 ? u"No"_s : u"Sì"_s);
    }
}

void TestExport::documentBytes()
{
    ExportGridModel grid;
    grid.fill(archive(threePages()));
    const QByteArray expected = Head +
                                row({"Mario Rossi", "Citt\xE0 di notte", "05/03/2024", "Bologna", "Anna",
                                     "x&lt;y &amp; z&gt;w \"citato\"", "S\xEC"}) +
                                row({"", "", "", "", "", "", "No"}) +
                                row({QByteArray(51, 'a'), "perch\xE9 \x80", "", "", "", QByteArray(251, 'n'), "Si"}) +
                                Tail;
    const QByteArray written = exportOf(grid);
    QCOMPARE(written, expected);
    // No line break of the document's own: the only ones are inside a cell.
    QCOMPARE(written.count('\r') + written.count('\n'), 0);
}

void TestExport::emptyArchive()
{
    ExportGridModel grid;
    grid.fill(archive({}));
    QCOMPARE(grid.rowCount(), 0);
    QCOMPARE(exportOf(grid), Head + Tail);
}

// A diary whose file has gone gives an empty grid and says so, for the
// window to tell the user; it is not made again. One that cannot be read at
// all gives an empty grid without a word.
void TestExport::missingOrUnreadableArchive()
{
    ExportGridModel grid;
    grid.fill(archive(numberedPage(1)));
    const QString missing = m_folder->file(QStringLiteral("Sparito.dia"));
    QVERIFY_THROWS_EXCEPTION(ArchiveBlocked, grid.fill(missing));
    QCOMPARE(grid.rowCount(), 0);
    QVERIFY(!QFileInfo::exists(missing));

    grid.fill(archive(numberedPage(1) + numberedPage(2)));
    QCOMPARE(grid.rowCount(), 2);
    QVERIFY(QDir(m_folder->path()).mkdir(QStringLiteral("Cartella.dia")));
    grid.fill(m_folder->file(QStringLiteral("Cartella.dia")));
    QCOMPARE(grid.rowCount(), 0);
}

void TestExport::gridEditExportedArchiveUnchanged()
{
    const QString path = archive(threePages());
    const QByteArray before = readFile(path);
    ExportGridModel grid;
    grid.fill(path);
    QVERIFY(grid.setData(grid.index(0, ExportGridModel::colAutore), u"  Lucia <Bianchi> "_s));
    QVERIFY(grid.setData(grid.index(1, ExportGridModel::colNote), u"nota nuova"_s));
    QCOMPARE(grid.index(0, ExportGridModel::colAutore).data().toString(), u"  Lucia <Bianchi> "_s);

    ExportToFile(ExportFilePath(), grid);
    const QByteArray written = readFile(m_folder->file(QStringLiteral("Diario.xls")));
    QVERIFY(written.contains(row({"Lucia &lt;Bianchi&gt;", "Citt\xE0 di notte", "05/03/2024", "Bologna", "Anna",
                                  "x&lt;y &amp; z&gt;w \"citato\"", "S\xEC"})));
    QVERIFY(written.contains(row({"", "", "", "", "", "nota nuova", "No"})));
    QVERIFY(!written.contains("Mario Rossi"));
    QCOMPARE(readFile(path), before);
}

// What Windows-1252 holds is written as its byte; anything else by its code,
// so the spreadsheet still shows what was typed.
void TestExport::editedTextOutsideCodePage()
{
    ExportGridModel grid;
    grid.fill(archive(numberedPage(1)));
    QVERIFY(grid.setData(grid.index(0, ExportGridModel::colTitolo), u"Caffè € 中 \U0001F600 &#65;"_s));
    QVERIFY(exportOf(grid).contains(
        "<td style=\"text-align: left;\" sdnum=\"1040;0;@\">Caff\xE8 \x80 &#20013; &#128512; &amp;#65;</td>"));
}

void TestExport::reservedTextNeverInGridOrFile()
{
    ExportGridModel grid;
    grid.fill(archive(threePages()));
    for (const QString &cell : everyCell(grid))
        QVERIFY2(!cell.contains(u"SEGRETO"_s), qPrintable(cell));
    QVERIFY(!exportOf(grid).contains("SEGRETO"));
}

void TestExport::exportReplacesEarlierFile()
{
    const QString xls = m_folder->file(QStringLiteral("Diario.xls"));
    QCOMPARE(ExportFilePath(), xls);
    writeFile(xls, QByteArray(100000, 'v'));
    ExportGridModel grid;
    grid.fill(archive(numberedPage(7)));
    ExportToFile(ExportFilePath(), grid);
    QCOMPARE(readFile(xls), exportOf(grid));
    QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files).size(), 2); // the diary and the export, nothing left over
}

void TestExport::failingDevice_data()
{
    QTest::addColumn<qint64>("failAfter");
    QTest::newRow("nothing taken") << qint64(0);
    QTest::newRow("inside the head") << qint64(100);
    QTest::newRow("inside the rows") << qint64(Head.size() + 70000);
    QTest::newRow("last byte refused") << qint64(-1);
}

// A device that stops taking bytes anywhere in the document is a failure,
// never a shorter document reported as written.
void TestExport::failingDevice()
{
    QFETCH(qint64, failAfter);
    QByteArray bytes;
    for (int n = 1; n <= 500; ++n)
        bytes += numberedPage(n);
    ExportGridModel grid;
    grid.fill(archive(bytes));
    const qint64 whole = exportOf(grid).size();
    if (failAfter < 0)
        failAfter = whole - 1;
    QVERIFY(failAfter < whole);
    FailDevice device(failAfter);
    device.open(QIODevice::WriteOnly);
    QVERIFY_THROWS_EXCEPTION(IoError, WriteExportDocument(device, grid));
    QVERIFY(device.size() <= failAfter);
}

void TestExport::interruptedExportKeepsEarlierFile()
{
    const QString xls = ExportFilePath();
    const QByteArray earlier = "esportazione precedente";
    writeFile(xls, earlier);
    ExportGridModel grid;
    grid.fill(archive(threePages()));
    // Part of the document reaches the new file, then the device fails.
    auto interrupted = [&grid](QIODevice &file) {
        FailDevice device(1000);
        device.open(QIODevice::WriteOnly);
        try {
            WriteExportDocument(device, grid);
        } catch (const IoError &) {
            file.write(device.data());
            throw;
        }
    };
    QVERIFY_THROWS_EXCEPTION(IoError, SafeFile::replaceFile(xls, interrupted));
    QCOMPARE(readFile(xls), earlier);
    QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// A folder the user cannot write holds no temporary file: a Diario.xls the
// user can write is then emptied and written anew where it lies. One the
// user cannot write stays as it was.
void TestExport::lockedFolderRewritesFileInPlace()
{
    const QString xls = ExportFilePath();
    const QByteArray earlier(3000, 'v');
    writeFile(xls, earlier);
    ExportGridModel grid;
    grid.fill(archive(threePages()));
    LockedFolder lock(m_folder->path());
    if (!lock.available())
        QSKIP("This file system cannot lock a folder.");
    ExportToFile(xls, grid);
    QCOMPARE(readFile(xls), exportOf(grid));
    if (::geteuid() == 0)
        return; // root writes any file
    QVERIFY(QFile::setPermissions(xls, QFileDevice::ReadOwner));
    QVERIFY_THROWS_EXCEPTION(IoError, ExportToFile(xls, grid));
    QCOMPARE(readFile(xls), exportOf(grid));
}

// A cell edited to nothing or to blanks is exported empty.
void TestExport::cellsEditedToBlanks()
{
    ExportGridModel grid;
    grid.fill(archive(threePages()));
    const QByteArray before = exportOf(grid);
    QVERIFY(grid.setData(grid.index(0, ExportGridModel::colAutore), QString()));
    QVERIFY(grid.setData(grid.index(0, ExportGridModel::colNote), u"   "_s));
    QByteArray expected = before;
    expected.replace(">Mario Rossi</td>", "></td>");
    expected.replace(">x&lt;y &amp; z&gt;w \"citato\"</td>", "></td>");
    QVERIFY(expected != before);
    QCOMPARE(exportOf(grid), expected);
}

// Cells whose escaping makes them five times longer, many enough to cross
// the writer's buffer again and again.
void TestExport::escapedCellsAcrossTheBuffer()
{
    QByteArray pages;
    QByteArray expected = Head;
    for (int n = 0; n < 200; ++n) {
        pages += page({"", QByteArray(120, '&'), "", "", "", "", QByteArray(250 - n % 7, '&'), "No"});
        expected +=
            row({"", QByteArray("&amp;").repeated(120), "", "", "", QByteArray("&amp;").repeated(250 - n % 7), "No"});
    }
    expected += Tail;
    ExportGridModel grid;
    grid.fill(archive(pages));
    QVERIFY(expected.size() > 4 * 65536);
    QCOMPARE(exportOf(grid), expected);
}

// A write that fails only when the data goes down to the file (a file size
// limit stands in for a full disk) is a failed export, and the earlier file
// stays whole.
void TestExport::fullDiskKeepsEarlierFile()
{
    const QString xls = ExportFilePath();
    const QByteArray earlier(2000, 'v');
    writeFile(xls, earlier);
    QByteArray pages;
    for (int n = 1; n <= 50; ++n)
        pages += numberedPage(n);
    ExportGridModel grid;
    grid.fill(archive(pages));
    bool threw = false;
    {
        const FileSizeLimit limit(8192);
        QVERIFY(limit.set());
        try {
            ExportToFile(xls, grid);
        } catch (const IoError &) {
            threw = true;
        }
    }
    QVERIFY(threw);
    QCOMPARE(readFile(xls), earlier);
}

// The exported file and then its name reach the disk before the export is
// reported done.
void TestExport::exportReachesTheDisk()
{
    writeFile(ExportFilePath(), "precedente");
    ExportGridModel grid;
    grid.fill(archive(threePages()));
    ExportToFile(ExportFilePath(), grid);
    const QStringList events = synclog::events();
    const QString folder = QFileInfo(m_folder->path()).canonicalFilePath();
    const qsizetype renamed = events.indexOf(u"rename Diario.xls"_s);
    QVERIFY2(renamed > 0 && events.first().startsWith(u"sync "_s + folder + u'/'), qPrintable(events.join(u'\n')));
    QVERIFY2(events.sliced(renamed).contains(u"sync "_s + folder), qPrintable(events.join(u'\n')));
}

// A link in the export's place is never written through: the file it
// leads to (another account may have planted it, pointing at the user's
// own files) stays as it was, and the export fails.
void TestExport::exportThroughLink()
{
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(u"Vero.xls"_s);
    writeFile(target, "precedente");
    QVERIFY(QFile::link(target, ExportFilePath()));
    ExportGridModel grid;
    grid.fill(archive(threePages()));
    QVERIFY_THROWS_EXCEPTION(IoError, ExportToFile(ExportFilePath(), grid));
    QVERIFY(QFileInfo(ExportFilePath()).isSymLink());
    QCOMPARE(readFile(target), QByteArray("precedente"));
    QVERIFY2(!synclog::events().contains(u"rename Vero.xls"_s), qPrintable(synclog::events().join(u'\n')));
}

QTEST_GUILESS_MAIN(TestExport)
#include "tst_export.moc"
