// The user guide that the build places beside the program: a readable PDF
// whose contents point at the right pages, with the pictures of the screens.

#include "BuildSettings.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QtMath>

#include <climits>

namespace {

const QString GuidePath = QStringLiteral(OMBRIVO_GUIDE_PDF);
const QString PicturesFolder = QStringLiteral(OMBRIVO_GUIDE_PICTURES);

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The text of the guide, or of one page of it, as a PDF reader extracts it.
QString PdfText(int page = 0)
{
    QStringList arguments{QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8")};
    if (page > 0)
        arguments << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    arguments << GuidePath << QStringLiteral("-");
    QProcess process;
    process.start(QStringLiteral("pdftotext"), arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

bool HavePdfToText()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

bool HaveQpdf()
{
    return !QStandardPaths::findExecutable(QStringLiteral("qpdf")).isEmpty();
}

// The text within an area of a page, given in points from its top left.
QString PdfTextIn(int page, const QRectF &area)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page),
                   QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-x"), QString::number(qFloor(area.x())),
                   QStringLiteral("-y"), QString::number(qFloor(area.y())), QStringLiteral("-W"),
                   QString::number(qCeil(area.width())), QStringLiteral("-H"), QString::number(qCeil(area.height())),
                   QStringLiteral("-enc"), QStringLiteral("UTF-8"), GuidePath, QStringLiteral("-")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput()).simplified();
}

// The guide's structure as qpdf reports it: its pages, its outline and its
// objects.
QJsonObject QpdfJson()
{
    QProcess process;
    process.start(QStringLiteral("qpdf"),
                  {QStringLiteral("--json=2"), QStringLiteral("--json-key=pages"),
                   QStringLiteral("--json-key=outlines"), QStringLiteral("--json-key=qpdf"), GuidePath});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
}

// One entry of the contents: its indent tells a chapter from a section.
struct ContentsEntry
{
    int indent;
    QString title;
    int page;
};

// The entries of the contents page, as a reader sees them.
QList<ContentsEntry> ContentsEntriesOn(int page)
{
    static const QRegularExpression entry(QStringLiteral("^([ \\t]*)(\\S.*?\\S)[ \\t]{2,}(\\d+)[ \\t]*$"),
                                          QRegularExpression::MultilineOption);
    QList<ContentsEntry> entries;
    for (auto it = entry.globalMatch(PdfText(page)); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (!m.captured(2).startsWith(QStringLiteral("Pagina "))) // not the page's own number at its foot
            entries.append({int(m.capturedLength(1)), m.captured(2), m.captured(3).toInt()});
    }
    return entries;
}

// The contents start on the second page and go on up to the page before the
// first chapter.
int LastContentsPage()
{
    const QList<ContentsEntry> first = ContentsEntriesOn(2);
    return first.isEmpty() ? 2 : std::max(2, first.first().page - 1);
}

// Each page's text is laid out from its own leftmost line: an entry's
// indent counts from the chapters of its page (every contents page holds
// some), so that 0 is a chapter on any page.
QList<ContentsEntry> ContentsEntries()
{
    QList<ContentsEntry> entries;
    for (int page = 2; page <= LastContentsPage(); ++page) {
        QList<ContentsEntry> onPage = ContentsEntriesOn(page);
        int chapterIndent = INT_MAX;
        for (const ContentsEntry &e : onPage)
            chapterIndent = qMin(chapterIndent, e.indent);
        for (ContentsEntry &e : onPage)
            e.indent -= chapterIndent;
        entries += onPage;
    }
    return entries;
}

} // namespace

class TestGuidePdf : public QObject
{
    Q_OBJECT

private slots:
    void isWholePdf();
    void textReadsBack();
    void contentsPointAtTheirPages();
    void passesQpdfCheck();
    void outlineHasTheSectionsInOrder();
    void contentsEntriesLinkToTheirPages();
    void statementsMatchTheProgram_data();
    void statementsMatchTheProgram();
    void screensDrawn_data();
    void screensDrawn();
    void screensDrawnInTwoStates();
};

