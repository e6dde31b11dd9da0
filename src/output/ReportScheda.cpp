/*
 * Lays out the one-sheet page form in fixed coordinates and puts a page's texts into it.
 * repScheda() composes the sheet from small helpers that make coloured boxes, rules and text
 * memos, each carrying a name; FillScheda() then finds the variable memos by those names and
 * replaces their design text. Captions such as NOTE: stay as designed. A memo that is filled
 * therefore has to be renamed in both functions.
 */
#include "output/ReportScheda.h"

#include "platform/Text.h"

using report::ReportFont;
using report::ReportObject;

namespace {

const QColor Beige(0xF5, 0xF5, 0xDC);
const QColor CornflowerBlue(0x64, 0x95, 0xED);
const QColor LightYellow(0xFF, 0xFF, 0xE0);
const QColor White(Qt::white);
const QColor Black(Qt::black);

const ReportFont Arial7{QStringLiteral("Arial"), 7};
const ReportFont Arial8{QStringLiteral("Arial"), 8};
const ReportFont Arial8Bold{QStringLiteral("Arial"), 8, true};
const ReportFont Arial9Bold{QStringLiteral("Arial"), 9, true};

// A one-line memo, left-aligned and centred vertically, with no fill.
ReportObject memo(const char *name, double left, double top, double width, double height, const ReportFont &font,
                  const QColor &color, const QString &text)
{
    ReportObject m = report::Memo(QString::fromLatin1(name), QRectF(left, top, width, height), font, color, text);
    m.alignment = Qt::AlignLeft | Qt::AlignVCenter;
    return m;
}

// Rectangles are filled and framed in the same colour.
ReportObject shape(const char *name, double left, double top, double width, double height, const QColor &color)
{
    return report::Rectangle(QString::fromLatin1(name), QRectF(left, top, width, height), color, color);
}

// Takes a length rather than an end point: a top of 56.69 and a height of 1035.59 end the frame's
// sides at 1092.28.
ReportObject vertical(const char *name, double left, double top, double height)
{
    return report::Line(QString::fromLatin1(name), QPointF(left, top), QPointF(left, top + height));
}

// A left of 37.80 and a width of 718.11 end the rule at 755.91, which is where the right-hand
// vertical stands.
ReportObject horizontal(const char *name, double left, double top, double width)
{
    return report::Line(QString::fromLatin1(name), QPointF(left, top), QPointF(left + width, top));
}

// The body text differs from the other memos: it has a fill of its own, starts at the top and
// wraps. Its rect ends at 136.06 + 823.18 = 959.24, inside Shape2, which ends at 966.81.
ReportObject reservedText()
{
    ReportObject m =
        report::Memo(QStringLiteral("txtTesto"), QRectF(49.13, 136.06, 695.43, 823.18), Arial8, Black, QString());
    m.fill = Beige;
    m.alignment = Qt::AlignLeft | Qt::AlignTop;
    m.wordWrap = true;
    return m;
}

ReportObject pageNumber()
{
    ReportObject m = memo("txtPagina", 680.32, 39.31, 75.59, 12.85, Arial7, Black, QStringLiteral("p. 00000"));
    m.alignment = Qt::AlignRight | Qt::AlignVCenter;
    return m;
}

void setText(report::ReportTemplate &rep, const QString &name, const QString &text)
{
    rep.memo(name).setText(text);
}

} // namespace

