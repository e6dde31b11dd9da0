// The two printed reports: the diary page on its A4 sheet and the landscape
// summary of a list, as templates, as prepared sheets and as PDF text.

#include "output/PdfText.h"
#include "output/ReportMetrics.h"

#include "lists/ListsFixture.h"

#include "lists/SummaryLine.h"
#include "output/ReportRiepilogo.h"
#include "output/ReportScheda.h"
#include "platform/report/Report.h"
#include "support/StandIns.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTest>

using namespace report;
using namespace Qt::StringLiterals;

namespace {

// The titles the two lists give their summaries.
const QString SearchTitle = QStringLiteral("Riepilogo pagine diario");
const QString ToCompleteTitle = QStringLiteral("Elenco pagine da completare");

// Has a day and a month of one digit, so the footer's "05/03/2024" also shows the leading zeros.
const QDate Today(2024, 3, 5);

// Blanks, a tab and blank lines surround the values to show what the report trims. The title holds
// "[DATE]", which the summary's footer replaces with today's date but this report must print as it
// stands.
Page fullPage()
{
    Page page;
    page.Autore = QStringLiteral("  Mario Rossi ");
    page.Titolo = QStringLiteral("Gita al lago [DATE] [prima parte]");
    page.Data = QStringLiteral("5/3/2021");
    page.Luogo = QStringLiteral("\tComo");
    page.Testo = QStringLiteral("\r\n \r\n  Caro diario,\r\n\r\noggi pioggia sul lago.\r\nDomani si riparte.\r\n\r\n ");
    page.Destinatario = QStringLiteral("Anna");
    page.Note = QStringLiteral("ricordarsi l'ombrello ");
    page.Completato = QStringLiteral("S\u00EC");
    return page;
}

// The template is filled before it is prepared, because prepare() turns the texts it finds into
// placed lines on sheets.
PreparedReport preparedPage(const QString &diary, const QString &number, const Page &page)
{
    ReportTemplate rep = repScheda();
    FillScheda(rep, diary, number, page);
    return prepare(rep);
}

// Looks at the first sheet only. A name that is not there gives "<missing>", so a comparison fails
// with a readable text instead of reading through a null pointer.
QString printed(const PreparedReport &prepared, const char *name)
{
    const PreparedItem *item = prepared.pages.at(0).item(QString::fromLatin1(name));
    return item ? item->text() : QStringLiteral("<missing>");
}

PreparedReport preparedSummary(const QStringList &lines, const QString &title = SearchTitle)
{
    ReportTemplate rep = frxReport();
    FillRiepilogo(rep, title, lines);
    return prepare(rep);
}

QStringList summaryLines(int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << QStringLiteral("Data: %1/03/2024  Autore: Autore %2  Titolo: [pagina %3]  Note: nota %3")
                     .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                     .arg(i % 7)
                     .arg(i);
    return lines;
}

// The tolerance is absolute and in the unit of the values compared, so callers choose it to suit:
// 0.02 for millimetres, 1e-9 for computed heights.
bool near(double a, double b, double tolerance)
{
    return qAbs(a - b) <= tolerance;
}

} // namespace

class TestPrintTemplates : public QObject
{
    Q_OBJECT

private slots:
    void schedaSheet();
    void schedaObjects_data();
    void schedaObjects();
    void filledPage();
    void pageNumber_data();
    void pageNumber();
    void reservedTextCutAtTheField();
    void longOneLineValuesAreCut();
    void schedaIntoPdf();

    void summaryTemplate();
    void summaryHeights_data();
    void summaryHeights();
    void summaryOverThreeSheets();
    void summaryIntoPdf();
    void missingTemplateObjectIsAFault();
    void summaryEntriesWithLineBreaks_data();
    void summaryEntriesWithLineBreaks();

private:
    // The date the reports print as today.
    const standins::ClockStandIn m_today{Today};
};

void TestPrintTemplates::schedaSheet()
{
    const ReportTemplate rep = repScheda();
    QCOMPARE(rep.name, QStringLiteral("Pagina Diario"));
    QCOMPARE(rep.page.name, QStringLiteral("Page1"));
    QCOMPARE(rep.page.paper, QPageSize::A4);
    QCOMPARE(rep.page.orientation, QPageLayout::Portrait);
    // With no margins the objects' coordinates count from the corner of the sheet itself.
    QCOMPARE(rep.page.marginsMm, QMarginsF(0, 0, 0, 0));
    // The objects of this report sit directly on the page, so nothing grows or flows on to another
    // sheet; the summary is built the other way round, from bands alone.
    QVERIFY(rep.bands.isEmpty());
    for (const ReportObject &object : rep.objects) {
        // What the user typed must come out as typed, so no object of this report may evaluate
        // square brackets.
        QVERIFY2(!object.allowExpressions, qPrintable(object.name));
        // Apart from the text field, a memo here is a single line, cut at its box and centred in
        // its height, with no fill of its own, so the coloured rectangle drawn before it shows
        // through.
        if (object.kind == ObjectKind::Memo && object.name != QStringLiteral("txtTesto")) {
            QVERIFY2(!object.wordWrap && !object.fill.isValid() && !object.frame.isValid(), qPrintable(object.name));
            QVERIFY2(object.clip, qPrintable(object.name));
            QVERIFY2(object.alignment & Qt::AlignVCenter, qPrintable(object.name));
        }
    }
    const ReportObject *testo = rep.findObject(QStringLiteral("txtTesto"));
    QVERIFY(testo->wordWrap && testo->clip);
    QCOMPARE(testo->alignment, Qt::AlignLeft | Qt::AlignTop);
    QCOMPARE(testo->fill, QColor(0xF5, 0xF5, 0xDC));
    QVERIFY(!testo->frame.isValid());
    QCOMPARE(rep.findObject(QStringLiteral("txtPagina"))->alignment, Qt::AlignRight | Qt::AlignVCenter);

    // Even the template with its design texts, before it is filled, makes one full A4 sheet.
    const PreparedReport prepared = prepare(rep);
    QCOMPARE(prepared.pages.size(), 1);
    QCOMPARE(prepared.pages.at(0).size, QSizeF(210, 297) * UnitsPerMm);
}

