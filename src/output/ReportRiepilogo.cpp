/*
 * Builds the summary template as three bands, title, data and footer, and then fits it to the
 * lines of a list. frxReport() gives the design with no lines; FillRiepilogo() looks its memos and
 * its data band up by name, so the names in both must agree.
 */
#include "output/ReportRiepilogo.h"

using report::Band;
using report::BandKind;
using report::ReportFont;
using report::ReportObject;

namespace {

const QColor SlateGrey(0x70, 0x80, 0x90);

ReportObject heading(const char *name, const QRectF &rect, double pointSize, const QString &text)
{
    ReportObject m = report::Memo(QString::fromLatin1(name), rect,
                                  ReportFont{QStringLiteral("Verdana"), pointSize, true}, Qt::white, text);
    m.fill = SlateGrey;
    m.alignment = Qt::AlignCenter;
    return m;
}

ReportObject summaryLines()
{
    ReportObject m = report::Memo(QStringLiteral("txtRiepilogo"), QRectF(11.34, 0, 1031.81, 102.05),
                                  ReportFont{QStringLiteral("Courier New"), 8, false, true}, Qt::black, QString());
    m.alignment = Qt::AlignLeft | Qt::AlignTop;
    // Each line takes exactly its share of the memo's height, which is sized
    // to the lines.
    m.lineHeight = RiepilogoLineHeight;
    m.gapY = 0;
    return m;
}

} // namespace

report::ReportTemplate frxReport()
{
    report::ReportTemplate rep;
    rep.name = QStringLiteral("Riepilogo dati");
    rep.page.name = QStringLiteral("Page");
    rep.page.paper = QPageSize::A4;
    rep.page.orientation = QPageLayout::Landscape;
    rep.page.marginsMm = QMarginsF(10, 10, 10, 10);

    Band title{BandKind::ReportTitle, QStringLiteral("ReportTitle"), 30.24, false, {}};
    title.objects = {heading("txtTitolo", QRectF(7.56, 3.78, 1031.81, 18.90), 9, QStringLiteral("Riepilogo"))};

    Band data{BandKind::MasterData, QStringLiteral("MasterData"), 105.83, true, {}};
    data.objects = {summaryLines()};

    Band footer{BandKind::Footer, QStringLiteral("Footer"), 30.24, false, {}};
    ReportObject date =
        heading("txtPagina", QRectF(11.34, 7.56, 1028.03, 18.90), 8, QStringLiteral("Stampa eseguita in data [DATE]"));
    // Set so that [DATE] is evaluated; the title and the summary lines, which hold the caller's
    // text, are not given it here.
    date.allowExpressions = true;
    footer.objects = {date};

    rep.bands = {title, data, footer};
    return rep;
}

void FillRiepilogo(report::ReportTemplate &rep, const QString &title, const QStringList &lines)
{
    ReportObject &riepilogo = rep.memo(QStringLiteral("txtRiepilogo"));
    rep.memo(QStringLiteral("txtTitolo")).setText(title);
    // Lines from an earlier filling are dropped, or the new ones would be added below them and
    // counted in the height.
    riepilogo.lines.clear();
    for (const QString &line : lines)
        riepilogo.addLine(line);
    // Needs the lines in place already, as it counts them: 3 lines give 3 * 12.822 = 38.466 and a
    // band of 48.466; an empty list gives 0 and 10.
    riepilogo.rect.setHeight(riepilogo.lines.size() * RiepilogoLineHeight);
    rep.band(QStringLiteral("MasterData")).height = riepilogo.rect.height() + 10;
}