void TestGuidePdf::isWholePdf()
{
    const QByteArray pdf = ReadAll(GuidePath);
    QVERIFY2(!pdf.isEmpty(), qPrintable(GuidePath));
    QVERIFY(pdf.startsWith("%PDF-1."));
    QVERIFY(pdf.trimmed().endsWith("%%EOF"));
    // A cover, the contents and a chapter for each group of screens.
    static const QRegularExpression pageObject(QStringLiteral("/Type\\s*/Page[^s]"));
    QVERIFY(QString::fromLatin1(pdf).count(pageObject) >= 12);
    // The screens are in as pictures.
    QVERIFY(pdf.count("/Subtype /Image") >= 16);
}

void TestGuidePdf::textReadsBack()
{
    if (!HavePdfToText())
        QSKIP("pdftotext (poppler-utils) is not installed");
    const QString text = PdfText();
    QVERIFY(!text.isEmpty());
    for (const char *words :
         {"Guida all'utilizzo del software", "Indice", "Uno sguardo a Ombrivo", "L'accesso al programma",
          "Cambiare la password", "La schermata principale", "Creare un nuovo diario", "Aprire o eliminare un diario",
          "Compilare le pagine del diario", "Trovare le pagine", "Le pagine da completare",
          "Anteprima e stampa di una pagina", "Stampare un riepilogo", "Esportare il diario in Microsoft Excel",
          "La guida in linea", "Informazioni e riconoscimenti"})
        QVERIFY2(text.contains(QString::fromUtf8(words)), words);
    // The build settings are filled in, and no marker of the source is left.
    QVERIFY(text.contains(QString::fromUtf8(BuildSettings::InitialPassword)));
    QVERIFY(text.contains(QString::fromUtf8(BuildSettings::SupportMail)));
    QVERIFY(text.contains(QString::fromUtf8(BuildSettings::WebSite)));
    QVERIFY(!text.contains(QStringLiteral("{{")));
    QVERIFY(!text.contains(QStringLiteral("<img")));
}

void TestGuidePdf::contentsPointAtTheirPages()
{
    if (!HavePdfToText())
        QSKIP("pdftotext (poppler-utils) is not installed");
    QVERIFY(PdfText(2).contains(QStringLiteral("Indice")));
    const QList<ContentsEntry> entries = ContentsEntries();
    for (const ContentsEntry &e : entries) {
        QVERIFY2(e.page > LastContentsPage(), qPrintable(e.title));
        const QString pageText = PdfText(e.page).simplified();
        QVERIFY2(pageText.contains(e.title), qPrintable(QStringLiteral("%1 non a pagina %2").arg(e.title).arg(e.page)));
    }
    QVERIFY(entries.size() >= 15);
}

// qpdf reads the whole file, the outline and the links added after Qt wrote
// it included, and finds nothing wrong.
void TestGuidePdf::passesQpdfCheck()
{
    if (!HaveQpdf())
        QSKIP("qpdf is not installed");
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), GuidePath});
    QVERIFY(process.waitForFinished(60000));
    const QString report = QString::fromUtf8(process.readAll());
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0, qPrintable(report));
    QVERIFY2(report.contains(QStringLiteral("No syntax or stream encoding errors found")), qPrintable(report));
}

// A bookmark for every contents entry, in the same order and leading to the
// same page; the chapters at the top, each holding its sections.
void TestGuidePdf::outlineHasTheSectionsInOrder()
{
    if (!HaveQpdf() || !HavePdfToText())
        QSKIP("qpdf or pdftotext (poppler-utils) is not installed");
    const QList<ContentsEntry> entries = ContentsEntries();
    QVERIFY(entries.size() >= 15);

    const QJsonArray outline = QpdfJson().value(QStringLiteral("outlines")).toArray();
    QVERIFY(!outline.isEmpty());
    struct Bookmark
    {
        int level;
        QString title;
        int page;
    };
    QList<Bookmark> bookmarks;
    for (const QJsonValue &chapter : outline) {
        const QJsonObject c = chapter.toObject();
        bookmarks.append(
            {1, c.value(QStringLiteral("title")).toString(), c.value(QStringLiteral("destpageposfrom1")).toInt()});
        for (const QJsonValue &section : c.value(QStringLiteral("kids")).toArray()) {
            const QJsonObject s = section.toObject();
            QVERIFY2(s.value(QStringLiteral("kids")).toArray().isEmpty(),
                     qPrintable(s.value(QStringLiteral("title")).toString()));
            bookmarks.append(
                {2, s.value(QStringLiteral("title")).toString(), s.value(QStringLiteral("destpageposfrom1")).toInt()});
        }
    }
    QCOMPARE(bookmarks.size(), entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        QCOMPARE(bookmarks[i].title, entries[i].title);
        QCOMPARE(bookmarks[i].page, entries[i].page);
        QCOMPARE(bookmarks[i].level, entries[i].indent == 0 ? 1 : 2);
    }
}

