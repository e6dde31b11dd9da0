#include "GuideDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFont>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>

#include <cmath>

namespace GuideDocument {

namespace {

const QString ScreenScheme = QStringLiteral("schermata");
const QString IconScheme = QStringLiteral("immagine");

// A4 with 20 mm margins at the sides; the running head and the page number
// lie in the top and bottom margins.
constexpr int Dpi = 300;
constexpr qreal MarginSideMm = 20;
constexpr qreal MarginTopMm = 24;
constexpr qreal MarginBottomMm = 22;
// The room a heading needs below it: its own line and three of text.
constexpr qreal KeepWithHeadingMm = 30;
// The width of the text in the CSS pixels (1/96 inch) that the source uses.
constexpr qreal ContentWidthPx = (210 - 2 * MarginSideMm) / 25.4 * 96;

const QString StyleSheet = QStringLiteral(R"(
h1 { font-size: 20pt; font-weight: bold; color: #2F5F8A; margin-top: 0px; margin-bottom: 14px; }
h2 { font-size: 13pt; font-weight: bold; color: #4682B4; margin-top: 16px; margin-bottom: 6px; }
p { margin-top: 0px; margin-bottom: 8px; }
li { margin-bottom: 4px; }
th { background-color: #4682B4; color: white; text-align: left; }
td { vertical-align: middle; }
table.tabella, table.comandi { border-collapse: collapse; border-color: #84ADD0; margin-bottom: 10px; }
table.nota { border-collapse: collapse; border-color: #E0C080; background-color: #FFF8E1; margin-bottom: 10px; }
p.figura { margin-top: 6px; margin-bottom: 2px; }
table.figure { margin-top: 8px; }
p.didascalia { font-size: 9pt; font-style: italic; color: #555555; margin-bottom: 12px; }
p.domanda { font-weight: bold; color: #2F5F8A; margin-top: 10px; margin-bottom: 4px; }
p.copertina-spazio { font-size: 40pt; }
p.copertina-titolo { font-size: 44pt; font-weight: bold; color: #C0392B; margin-top: 18px; }
p.copertina-sottotitolo { font-size: 20pt; color: #2F5F8A; margin-top: 4px; }
p.copertina-testo { font-size: 12pt; color: #444444; margin-top: 10px; }
p.titolo-indice { font-size: 20pt; font-weight: bold; color: #2F5F8A; margin-bottom: 14px; }
table.indice { margin-top: 4px; }
)");

qreal MmToDevice(qreal mm)
{
    return mm / 25.4 * Dpi;
}

QString Escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

// The guide's pictures, served to the document by name.
class GuideText : public QTextDocument
{
public:
    explicit GuideText(const QMap<QString, QImage> &screens) : m_screens(screens) {}

protected:
    QVariant loadResource(int type, const QUrl &name) override
    {
        if (type != QTextDocument::ImageResource)
            return QTextDocument::loadResource(type, name);
        if (name.scheme() == ScreenScheme)
            return m_screens.value(name.path());
        if (name.scheme() == IconScheme)
            return Icon(name.path());
        return {};
    }

private:
    QImage Icon(const QString &iconName)
    {
        if (!m_icons.contains(iconName)) {
            QSvgRenderer svg(IconPath(iconName));
            QImage image;
            if (svg.isValid()) {
                // Drawn large: the document scales it to the size the source asks.
                const QSize size = svg.defaultSize().scaled(256, 256, Qt::KeepAspectRatio);
                image = QImage(size, QImage::Format_ARGB32_Premultiplied);
                image.fill(Qt::transparent);
                QPainter painter(&image);
                svg.render(&painter);
            }
            m_icons.insert(iconName, image);
        }
        return m_icons.value(iconName);
    }

public:
    static QString IconPath(const QString &iconName)
    {
        return QStringLiteral(":/images/") + iconName + QStringLiteral(".svg");
    }

private:
    QMap<QString, QImage> m_screens;
    QMap<QString, QImage> m_icons;
};

struct Heading
{
    int level;
    QString title;
    int page;  // counted from 1
    qreal top; // in the document
};

bool IsHeading(const QTextBlock &block)
{
    const int level = block.blockFormat().headingLevel();
    return level == 1 || level == 2;
}

// Where the first line of a block lies in the document.
qreal LineTop(const QTextDocument &doc, const QTextBlock &block)
{
    // Asking for the block's rectangle lays the document out up to it. A
    // block that does not fit at the foot of a page has its first line moved
    // to the next one, while the block itself stays behind.
    doc.documentLayout()->blockBoundingRect(block);
    const QTextLayout *layout = block.layout();
    return layout->position().y() + (layout->lineCount() > 0 ? layout->lineAt(0).y() : 0);
}

// A heading so near the foot of a page that the first lines of its text
// cannot follow it there starts the next page instead.
void KeepHeadingsWithText(QTextDocument &doc)
{
    const qreal pageHeight = doc.pageSize().height();
    const qreal lastTop = pageHeight - MmToDevice(MarginBottomMm + KeepWithHeadingMm);
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        if (!IsHeading(block) || std::fmod(LineTop(doc, block), pageHeight) <= lastTop)
            continue;
        QTextBlockFormat format = block.blockFormat();
        format.setPageBreakPolicy(format.pageBreakPolicy() | QTextFormat::PageBreak_AlwaysBefore);
        QTextCursor(block).setBlockFormat(format);
        // Laid out again whole: mended only from the changed block on, the
        // layout lost the text that followed a table further down.
        doc.markContentsDirty(0, doc.characterCount());
    }
}

void Load(GuideText &doc, const QString &html, QPdfWriter &writer)
{
    doc.setHtml(html);
    doc.documentLayout()->setPaintDevice(&writer);
    // Frame margins are in CSS pixels; the layout scales them to the device.
    QTextFrameFormat frame = doc.rootFrame()->frameFormat();
    frame.setLeftMargin(MarginSideMm / 25.4 * 96);
    frame.setRightMargin(MarginSideMm / 25.4 * 96);
    frame.setTopMargin(MarginTopMm / 25.4 * 96);
    frame.setBottomMargin(MarginBottomMm / 25.4 * 96);
    doc.rootFrame()->setFrameFormat(frame);
    doc.setPageSize(QSizeF(writer.width(), writer.height()));
    KeepHeadingsWithText(doc);
}

QList<Heading> Headings(const QTextDocument &doc)
{
    QList<Heading> headings;
    const qreal pageHeight = doc.pageSize().height();
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        if (IsHeading(block))
            headings.append({block.blockFormat().headingLevel(), block.text().simplified(),
                             int(LineTop(doc, block) / pageHeight) + 1, LineTop(doc, block)});
    return headings;
}

QString Contents(const QList<Heading> &headings)
{
    QString html = QStringLiteral("<table class=\"indice\" width=\"100%\" cellspacing=\"0\" cellpadding=\"3\">");
    for (const Heading &h : headings) {
        const QString title = Escaped(h.title);
        const QString page = QString::number(h.page);
        if (h.level == 1)
            html += QStringLiteral("<tr><td width=\"92%\" style=\"padding-top: 8px\"><b>%1</b></td>"
                                   "<td align=\"right\" style=\"padding-top: 8px\"><b>%2</b></td></tr>")
                        .arg(title, page);
        else
            html += QStringLiteral("<tr><td width=\"92%\">&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;%1</td>"
                                   "<td align=\"right\">%2</td></tr>")
                        .arg(title, page);
    }
    return html + QStringLiteral("</table>");
}

qreal DeviceToPoints(qreal device)
{
    return device * 72 / Dpi;
}

// The contents: the table whose rows hold the headings' titles in order.
const QTextTable *ContentsTable(const QTextDocument &doc, const QList<Heading> &headings)
{
    for (const QTextFrame *frame : doc.rootFrame()->childFrames()) {
        const auto *table = qobject_cast<const QTextTable *>(frame);
        if (!table || table->rows() != headings.size() || table->columns() != 2)
            continue;
        bool matches = true;
        for (int row = 0; row < table->rows() && matches; ++row)
            matches = table->cellAt(row, 0).firstCursorPosition().block().text().simplified() == headings[row].title;
        if (matches)
            return table;
    }
    return nullptr;
}

// Where each heading lies, and the area of each contents entry (its title
// and its page number together), in the pages' points.
GuideNavigation::Navigation Navigation(const QTextDocument &doc, const QList<Heading> &headings)
{
    GuideNavigation::Navigation navigation;
    const qreal pageHeight = doc.pageSize().height();
    for (const Heading &h : headings)
        navigation.sections.append({h.level, h.title, h.page - 1, DeviceToPoints(h.top - (h.page - 1) * pageHeight)});
    const QTextTable *table = ContentsTable(doc, headings);
    if (!table)
        return navigation;
    const QAbstractTextDocumentLayout *layout = doc.documentLayout();
    for (int row = 0; row < table->rows(); ++row) {
        QRectF area;
        for (int column = 0; column < table->columns(); ++column)
            area |= layout->blockBoundingRect(table->cellAt(row, column).firstCursorPosition().block());
        const int page = int(area.center().y() / pageHeight);
        area.translate(0, -page * pageHeight);
        navigation.links.append({page,
                                 QRectF(DeviceToPoints(area.left()), DeviceToPoints(area.top()),
                                        DeviceToPoints(area.width()), DeviceToPoints(area.height())),
                                 row});
    }
    return navigation;
}

void DrawPage(QPainter &painter, const QTextDocument &doc, int index, int pageCount)
{
    const QSizeF page = doc.pageSize();
    painter.save();
    painter.translate(0, -index * page.height());
    const QRectF view(0, index * page.height(), page.width(), page.height());
    painter.setClipRect(view);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = view;
    context.palette.setColor(QPalette::Text, Qt::black);
    doc.documentLayout()->draw(&painter, context);
    painter.restore();

    if (index == 0)
        return; // the cover carries neither head nor number
    const qreal left = MmToDevice(MarginSideMm);
    const qreal right = page.width() - MmToDevice(MarginSideMm);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSizeF(8);
    painter.save();
    painter.setFont(font);
    painter.setPen(QColor(0x55, 0x55, 0x55));
    const qreal headBase = MmToDevice(MarginTopMm - 10);
    painter.drawText(QPointF(left, headBase), QStringLiteral("Ombrivo - Guida all'utilizzo del software"));
    painter.setPen(QPen(QColor(0x84, 0xAD, 0xD0), MmToDevice(0.3)));
    painter.drawLine(QPointF(left, headBase + MmToDevice(2)), QPointF(right, headBase + MmToDevice(2)));
    painter.setPen(QColor(0x55, 0x55, 0x55));
    const QRectF foot(left, page.height() - MmToDevice(MarginBottomMm - 8), right - left, MmToDevice(6));
    painter.drawText(foot, Qt::AlignHCenter | Qt::AlignTop,
                     QStringLiteral("Pagina %1 di %2").arg(index + 1).arg(pageCount));
    painter.restore();
}

struct Figure
{
    QString name;
    QString caption;
    QSizeF size; // the screen's own size, in pixels
};

// Screens are shown at 70% of their size, within the text's width and no
// taller than 400 pixels (10.6 cm, two fifths of the text's height), so
// that a picture, its caption and the words about it share a page.
constexpr qreal FigureScale = 0.7;
constexpr qreal FigureMaxHeightPx = 400;
constexpr qreal FigureGapPx = 16;

QString FigureHtml(const QList<Figure> &figures)
{
    if (figures.isEmpty())
        return {};
    if (figures.size() == 1) {
        const Figure &f = figures.first();
        qreal width = qMin(ContentWidthPx, f.size.width() * FigureScale);
        qreal height = f.size.height() * width / f.size.width();
        if (height > FigureMaxHeightPx) {
            width *= FigureMaxHeightPx / height;
            height = FigureMaxHeightPx;
        }
        return QStringLiteral("<p class=\"figura\" align=\"center\"><img src=\"schermata:%1\" width=\"%2\" "
                              "height=\"%3\"></p><p class=\"didascalia\" align=\"center\">%4</p>")
            .arg(f.name)
            .arg(qRound(width))
            .arg(qRound(height))
            .arg(f.caption);
    }
    // Side by side: one height for all, as tall as the text's width and the
    // scale allow.
    qreal height = FigureMaxHeightPx;
    qreal widthAtUnitHeight = 0;
    for (const Figure &f : figures) {
        height = qMin(height, f.size.height() * FigureScale);
        widthAtUnitHeight += f.size.width() / f.size.height();
    }
    const qreal room = ContentWidthPx - FigureGapPx * figures.size();
    height = qMin(height, room / widthAtUnitHeight);
    QString html = QStringLiteral("<table class=\"figure\" width=\"100%\" cellspacing=\"0\" cellpadding=\"0\"><tr>");
    for (const Figure &f : figures) {
        const qreal width = f.size.width() * height / f.size.height();
        html += QStringLiteral("<td align=\"center\" valign=\"bottom\"><p class=\"figura\" align=\"center\">"
                               "<img src=\"schermata:%1\" width=\"%2\" height=\"%3\"></p>"
                               "<p class=\"didascalia\" align=\"center\">%4</p></td>")
                    .arg(f.name)
                    .arg(qRound(width))
                    .arg(qRound(height))
                    .arg(f.caption);
    }
    return html + QStringLiteral("</tr></table>");
}

} // namespace

Source expand(const QString &html, const Settings &settings, const QMap<QString, QImage> &screens)
{
    Source source{html, {}};
    QString &text = source.html;
    static const QRegularExpression comment(QStringLiteral("<!--.*?-->"),
                                            QRegularExpression::DotMatchesEverythingOption);
    text.remove(comment);
    text.replace(QStringLiteral("{{password}}"), Escaped(settings.initialPassword));
    text.replace(QStringLiteral("{{sito}}"), Escaped(settings.webSite));
    text.replace(QStringLiteral("{{posta}}"), Escaped(settings.supportMail));

    // Each figure becomes the screen's picture, scaled to the page, with its
    // caption; a figure of several screens shows them side by side, at one
    // height. A screen not drawn in this build leaves no empty frame behind.
    static const QRegularExpression figure(
        QStringLiteral(R"re(<p class="figura">((?:\s*<img src="schermata:[a-z0-9_]+" alt="[^"]*">)+)\s*</p>)re"));
    static const QRegularExpression picture(QStringLiteral(R"re(<img src="schermata:([a-z0-9_]+)" alt="([^"]*)">)re"));
    QString expanded;
    qsizetype done = 0;
    for (auto it = figure.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        expanded += QStringView(text).mid(done, m.capturedStart() - done);
        done = m.capturedEnd();
        QList<Figure> figures;
        for (auto p = picture.globalMatch(m.captured(1)); p.hasNext();) {
            const QRegularExpressionMatch one = p.next();
            const QString name = one.captured(1);
            const QImage image = screens.value(name);
            if (image.isNull())
                source.warnings << QStringLiteral("nessuna immagine della schermata \"%1\"").arg(name);
            else
                figures.append({name, one.captured(2), image.deviceIndependentSize()});
        }
        expanded += FigureHtml(figures);
    }
    expanded += QStringView(text).mid(done);
    text = expanded;

    if (text.contains(ScreenScheme + u':')) {
        static const QRegularExpression stray(QStringLiteral("<img[^>]*schermata:[^>]*>"));
        for (auto it = stray.globalMatch(text); it.hasNext();) {
            const QString tag = it.next().captured();
            if (!tag.contains(QStringLiteral("width=")))
                source.warnings << QStringLiteral("figura scritta in una forma non riconosciuta: %1").arg(tag);
        }
    }

    // Icons the program no longer has are dropped rather than drawn broken.
    static const QRegularExpression icon(QStringLiteral(R"re(<img src="immagine:([a-z0-9_]+)"[^>]*>)re"));
    QString withIcons;
    done = 0;
    for (auto it = icon.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        withIcons += QStringView(text).mid(done, m.capturedStart() - done);
        done = m.capturedEnd();
        if (QFile::exists(GuideText::IconPath(m.captured(1))))
            withIcons += m.captured();
        else
            source.warnings << QStringLiteral("nessuna icona \"%1\"").arg(m.captured(1));
    }
    withIcons += QStringView(text).mid(done);
    text = withIcons;
    return source;
}

int writePdf(const Source &source, const QMap<QString, QImage> &screens, QIODevice *device,
             GuideNavigation::Navigation *navigation)
{
    QPdfWriter writer(device);
    writer.setTitle(QStringLiteral("Ombrivo - Guida all'utilizzo del software"));
    writer.setCreator(QStringLiteral("Ombrivo"));
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(Dpi);

    GuideText doc(screens);
    doc.setDefaultStyleSheet(StyleSheet);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSizeF(10.5);
    doc.setDefaultFont(font);

    // The contents list the page of each heading; filling in the numbers can
    // move headings only if the list itself changes length, so a few rounds
    // settle it.
    const QString marker = QStringLiteral("{{indice}}");
    QList<Heading> headings;
    QString html = QString(source.html).replace(marker, QString());
    Load(doc, html, writer);
    headings = Headings(doc);
    for (int round = 0; round < 4; ++round) {
        Load(doc, QString(source.html).replace(marker, Contents(headings)), writer);
        const QList<Heading> placed = Headings(doc);
        const bool settled = std::equal(placed.cbegin(), placed.cend(), headings.cbegin(), headings.cend(),
                                        [](const Heading &a, const Heading &b) { return a.page == b.page; });
        headings = placed;
        if (settled)
            break;
    }

    *navigation = Navigation(doc, headings);

    const int pageCount = doc.pageCount();
    QPainter painter;
    if (!painter.begin(&writer))
        return 0;
    painter.setRenderHint(QPainter::LosslessImageRendering);
    for (int index = 0; index < pageCount; ++index) {
        if (index > 0)
            writer.newPage();
        DrawPage(painter, doc, index, pageCount);
    }
    return painter.end() ? pageCount : 0;
}

} // namespace GuideDocument
