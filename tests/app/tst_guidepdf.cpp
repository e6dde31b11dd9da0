// The user guide that the build places beside the program: a readable PDF
// whose contents point at the right pages, with the pictures of the screens.

#include "BuildSettings.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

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

} // namespace

class TestGuidePdf : public QObject
{
    Q_OBJECT

private slots:
    void isWholePdf();
    void textReadsBack();
    void contentsPointAtTheirPages();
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
    const QString contents = PdfText(2);
    QVERIFY(contents.contains(QStringLiteral("Indice")));
    static const QRegularExpression entry(QStringLiteral("^\\s*(\\S.*?\\S)\\s{2,}(\\d+)\\s*$"),
                                          QRegularExpression::MultilineOption);
    int entries = 0;
    for (auto it = entry.globalMatch(contents); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString title = m.captured(1);
        const int page = m.captured(2).toInt();
        if (title.startsWith(QStringLiteral("Pagina ")))
            continue; // the page's own number at its foot
        ++entries;
        QVERIFY2(page > 2, qPrintable(title));
        const QString pageText = PdfText(page).simplified();
        QVERIFY2(pageText.contains(title), qPrintable(QStringLiteral("%1 non a pagina %2").arg(title).arg(page)));
    }
    QVERIFY(entries >= 15);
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