// Each object in drawing order, its box in millimetres (a line has no
// width or no height), its look and its design text.
void TestPrintTemplates::schedaObjects_data()
{
    QTest::addColumn<int>("order");
    QTest::addColumn<QString>("kind"); // rect, line, memo
    QTest::addColumn<QRectF>("mm");
    QTest::addColumn<double>("points"); // memos
    QTest::addColumn<bool>("bold");
    QTest::addColumn<QString>("colour"); // fill of a rectangle, line or text colour
    QTest::addColumn<QString>("text");

    const QString beige = QStringLiteral("#f5f5dc"), blue = QStringLiteral("#6495ed"),
                  yellow = QStringLiteral("#ffffe0"), white = QStringLiteral("#ffffff"),
                  black = QStringLiteral("#000000");
    // Shared by the three helpers below, which take it by reference and count it up for each row.
    // The sequence of the rows is therefore the expected drawing order, and a row put in between
    // moves those after it.
    int order = 0;
    // Columns that a kind of object does not use get neutral values; schedaObjects() reads them
    // only for the kind they belong to. The row's name is the object's name in the template.
    auto rect = [&order](const char *name, QRectF mm, const QString &fill) {
        QTest::newRow(name) << order++ << QStringLiteral("rect") << mm << 0.0 << false << fill << QString();
    };
    auto line = [&](const char *name, QRectF mm) {
        QTest::newRow(name) << order++ << QStringLiteral("line") << mm << 0.0 << false << black << QString();
    };
    auto memo = [&order](const char *name, QRectF mm, double points, bool bold, const QString &colour,
                         const char *text) {
        QTest::newRow(name) << order++ << QStringLiteral("memo") << mm << points << bold << colour
                            << QString::fromUtf8(text);
    };
    // A rectangle must come before the memos that lie on it, since later objects are painted over
    // earlier ones: this one carries the text field, Shape6 the title.
    rect("Shape2", {11.0, 33.8, 188.0, 222.0}, beige);
    // The four lines form the frame, 10 to 200 mm across and 14.8 to 289.2 mm down. The diary's
    // name and the page number stand above it, ending at 10.4 + 3.4 = 13.8 mm.
    line("Line1", {10.0, 15.0, 0, 274.0});
    line("Line2", {10.0, 289.2, 190.0, 0});
    line("Line3", {10.0, 14.8, 190.0, 0});
    line("Line4", {200.0, 15.0, 0, 274.0});
    memo("lblNome", {10.0, 10.4, 169.0, 3.4}, 7, false, black, "NOME DIARIO");
    rect("Shape6", {11.0, 16.0, 146.0, 6.0}, blue);
    memo("titCommittente", {12.0, 17.2, 27.4, 3.8}, 8, true, yellow, "TITOLO PAGINA:");
    memo("txtTitolo", {40.0, 17.2, 116.0, 3.8}, 8, true, white, "Titolo");
    rect("Shape7", {11.0, 281.8, 188.0, 6.0}, beige);
    rect("Shape13", {11.0, 275.0, 188.0, 5.8}, blue);
    memo("Memo5", {12.0, 276.0, 186.0, 4.0}, 9, true, white, "NOTE:");
    // The other tests give this box in units of 1/96 inch: 13.0 mm are 49.13 units and 36.0 mm are
    // 136.06.
    memo("txtTesto", {13.0, 36.0, 184.0, 217.8}, 8, false, black, "");
    memo("txtNote", {12.0, 283.0, 186.0, 3.8}, 8, false, black, "Note");
    rect("Shape14", {11.0, 265.8, 188.0, 6.0}, beige);
    rect("Shape15", {11.0, 259.0, 188.0, 5.8}, blue);
    memo("Memo1", {12.0, 260.0, 186.0, 4.0}, 9, true, white, "DESTINATARIO:");
    memo("txtDestinatario", {12.0, 267.0, 186.0, 3.8}, 8, false, black, "Destinatario");
    rect("Shape1", {159.0, 16.0, 40.0, 6.0}, blue);
    memo("Memo7", {160.0, 17.2, 12.4, 3.8}, 8, true, yellow, "DATA:");
    memo("txtData", {173.0, 17.2, 25.0, 3.8}, 8, true, white, "GG/MM/AAAA");
    rect("Shape3", {11.0, 23.6, 97.0, 6.0}, blue);
    memo("titImpresa", {12.0, 24.8, 27.4, 3.8}, 8, true, yellow, "AUTORE:");
    memo("txtAutore", {40.0, 24.8, 67.0, 3.8}, 8, true, white, "Autore");
    rect("Shape4", {110.0, 23.6, 89.0, 6.0}, blue);
    memo("Memo6", {111.2, 24.8, 14.4, 3.8}, 8, true, yellow, "LUOGO:");
    memo("txtLuogo", {127.0, 24.8, 71.0, 3.8}, 8, true, white, "Luogo");
    // The box ends at 180 + 20 = 200 mm, level with the frame's right-hand line, and the label is
    // aligned to that side.
    memo("txtPagina", {180.0, 10.4, 20.0, 3.4}, 7, false, black, "p. 00000");
}