// Each box stands in the list before the memos that lie over it; moved after them, its fill would
// cover their text. The rows share one right edge: 41.57 + 710.55 = 752.12 for the full-width
// boxes, 600.95 + 151.18 = 752.13 for the date box.
report::ReportTemplate repScheda()
{
    report::ReportTemplate rep;
    rep.name = QStringLiteral("Pagina Diario");
    rep.page.name = QStringLiteral("Page1");
    rep.page.paper = QPageSize::A4;
    rep.page.orientation = QPageLayout::Portrait;
    rep.page.marginsMm = QMarginsF(0, 0, 0, 0);
    // In drawing order: later objects lie on top.
    rep.objects = {
        shape("Shape2", 41.57, 127.75, 710.55, 839.06, Beige),
        vertical("Line1", 37.80, 56.69, 1035.59),
        horizontal("Line2", 37.80, 1093.04, 718.11),
        horizontal("Line3", 37.80, 55.94, 718.11),
        vertical("Line4", 755.91, 56.69, 1035.59),
        memo("lblNome", 37.80, 39.31, 638.74, 12.85, Arial7, Black, QStringLiteral("NOME DIARIO")),
        shape("Shape6", 41.57, 60.47, 551.81, 22.68, CornflowerBlue),
        memo("titCommittente", 45.35, 65.01, 103.56, 14.36, Arial8Bold, LightYellow, QStringLiteral("TITOLO PAGINA:")),
        memo("txtTitolo", 151.18, 65.01, 438.43, 14.36, Arial8Bold, White, QStringLiteral("Titolo")),
        shape("Shape7", 41.57, 1065.07, 710.55, 22.68, Beige),
        shape("Shape13", 41.57, 1039.37, 710.55, 21.92, CornflowerBlue),
        memo("Memo5", 45.35, 1043.15, 702.99, 15.12, Arial9Bold, White, QStringLiteral("NOTE:")),
        reservedText(),
        memo("txtNote", 45.35, 1069.61, 702.99, 14.36, Arial8, Black, QStringLiteral("Note")),
        shape("Shape14", 41.57, 1004.60, 710.55, 22.68, Beige),
        shape("Shape15", 41.57, 978.90, 710.55, 21.92, CornflowerBlue),
        memo("Memo1", 45.35, 982.68, 702.99, 15.12, Arial9Bold, White, QStringLiteral("DESTINATARIO:")),
        memo("txtDestinatario", 45.35, 1009.13, 702.99, 14.36, Arial8, Black, QStringLiteral("Destinatario")),
        shape("Shape1", 600.95, 60.47, 151.18, 22.68, CornflowerBlue),
        memo("Memo7", 604.72, 65.01, 46.87, 14.36, Arial8Bold, LightYellow, QStringLiteral("DATA:")),
        memo("txtData", 653.86, 65.01, 94.49, 14.36, Arial8Bold, White, QStringLiteral("GG/MM/AAAA")),
        shape("Shape3", 41.57, 89.20, 366.61, 22.68, CornflowerBlue),
        memo("titImpresa", 45.35, 93.73, 103.56, 14.36, Arial8Bold, LightYellow, QStringLiteral("AUTORE:")),
        memo("txtAutore", 151.18, 93.73, 253.23, 14.36, Arial8Bold, White, QStringLiteral("Autore")),
        shape("Shape4", 415.75, 89.20, 336.38, 22.68, CornflowerBlue),
        memo("Memo6", 420.28, 93.73, 54.43, 14.36, Arial8Bold, LightYellow, QStringLiteral("LUOGO:")),
        memo("txtLuogo", 480.00, 93.73, 268.35, 14.36, Arial8Bold, White, QStringLiteral("Luogo")),
        pageNumber(),
    };
    return rep;
}

// Each memo that stands for a page value is set, even when the value is empty, so no design text
// such as Titolo or GG/MM/AAAA is left on the sheet.
void FillScheda(report::ReportTemplate &rep, const QString &diaryName, const QString &pageNumber, const Page &page)
{
    // Repeats the design's own setting, so the sheet is upright even if the template was turned in
    // between.
    rep.page.orientation = QPageLayout::Portrait;
    setText(rep, QStringLiteral("lblNome"), Trim(diaryName));
    // The prefix is added after trimming: " 12 " prints as "p. 12", and an empty number leaves
    // just the prefix.
    setText(rep, QStringLiteral("txtPagina"), QStringLiteral("p. ") + Trim(pageNumber));
    setText(rep, QStringLiteral("txtAutore"), Trim(page.Autore));
    setText(rep, QStringLiteral("txtTitolo"), Trim(page.Titolo));
    setText(rep, QStringLiteral("txtData"), Trim(page.Data));
    setText(rep, QStringLiteral("txtLuogo"), Trim(page.Luogo));
    setText(rep, QStringLiteral("txtTesto"), Trim(page.Testo));
    setText(rep, QStringLiteral("txtDestinatario"), Trim(page.Destinatario));
    setText(rep, QStringLiteral("txtNote"), Trim(page.Note));
}