// Each entry of the contents is a link over its title and page number,
// leading to that page.
void TestGuidePdf::contentsEntriesLinkToTheirPages()
{
    if (!HaveQpdf() || !HavePdfToText())
        QSKIP("qpdf or pdftotext (poppler-utils) is not installed");
    const QJsonObject json = QpdfJson();
    // Page numbers by page object.
    QHash<QString, int> pageNumbers;
    const QJsonArray pages = json.value(QStringLiteral("pages")).toArray();
    for (const QJsonValue &page : pages)
        pageNumbers.insert(page[QStringLiteral("object")].toString(), page[QStringLiteral("pageposfrom1")].toInt());
    QVERIFY(pages.size() >= 12);
    const QJsonObject objects = json.value(QStringLiteral("qpdf")).toArray().at(1).toObject();
    // An object by its reference; a value that is a reference, followed.
    auto value = [&](const QString &reference) {
        return objects.value(QStringLiteral("obj:") + reference).toObject().value(QStringLiteral("value"));
    };
    auto direct = [&](const QJsonValue &v) {
        static const QRegularExpression reference(QStringLiteral("^\\d+ \\d+ R$"));
        return v.isString() && reference.match(v.toString()).hasMatch() ? value(v.toString()) : v;
    };

    QList<ContentsEntry> linked;
    for (int number = 2; number <= LastContentsPage(); ++number) {
        const QJsonObject contentsPage = value(pages.at(number - 1)[QStringLiteral("object")].toString()).toObject();
        const QJsonArray box = direct(contentsPage.value(QStringLiteral("/MediaBox"))).toArray();
        QCOMPARE(box.size(), 4);
        const qreal pageHeight = box.at(3).toDouble() - box.at(1).toDouble();
        for (const QJsonValue &annotation : direct(contentsPage.value(QStringLiteral("/Annots"))).toArray()) {
            const QJsonObject link = direct(annotation).toObject();
            QCOMPARE(link.value(QStringLiteral("/Subtype")).toString(), QStringLiteral("/Link"));
            const QJsonArray destination = direct(link.value(QStringLiteral("/Dest"))).toArray();
            QVERIFY(!destination.isEmpty());
            const int target = pageNumbers.value(destination.at(0).toString());
            const QJsonArray rect = direct(link.value(QStringLiteral("/Rect"))).toArray();
            QCOMPARE(rect.size(), 4);
            const QRectF area(QPointF(rect.at(0).toDouble(), pageHeight - rect.at(3).toDouble()),
                              QPointF(rect.at(2).toDouble(), pageHeight - rect.at(1).toDouble()));
            // The text under the link ends with the number of the page it leads to.
            const QString text = PdfTextIn(number, area);
            QVERIFY2(text.endsWith(u' ' + QString::number(target)), qPrintable(text));
            linked.append({0, text.chopped(QString::number(target).size() + 1), target});
        }
    }
    const QList<ContentsEntry> entries = ContentsEntries();
    QCOMPARE(linked.size(), entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        QCOMPARE(linked[i].title, entries[i].title);
        QCOMPARE(linked[i].page, entries[i].page);
    }
}