void TestPrintTemplates::schedaObjects()
{
    QFETCH(int, order);
    QFETCH(QString, kind);
    QFETCH(QRectF, mm);
    QFETCH(double, points);
    QFETCH(bool, bold);
    QFETCH(QString, colour);
    QFETCH(QString, text);
    // The data row is named after the object, so its tag serves as the key for the lookup.
    const QString name = QString::fromLatin1(QTest::currentDataTag());

    const ReportTemplate rep = repScheda();
    qsizetype index = -1;
    for (qsizetype i = 0; i < rep.objects.size(); ++i) {
        if (rep.objects.at(i).name == name)
            index = i;
    }
    QVERIFY(index >= 0);
    // The rows above are in drawing order, one per object.
    QCOMPARE(rep.objects.size(), 28);
    // Checks the place in the drawing order, which decides what covers what. Together with the
    // count of 28 above, an object added to the template needs a row of its own.
    QCOMPARE(index, qsizetype(order));

    const ReportObject &object = rep.objects.at(index);
    const QRectF units = object.rect;
    // The template is compared in millimetres. The 0.02 mm allowed take up the rounding of its
    // units: 49.13 units are 12.999 mm where the row says 13.0. On failure the message gives the
    // box in units.
    QVERIFY2(
        near(units.left() / UnitsPerMm, mm.left(), 0.02) && near(units.top() / UnitsPerMm, mm.top(), 0.02) &&
            near(units.width() / UnitsPerMm, mm.width(), 0.02) && near(units.height() / UnitsPerMm, mm.height(), 0.02),
        qPrintable(
            QStringLiteral("%1,%2 %3x%4").arg(units.left()).arg(units.top()).arg(units.width()).arg(units.height())));
    if (kind == QStringLiteral("rect")) {
        QCOMPARE(object.kind, ObjectKind::Rectangle);
        QCOMPARE(object.fill.name(), colour);
        // Frame and fill have the same colour, so the rectangle shows no edge.
        QCOMPARE(object.frame, object.fill);
    } else if (kind == QStringLiteral("line")) {
        QCOMPARE(object.kind, ObjectKind::Line);
        QCOMPARE(object.lineColor.name(), colour);
        QCOMPARE(object.lineWidth, 1.0);
    } else {
        QCOMPARE(object.kind, ObjectKind::Memo);
        QCOMPARE(object.font.family, QStringLiteral("Arial"));
        QCOMPARE(object.font.pointSize, points);
        QCOMPARE(object.font.bold, bold);
        QCOMPARE(object.textColor.name(), colour);
        QCOMPARE(object.text(), text);
    }
}

void TestPrintTemplates::filledPage()
{
    const PreparedReport prepared = preparedPage(QStringLiteral(" Viaggi "), QStringLiteral("12"), fullPage());
    QCOMPARE(prepared.pages.size(), 1);
    // The name replaces the design text "NOME DIARIO" and loses the blanks at its ends.
    QCOMPARE(printed(prepared, "lblNome"), QStringLiteral("Viaggi"));
    QCOMPARE(printed(prepared, "txtPagina"), QStringLiteral("p. 12"));
    QCOMPARE(printed(prepared, "txtAutore"), QStringLiteral("Mario Rossi"));
    // Square brackets hold no expression here.
    QCOMPARE(printed(prepared, "txtTitolo"), QStringLiteral("Gita al lago [DATE] [prima parte]"));
    QCOMPARE(printed(prepared, "txtData"), QStringLiteral("5/3/2021")); // as typed, not reformatted
    QCOMPARE(printed(prepared, "txtLuogo"), QStringLiteral("Como"));
    // Blank lines go from both ends of the reserved text, not from inside.
    QCOMPARE(printed(prepared, "txtTesto"),
             QStringLiteral("Caro diario,\n\noggi pioggia sul lago.\nDomani si riparte."));
    QCOMPARE(printed(prepared, "txtDestinatario"), QStringLiteral("Anna"));
    // The value ended in a blank, which is trimmed away as in the other one-line fields.
    QCOMPARE(printed(prepared, "txtNote"), QStringLiteral("ricordarsi l'ombrello"));
    // The fixed labels stay; the completed flag is not printed.
    QCOMPARE(printed(prepared, "titCommittente"), QStringLiteral("TITOLO PAGINA:"));
    QCOMPARE(printed(prepared, "Memo7"), QStringLiteral("DATA:"));
    QCOMPARE(printed(prepared, "titImpresa"), QStringLiteral("AUTORE:"));
    QCOMPARE(printed(prepared, "Memo6"), QStringLiteral("LUOGO:"));
    QCOMPARE(printed(prepared, "Memo1"), QStringLiteral("DESTINATARIO:"));
    QCOMPARE(printed(prepared, "Memo5"), QStringLiteral("NOTE:"));
    // Only the completed flag contains this word in the sample page, so finding it in an item
    // would mean that the flag was printed.
    for (const PreparedItem &item : prepared.pages.at(0).items)
        QVERIFY2(!item.text().contains(QStringLiteral("S\u00EC")), qPrintable(item.name));

    // The reserved text starts at the top left of its field.
    const PreparedItem *testo = prepared.pages.at(0).item(QStringLiteral("txtTesto"));
    // Metrics are taken at 96 dpi because the report's units are 96ths of an inch; the distances
    // below can then be added to box coordinates directly.
    const QFontMetricsF metrics = fixtures::metricsAt96Dpi(ReportFont{QStringLiteral("Arial"), 8});
    QVERIFY(near(testo->lines.at(0).origin.x(), 49.13 + 2, 0.01));
    // A line's origin is its baseline, so the first one lies an ascent below the top of the box,
    // plus 1 unit of inset; sideways the inset is 2 units.
    QVERIFY(near(testo->lines.at(0).origin.y(), 136.06 + 1 + metrics.ascent(), 0.01));
    QCOMPARE(testo->fill, QColor(0xF5, 0xF5, 0xDC));
}

void TestPrintTemplates::pageNumber_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("text");
    QTest::newRow("page 12") << "12"
                             << "p. 12";
    // A new page has no number yet, and the blank after "p." stays.
    QTest::newRow("new page") << ""
                              << "p. ";
    QTest::newRow("blanks round it") << " 7 "
                                     << "p. 7";
}

void TestPrintTemplates::pageNumber()
{
    QFETCH(QString, label);
    QFETCH(QString, text);
    const PreparedReport prepared = preparedPage(QStringLiteral("Viaggi"), label, fullPage());
    QCOMPARE(printed(prepared, "txtPagina"), text);
    // Right-aligned at the top right, just above the frame.
    const PreparedItem *item = prepared.pages.at(0).item(QStringLiteral("txtPagina"));
    const QFontMetricsF metrics = fixtures::metricsAt96Dpi(ReportFont{QStringLiteral("Arial"), 7});
    // The origin is the left end of the text, so its right end is that plus the width, the closing
    // blank of "p. " included. It must come to 680.32 + 75.59 - 2 = 753.91 units, 2 inside the
    // box.
    const double right = item->lines.at(0).origin.x() + metrics.horizontalAdvance(text);
    QVERIFY2(near(right, 680.32 + 75.59 - 2, 0.5), qPrintable(QString::number(right)));
    // 55.94 units are 14.8 mm, the height of the frame's upper line.
    QVERIFY(item->lines.at(0).origin.y() < 55.94);
}

void TestPrintTemplates::reservedTextCutAtTheField()
{
    Page page = fullPage();
    QStringList rows;
    // 150 rows are more than the field can hold, and their numbers show which of them were kept.
    for (int i = 1; i <= 150; ++i)
        rows << QStringLiteral("riga %1 del testo riservato").arg(i);
    page.Testo = rows.join(QStringLiteral("\r\n"));

    const PreparedReport prepared = preparedPage(QStringLiteral("Viaggi"), QStringLiteral("3"), page);
    QCOMPARE(prepared.pages.size(), 1); // nothing flows to a second sheet
    const PreparedItem *testo = prepared.pages.at(0).item(QStringLiteral("txtTesto"));
    // The box of txtTesto in units, the same that schedaObjects_data() gives in millimetres: 184.0
    // mm wide is 695.43 units, 217.8 mm high is 823.18.
    const QRectF field(49.13, 136.06, 695.43, 823.18);
    QVERIFY(testo->clipped);
    QCOMPARE(testo->clip, field);

    const QFontMetricsF metrics = fixtures::metricsAt96Dpi(ReportFont{QStringLiteral("Arial"), 8});
    // The upper bound shows that rows were dropped; the lower one keeps a nearly empty field from
    // passing the checks that follow.
    QVERIFY(testo->lines.size() > 40 && testo->lines.size() < rows.size());
    // The lines kept are the first rows in their order, so the cut falls at the end of the text.
    for (qsizetype i = 0; i < testo->lines.size(); ++i)
        QCOMPARE(testo->lines.at(i).text, rows.at(i));
    // The last line shown ends inside the field, and the next would not.
    const double lastBottom = testo->lines.last().origin.y() + metrics.descent();
    // The distance between two baselines, that is, the room one more line would take. Together the
    // two checks below say that the field is filled as far as whole lines go.
    const double pitch = testo->lines.at(1).origin.y() - testo->lines.at(0).origin.y();
    QVERIFY(lastBottom <= field.bottom());
    QVERIFY(lastBottom + pitch > field.bottom());
}