// Sentences that describe the program as it is, and ones that described it
// wrongly.
void TestGuidePdf::statementsMatchTheProgram_data()
{
    QTest::addColumn<QString>("words");
    QTest::addColumn<bool>("present");
    const QString password = QString::fromUtf8(BuildSettings::InitialPassword);
    QTest::newRow("five screens have help")
        << QStringLiteral("Cinque schermate hanno l'icona del punto interrogativo") << true;
    QTest::newRow("not every screen") << QStringLiteral("In ogni schermata l'icona") << false;
    QTest::newRow("windows without help")
        << QStringLiteral("Le finestre di accesso e di cambio della password, la ricerca, le pagine da completare, "
                          "l'anteprima, la stampa, le informazioni e i riconoscimenti non hanno l'icona della guida.")
        << true;
    QTest::newRow("login is a small window") << QStringLiteral("una piccola finestra") << true;
    QTest::newRow("not all full-window") << QStringLiteral("una schermata alla volta, a tutta finestra") << false;
    QTest::newRow("blanks keep OK off") << QStringLiteral("almeno un carattere diverso dallo spazio") << true;
    QTest::newRow("not merely something") << QStringLiteral("contiene qualcosa") << false;
    QTest::newRow("password in quotes") << u'"' + password + QStringLiteral("\", da digitare senza le virgolette")
                                        << true;
    QTest::newRow("device names") << QStringLiteral("CON, PRN, AUX, NUL, da COM1 a COM9 e da LPT1 a LPT9") << true;
    QTest::newRow("control characters") << QStringLiteral("un carattere di controllo") << true;
    QTest::newRow("licence") << QStringLiteral("GNU General Public License, versione 3 o (a scelta) successiva")
                             << true;
}

void TestGuidePdf::statementsMatchTheProgram()
{
    if (!HavePdfToText())
        QSKIP("pdftotext (poppler-utils) is not installed");
    QFETCH(QString, words);
    QFETCH(bool, present);
    static const QString text = PdfText().simplified();
    QVERIFY(!text.isEmpty());
    QVERIFY2(text.contains(words) == present, qPrintable(words));
}

void TestGuidePdf::screensDrawn_data()
{
    // Each screen at its design size, drawn at twice it.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::newRow("login") << QStringLiteral("accesso") << QSize(388, 405);
    QTest::newRow("hub") << QStringLiteral("avvio") << QSize(1016, 713);
    QTest::newRow("change of password") << QStringLiteral("cambia_password") << QSize(411, 418);
    QTest::newRow("create diary") << QStringLiteral("crea_diario") << QSize(1016, 713);
    QTest::newRow("open diary") << QStringLiteral("apri_diario") << QSize(1016, 713);
    QTest::newRow("editor") << QStringLiteral("diario") << QSize(1016, 713);
    QTest::newRow("editor, reserved text shown") << QStringLiteral("diario_testo") << QSize(1016, 713);
    QTest::newRow("search, filters") << QStringLiteral("trova_filtri") << QSize(862, 560);
    QTest::newRow("search, results") << QStringLiteral("trova_risultati") << QSize(862, 560);
    QTest::newRow("pages to complete") << QStringLiteral("segnalati") << QSize(862, 560);
    QTest::newRow("export") << QStringLiteral("esporta") << QSize(862, 560);
    QTest::newRow("page preview") << QStringLiteral("anteprima") << QSize(362, 287);
    QTest::newRow("page print") << QStringLiteral("stampa") << QSize(362, 287);
    QTest::newRow("help") << QStringLiteral("guida") << QSize(670, 572);
    QTest::newRow("information") << QStringLiteral("info") << QSize(473, 579);
    QTest::newRow("credits") << QStringLiteral("crediti") << QSize(661, 467);
}

void TestGuidePdf::screensDrawn()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    const QImage picture(PicturesFolder + u'/' + name + QStringLiteral(".png"));
    QVERIFY2(!picture.isNull(), qPrintable(name));
    QCOMPARE(picture.size(), size * 2);
    // Not a blank: the controls are drawn over the background.
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height(); y += 7)
        for (int x = 0; x < picture.width(); x += 7)
            colours.insert(picture.pixel(x, y));
    QVERIFY(colours.size() > 50);
}

// Screens drawn in two states show two different pictures.
void TestGuidePdf::screensDrawnInTwoStates()
{
    for (const auto &[first, second] : {std::pair{"diario", "diario_testo"}, {"trova_filtri", "trova_risultati"}}) {
        const QImage one(PicturesFolder + u'/' + QLatin1String(first) + QStringLiteral(".png"));
        const QImage other(PicturesFolder + u'/' + QLatin1String(second) + QStringLiteral(".png"));
        QVERIFY(!one.isNull() && !other.isNull());
        QVERIFY2(one != other, first);
    }
}

QTEST_GUILESS_MAIN(TestGuidePdf)
#include "tst_guidepdf.moc"