void TestPrintTemplates::longOneLineValuesAreCut()
{
    Page page = fullPage();
    page.Note = QString(250, u'n');
    // Unlike the note, this title has blanks where it could be broken, so a single line shows that
    // wrapping is off and not merely impossible.
    page.Titolo = QStringLiteral("Un titolo molto lungo ") + QString(98, u't');
    const PreparedReport prepared = preparedPage(QStringLiteral("Viaggi"), QStringLiteral("3"), page);
    for (const char *name : {"txtNote", "txtTitolo"}) {
        const PreparedItem *item = prepared.pages.at(0).item(QString::fromLatin1(name));
        QCOMPARE(item->lines.size(), 1); // one line, not wrapped
        QVERIFY(item->clipped);
        QCOMPARE(item->clip, repScheda().findObject(QString::fromLatin1(name))->rect);
    }
    // The cut is made by the clip when the sheet is painted: the item still holds all 250 letters.
    QCOMPARE(printed(prepared, "txtNote"), page.Note);
}

void TestPrintTemplates::schedaIntoPdf()
{
    const PreparedReport prepared = preparedPage(QStringLiteral("Viaggi"), QStringLiteral("12"), fullPage());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pagina.pdf"));
    {
        // The block ends the writer's life before the file is read, because a PDF is complete only
        // when its writer has closed it.
        QPdfWriter pdf(path);
        QVERIFY(paintReport(pdf, prepared));
        QCOMPARE(pdf.pageLayout().fullRect(QPageLayout::Millimeter).size(), QSizeF(210, 297));
    }
    const QStringList sheets = fixtures::pdfSheets(path);
    QCOMPARE(sheets.size(), 1);
    const QString sheet = sheets.at(0);
    // Top to bottom, as the page reads.
    const QStringList order = {u"Viaggi"_s,
                               u"p. 12"_s,
                               u"TITOLO PAGINA:"_s,
                               u"Gita al lago [DATE] [prima parte]"_s,
                               u"DATA:"_s,
                               u"5/3/2021"_s,
                               u"AUTORE:"_s,
                               u"Mario Rossi"_s,
                               u"LUOGO:"_s,
                               u"Como"_s,
                               u"Caro diario,"_s,
                               u"oggi pioggia sul lago."_s,
                               u"Domani si riparte."_s,
                               u"DESTINATARIO:"_s,
                               u"Anna"_s,
                               u"NOTE:"_s,
                               u"ricordarsi l'ombrello"_s};
    qsizetype at = 0;
    for (const QString &text : order) {
        const qsizetype found = sheet.indexOf(text, at);
        QVERIFY2(found >= 0, qPrintable(text + QStringLiteral(" in:\n") + sheet));
        // The next search starts behind the text just found, so the list is checked for order as
        // well as for presence.
        at = found + text.size();
    }
}

void TestPrintTemplates::summaryTemplate()
{
    const ReportTemplate rep = frxReport();
    QCOMPARE(rep.name, QStringLiteral("Riepilogo dati"));
    QCOMPARE(rep.page.name, QStringLiteral("Page"));
    QCOMPARE(rep.page.paper, QPageSize::A4);
    QCOMPARE(rep.page.orientation, QPageLayout::Landscape);
    QCOMPARE(rep.page.marginsMm, QMarginsF(10, 10, 10, 10));
    // The sheet is 297 mm wide and loses 10 mm on each side, which leaves 277 mm.
    QVERIFY(near(rep.page.printableUnits().width() / UnitsPerMm, 277, 0.001));
    QVERIFY(rep.objects.isEmpty());

    QCOMPARE(rep.bands.size(), 3);
    const Band *title = rep.findBand(QStringLiteral("ReportTitle"));
    const Band *data = rep.findBand(QStringLiteral("MasterData"));
    const Band *footer = rep.findBand(QStringLiteral("Footer"));
    QVERIFY(title && data && footer);
    QCOMPARE(title->kind, BandKind::ReportTitle);
    QCOMPARE(data->kind, BandKind::MasterData);
    QCOMPARE(footer->kind, BandKind::Footer);
    // Only the band with the lines may go on over several sheets; title and closing band are kept
    // whole.
    QVERIFY(data->allowSplit && !title->allowSplit && !footer->allowSplit);
    QVERIFY(near(title->height / UnitsPerMm, 8, 0.01) && near(footer->height / UnitsPerMm, 8, 0.01));
    QVERIFY(near(data->height / UnitsPerMm, 28, 0.01));

    const QColor slate(0x70, 0x80, 0x90);
    const ReportObject *titolo = rep.findObject(QStringLiteral("txtTitolo"));
    // Boxes of objects in a band count from the band's own corner, not from the sheet's: the memo
    // with the lines starts at 0 in its band although it is printed below the title.
    QCOMPARE(titolo->rect, QRectF(7.56, 3.78, 1031.81, 18.90));
    QCOMPARE(titolo->fill, slate);
    QCOMPARE(titolo->font, (ReportFont{QStringLiteral("Verdana"), 9, true}));
    QCOMPARE(titolo->textColor, QColor(Qt::white));
    QVERIFY(titolo->alignment & Qt::AlignHCenter);
    QCOMPARE(titolo->text(), QStringLiteral("Riepilogo"));
    // The title is handed in from outside, so brackets in it are printed as they stand.
    QVERIFY(!titolo->allowExpressions);

    const ReportObject *riepilogo = rep.findObject(QStringLiteral("txtRiepilogo"));
    QCOMPARE(riepilogo->rect, QRectF(11.34, 0, 1031.81, 102.05));
    QVERIFY(!riepilogo->fill.isValid());
    QCOMPARE(riepilogo->font.family, QStringLiteral("Courier New"));
    QCOMPARE(riepilogo->font.pointSize, 8.0);
    QVERIFY(!riepilogo->font.bold && riepilogo->font.fixedPitch);
    QCOMPARE(riepilogo->alignment, Qt::AlignLeft | Qt::AlignTop);
    // No wrapping, so an entry that is too wide is cut at the right edge and takes no second line;
    // the heights worked out from the number of lines depend on that.
    QVERIFY(!riepilogo->wordWrap && riepilogo->clip && !riepilogo->allowExpressions);
    QVERIFY(riepilogo->lines.isEmpty());

    const ReportObject *pagina = rep.findObject(QStringLiteral("txtPagina"));
    QCOMPARE(pagina->rect, QRectF(11.34, 7.56, 1028.03, 18.90));
    QCOMPARE(pagina->fill, slate);
    QCOMPARE(pagina->font, (ReportFont{QStringLiteral("Verdana"), 8, true}));
    QVERIFY(pagina->alignment & Qt::AlignHCenter);
    QCOMPARE(pagina->text(), QStringLiteral("Stampa eseguita in data [DATE]"));
    // This is the object that does evaluate brackets: when the report is prepared, [DATE] becomes
    // the day the clock gives.
    QVERIFY(pagina->allowExpressions);
}

void TestPrintTemplates::summaryHeights_data()
{
    QTest::addColumn<int>("lineCount");
    QTest::addColumn<double>("memoHeight");
    QTest::addColumn<double>("bandHeight");
    // The band keeps 10 units below the memo, even when there are no lines at all.
    QTest::newRow("empty list") << 0 << 0.0 << 10.0;
    // A line takes 12.822 units: three make 38.466, and the band adds its 10.
    QTest::newRow("three lines") << 3 << 38.466 << 48.466;
}

void TestPrintTemplates::summaryHeights()
{
    QFETCH(int, lineCount);
    QFETCH(double, memoHeight);
    QFETCH(double, bandHeight);
    ReportTemplate rep = frxReport();
    const QStringList lines = summaryLines(lineCount);
    FillRiepilogo(rep, ToCompleteTitle, lines);
    // FillRiepilogo() sets the heights itself, before the report is prepared, replacing the design
    // heights of 102.05 units for the memo and 28 mm for the band.
    QVERIFY(near(rep.findObject(QStringLiteral("txtRiepilogo"))->rect.height(), memoHeight, 1e-9));
    QVERIFY(near(rep.findBand(QStringLiteral("MasterData"))->height, bandHeight, 1e-9));

    const PreparedReport prepared = prepare(rep);
    QCOMPARE(prepared.pages.size(), 1);
    const PreparedPage &sheet = prepared.pages.at(0);
    QCOMPARE(sheet.size, QSizeF(297, 210) * UnitsPerMm);
    QCOMPARE(sheet.bands.size(), 3);
    const double top = 10 * UnitsPerMm;
    // "top" stands for the left edge as well, since both margins are 10 mm.
    QCOMPARE(sheet.bands.at(0), (PlacedBand{QStringLiteral("ReportTitle"), QRectF(top, top, 277 * UnitsPerMm, 30.24)}));
    QCOMPARE(sheet.bands.at(1).name, QStringLiteral("MasterData"));
    QVERIFY(near(sheet.bands.at(1).rect.top(), top + 30.24, 1e-9));
    QVERIFY(near(sheet.bands.at(1).rect.height(), bandHeight, 1e-9));
    QCOMPARE(sheet.bands.at(2).name, QStringLiteral("Footer"));
    // The bands follow one another with no gap. With three lines the title starts at 37.80 units,
    // the lines at 68.04 and the footer at 116.50.
    QVERIFY(near(sheet.bands.at(2).rect.top(), top + 30.24 + bandHeight, 1e-9));

    QCOMPARE(sheet.item(QStringLiteral("txtTitolo"))->text(), ToCompleteTitle);
    // For the empty list this compares two empty texts, so the memo must appear on the sheet even
    // with no lines in it.
    QCOMPARE(sheet.item(QStringLiteral("txtRiepilogo"))->text(), lines.join(u'\n'));
    QCOMPARE(sheet.item(QStringLiteral("txtPagina"))->text(), QStringLiteral("Stampa eseguita in data 05/03/2024"));
}

void TestPrintTemplates::summaryOverThreeSheets()
{
    const QStringList lines = summaryLines(150);
    const PreparedReport prepared = preparedSummary(lines);
    // The printable height is 718.11 units. After the title's 30.24 the first sheet has room for
    // 53 lines of 12.822, the second takes 56, and the third the remaining 41 with the footer.
    QCOMPARE(prepared.pages.size(), 3);

    const QRectF area = frxReport().page.printableUnits();
    QStringList printedLines;
    int titles = 0, footers = 0;
    for (qsizetype s = 0; s < prepared.pages.size(); ++s) {
        const PreparedPage &sheet = prepared.pages.at(s);
        // Counts the items on each sheet, so a title repeated on a later sheet or a footer printed
        // too early fails here at the sheet concerned.
        const auto titleItems = sheet.itemsNamed(QStringLiteral("txtTitolo"));
        const auto footerItems = sheet.itemsNamed(QStringLiteral("txtPagina"));
        titles += titleItems.size();
        footers += footerItems.size();
        QCOMPARE(titleItems.size(), s == 0 ? 1 : 0);
        QCOMPARE(footerItems.size(), s == 2 ? 1 : 0);
        const PreparedItem *memo = sheet.item(QStringLiteral("txtRiepilogo"));
        QVERIFY(memo);
        // Later sheets carry the lines from the top margin on.
        if (s > 0) {
            QVERIFY(sheet.bands.at(0).continued);
            QCOMPARE(sheet.bands.at(0).rect.top(), area.top());
            // The first baseline lies less than one line height below the margin, so no room is
            // kept at the top for the title that is not repeated.
            QVERIFY(memo->lines.at(0).origin.y() < area.top() + RiepilogoLineHeight);
        }
        for (qsizetype i = 0; i < memo->lines.size(); ++i) {
            const PreparedLine &line = memo->lines.at(i);
            QVERIFY(area.contains(line.origin));
            // The spacing stays exactly the line height right up to the break, so lines are
            // neither squeezed nor spread to fill a sheet.
            if (i > 0)
                QVERIFY(near(line.origin.y() - memo->lines.at(i - 1).origin.y(), RiepilogoLineHeight, 1e-9));
            printedLines << line.text;
        }
    }
    QCOMPARE(titles, 1);
    QCOMPARE(footers, 1);
    QCOMPARE(printedLines, lines); // every line once, in order, brackets and all
    // The footer comes right after the last line's band.
    const PreparedPage &last = prepared.pages.at(2);
    QCOMPARE(last.bands.last().name, QStringLiteral("Footer"));
    // Compares the footer with the band just before it, the last part of the lines, so the footer
    // is not pushed down to the foot of the sheet.
    QCOMPARE(last.bands.at(last.bands.size() - 2).rect.bottom(), last.bands.last().rect.top());
}

void TestPrintTemplates::summaryIntoPdf()
{
    // Lines in fixed columns, with authors of narrow and wide letters.
    const auto line = [](const QString &author, const QString &note) -> QString {
        // Author and title are padded to 30 and 50 characters, so "Titolo:" starts at the same
        // character in each line whatever the author's name.
        return QStringLiteral("Data: 05/03/2024  Autore: ") + author.leftJustified(30) + QStringLiteral("  Titolo: ") +
               QStringLiteral("[Gita]").leftJustified(50) + QStringLiteral("  Note: ") + note;
    };
    // Four narrow letters against ten wide ones: in a proportional font the columns after the
    // author would shift from line to line.
    const QStringList lines = {line(QStringLiteral("iiii"), QStringLiteral("prima")),
                               line(QStringLiteral("WWWWWWWWWW"), QStringLiteral("seconda")),
                               line(QStringLiteral("Mario Rossi"), QStringLiteral("terza"))};
    const PreparedReport prepared = preparedSummary(lines, ToCompleteTitle);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("riepilogo.pdf"));
    {
        QPdfWriter pdf(path);
        QVERIFY(paintReport(pdf, prepared));
        QCOMPARE(pdf.pageLayout().fullRect(QPageLayout::Millimeter).size(), QSizeF(297, 210));
    }
    const QStringList sheets = fixtures::pdfSheets(path);
    QCOMPARE(sheets.size(), 1);
    const QStringList rows = sheets.at(0).split(u'\n');
    // Gives the first row that contains the text, or -1. The cast makes both returns the same
    // type, as a lambda with a deduced return type needs.
    const auto rowWith = [&rows](const QString &text) {
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (rows.at(i).contains(text))
                return i;
        }
        return qsizetype(-1);
    };
    const qsizetype title = rowWith(ToCompleteTitle);
    QVERIFY2(title >= 0, qPrintable(sheets.at(0)));
    qsizetype previous = title;
    // -1 until the first line has set the column; the later lines must then match it.
    qsizetype column = -1;
    for (const QString &printedLine : lines) {
        // The last word of a line, its note, is different in the three lines and so serves to find
        // its row.
        const qsizetype row = rowWith(printedLine.section(u' ', -1));
        QVERIFY2(row > previous, qPrintable(printedLine));
        QCOMPARE(rows.at(row).simplified(), printedLine.simplified());
        // A fixed-pitch font keeps the columns one above the other.
        const qsizetype at = rows.at(row).indexOf(QStringLiteral("Titolo:"));
        QVERIFY(column < 0 || at == column);
        column = at;
        previous = row;
    }
    QVERIFY2(rowWith(QStringLiteral("Stampa eseguita in data 05/03/2024")) > previous, qPrintable(sheets.at(0)));
}

// A template object looked up by a name it does not have fails loudly in
// every build, not only where assertions are compiled in.
void TestPrintTemplates::missingTemplateObjectIsAFault()
{
    report::ReportTemplate rep = repScheda();
    // memo() and band() throw when the name is missing, whereas the find functions return a
    // pointer for the caller to check.
    QVERIFY_THROWS_EXCEPTION(std::logic_error, rep.memo(QStringLiteral("manca")));
    QVERIFY_THROWS_EXCEPTION(std::logic_error, rep.band(QStringLiteral("manca")));
    // A name from the summary report, where it is a band; this template has no bands, and looking
    // it up as a memo fails as well.
    QVERIFY_THROWS_EXCEPTION(std::logic_error, rep.memo(QStringLiteral("MasterData")));
    // memo() returns the object inside the template and not a copy, so the new text can be read
    // back through findMemo().
    rep.memo(QStringLiteral("txtPagina")).setText(QStringLiteral("p. 7"));
    QCOMPARE(rep.findMemo(QStringLiteral("txtPagina"))->text(), QStringLiteral("p. 7"));
}

void TestPrintTemplates::summaryEntriesWithLineBreaks_data()
{
    QTest::addColumn<QByteArray>("note");
    QTest::addColumn<QStringList>("printed"); // the note's part of each printed line
    QTest::newRow("CR LF") << QByteArray("prima\r\nseconda") << QStringList{u"prima"_s, u"seconda"_s};
    QTest::newRow("LF") << QByteArray("prima\nseconda") << QStringList{u"prima"_s, u"seconda"_s};
    QTest::newRow("CR") << QByteArray("prima\rseconda") << QStringList{u"prima"_s, u"seconda"_s};
    // Only CR followed by LF counts as one break. In the opposite order they are two, with an
    // empty line between them.
    QTest::newRow("LF CR: two breaks") << QByteArray("prima\n\rseconda")
                                       << QStringList{u"prima"_s, u""_s, u"seconda"_s};
    // Two breaks in a row keep the blank line, and brackets in a note are printed as they stand.
    QTest::newRow("blank line") << QByteArray("a\r\n\r\nb [x]") << QStringList{u"a"_s, u""_s, u"b [x]"_s};
    QTest::newRow("three lines") << QByteArray("uno\r\ndue\r\ntre") << QStringList{u"uno"_s, u"due"_s, u"tre"_s};
    // The note is trimmed in its line: breaks at its ends are gone.
    QTest::newRow("breaks at the ends") << QByteArray("\r\n prima \r\n") << QStringList{u"prima"_s};
}

// A note written by another program may hold line breaks; its summary line
// keeps them. Each break (CR LF, a lone CR or a lone LF) starts a new printed
// line, and the memo is as tall as the printed lines, so nothing is cut.
void TestPrintTemplates::summaryEntriesWithLineBreaks()
{
    QFETCH(QByteArray, note);
    QFETCH(QStringList, printed);
    using fixtures::page;
    // The entries before and after have notes of one line; they show that the breaks in the middle
    // entry neither swallow nor shift its neighbours.
    const QString before =
        FormatSummaryLine(fixtures::recordOf(page({"Anna", "Prima", "01/01/2024", {}, {}, {}, "n1", "No"})));
    const QString entry =
        FormatSummaryLine(fixtures::recordOf(page({"Bruno", "Gita", "02/01/2024", {}, {}, {}, note, "No"})));
    const QString after =
        FormatSummaryLine(fixtures::recordOf(page({"Carla", "Ultima", "03/01/2024", {}, {}, {}, "n3", "No"})));
    QVERIFY(entry.startsWith(u"Data: 02/01/2024  Autore: Bruno"_s));
    // The fixed part is 116 characters long: 6 for "Data: ", 10 for the date, 10 for "  Autore: ",
    // 30 for the author, 10 for "  Titolo: " and 50 for the title. With the 8 checked here the
    // note starts at 124.
    QCOMPARE(entry.mid(116, 8), u"  Note: "_s);

    ReportTemplate rep = frxReport();
    FillRiepilogo(rep, SearchTitle, {before, entry, after});
    // The first part of the note follows the fixed columns in the entry's own line; further parts
    // make lines of their own, without columns or indent. For "CR LF" the four lines are the entry
    // before, the columns with "prima", "seconda" and the entry after.
    QStringList lines{before, entry.left(124) + printed.first()};
    lines += printed.mid(1);
    lines << after;
    const ReportObject *memo = rep.findObject(QStringLiteral("txtRiepilogo"));
    QCOMPARE(memo->lines, lines);
    // The height follows the printed lines, not the entries: a note of three parts makes 5 lines
    // from 3 entries, so 64.11 units for the memo and 74.11 for the band.
    QVERIFY(near(memo->rect.height(), lines.size() * RiepilogoLineHeight, 1e-9));
    QVERIFY(near(rep.findBand(QStringLiteral("MasterData"))->height, lines.size() * RiepilogoLineHeight + 10, 1e-9));

    const PreparedReport prepared = prepare(rep);
    QCOMPARE(prepared.pages.size(), 1);
    const PreparedItem *item = prepared.pages.at(0).item(QStringLiteral("txtRiepilogo"));
    QVERIFY(item);
    QCOMPARE(item->text(), lines.join(u'\n'));
    // A line's origin is its baseline, so the descent has to be added to reach the lower end of
    // its letters.
    const double descent = fixtures::metricsAt96Dpi(memo->font).descent();
    for (const PreparedLine &line : item->lines) // every line whole inside the memo
        QVERIFY2(line.origin.y() + descent <= item->rect.bottom() + 0.001, qPrintable(line.text));
}

QTEST_MAIN(TestPrintTemplates)
#include "tst_printtemplates.moc"
