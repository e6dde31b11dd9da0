// The page preview and print dialogs, the summary print and the printing
// seam under them: the print dialog is stood in for (the printer it hands
// back writes a PDF) and the preview window arrives live through the modal
// dialog hook.

#include "output/PdfText.h"
#include "support/FileSizeLimit.h"
#include "support/GuiTest.h"
#include "support/LockedFolder.h"

#include "output/AnteprimaPagina.h"
#include "output/ReportRiepilogo.h"
#include "output/StampaPagina.h"
#include "output/StampaRiepilogo.h"
#include "platform/Printing.h"
#include "widgets/Picture.h"
#include "widgets/Shape.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>

using namespace fixtures;
using namespace Qt::StringLiterals;

namespace {

// The titles the two lists give their summaries.
const QString SearchTitle = QStringLiteral("Riepilogo pagine diario");
const QString ToCompleteTitle = QStringLiteral("Elenco pagine da completare");

// The values are untidy on purpose: the author ends in a blank, the text begins and ends with line
// breaks, and the title has square brackets. The preview test looks for the title exactly as
// written here, so a report that took the brackets for an expression would not pass.
Page editedPage()
{
    Page page;
    page.Autore = u"Mario Rossi "_s;
    page.Titolo = u"Gita al lago [prima parte]"_s;
    page.Data = u"5/3/2021"_s;
    page.Luogo = u"Como"_s;
    page.Testo = u"\r\nCaro diario,\r\n\r\noggi pioggia sul lago.\r\n"_s;
    page.Destinatario = u"Anna"_s;
    page.Note = u"ombrello"_s;
    page.Completato = u"No"_s;
    return page;
}

// Lines are numbered from 1, and %1 stands twice, so one arg() call writes the number into both
// title and note: the third line has "[pagina 3]" and "n3". A count of 150 spreads over three
// landscape sheets, which several tests rely on; a count of 0 gives an empty list.
QStringList manyLines(int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << u"Data: 05/03/2024  Autore: Mario Rossi                     Titolo: [pagina %1]  Note: n%1"_s.arg(i);
    return lines;
}

// What a user picks in the print dialog: printing to a PDF file.
struct PrintToPdf
{
    // Read when the print is asked for, not when standIn() is called, since the returned function
    // reaches it through this object.
    QString file;
    // Runs after the PDF format and file name are set, so a test can add a page range, an order or
    // copies on top. The default does nothing but must be there: calling an empty std::function
    // throws.
    std::function<void(QPrinter &)> choose = [](QPrinter &) {};
    // Counts how often a printer was asked for; 0 shows that nothing got as far as printing.
    int asked = 0;

    Printing::PrintDialogStandIn standIn()
    {
        return [this](QPrinter &printer) {
            ++asked;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(file);
            choose(printer);
            // True is the answer of a user who accepts the dialog; the tests of a cancelled print
            // return false instead.
            return true;
        };
    }
};

// Compares whole words, so a title of several words has to be looked up by one of them. The result
// points into the list passed in: callers keep that list in a local variable and check for nullptr
// before they read the box.
const PdfWord *findWord(const QList<PdfWord> &words, const QString &text)
{
    for (const PdfWord &word : words) {
        if (word.text == text)
            return &word;
    }
    return nullptr;
}

// Template boxes are in 96ths of an inch and PDF boxes in points, 72 to the inch, so one unit is
// 0.75 points: 37.80 units, which is 10 mm, come to 28.35 points.
constexpr double PointsPerUnit = 72.0 / 96.0;

} // namespace

// QtTest calls init() before and cleanup() after every test and every data row, so the print
// count, the chosen file and the temporary folder start afresh and no test depends on the order of
// the others.
class TestPrintDialogs : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void look_data();
    void look();
    void annullaDoesNothing_data();
    void annullaDoesNothing();
    void previewShowsThePage();
    void printPutsOutThePage();
    void cancelledPrintPrintsNothingAndCloses();
    void printDialogComesFirst();
    void printFailureIsReported();
    void fullDiskKeepsEarlierPdf();
    void pdfInLockedFolderIsPrintedOver();
    void summaryPrint();
    void summarySheetsAsChosen_data();
    void summarySheetsAsChosen();
    void summaryCancelled();
    void longSummaryKeepsWindowsPainted();

private:
    std::unique_ptr<GuiSeams> m_seams;
    std::unique_ptr<QTemporaryDir> m_dir;
    PrintToPdf m_pdf;
    // Declared after m_pdf, whose address its function holds, so that it is also destroyed before
    // it.
    std::unique_ptr<standins::PrintingStandIn> m_printDialog;
};

void TestPrintDialogs::init()
{
    m_seams = std::make_unique<GuiSeams>();
    m_dir = std::make_unique<QTemporaryDir>();
    // Only the file is given, so the other two members fall back to their defaults: the count to 0
    // and choose to the empty action. That also drops a choose function of the test before, which
    // may refer to local variables that are gone.
    m_pdf = PrintToPdf{m_dir->filePath(u"stampa.pdf"_s)};
    m_printDialog = std::make_unique<standins::PrintingStandIn>(m_pdf.standIn());
}

void TestPrintDialogs::cleanup()
{
    m_printDialog.reset();
    m_dir.reset();
    m_seams.reset();
}

void TestPrintDialogs::look_data()
{
    QTest::addColumn<bool>("preview");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QRect>("pictureBox");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("upper");
    QTest::addColumn<QString>("lower");
    QTest::addColumn<QString>("action");
    // The blank at the start of the caption belongs to the expected window title; the title
    // column, which is matched against the picture's accessible name, has none.
    QTest::newRow("preview") << true << u" Anteprima di stampa"_s << u"icoInf01"_s << QRect(24, 32, 315, 182)
                             << u"Anteprima di stampa"_s
                             << u"Questa operazione consente di visualizzare in anteprima i dati che appariranno in "
                                u"stampa."_s
                             << u"Fare clic su Mostra anteprima per visualizzare il documento sullo schermo prima di "
                                u"eseguire la stampa su carta."_s
                             << u"Mostra anteprima"_s;
    QTest::newRow("print") << false << u" Stampa documento"_s << u"imgLogo01"_s << QRect(22, 26, 317, 198)
                           << u"Stampa documento"_s
                           << u"Questa operazione provvederà a stampare su carta il documento con i dati immessi nei "
                              u"campi di testo."_s
                           << u"Premere il pulsante Stampa per dare avvio alla stampa su carta oppure premere Annulla "
                              u"per annullare l'operazione."_s
                           << u"Stampa"_s;
}

void TestPrintDialogs::look()
{
    QFETCH(bool, preview);
    QFETCH(QString, caption);
    QFETCH(QString, picture);
    QFETCH(QRect, pictureBox);
    QFETCH(QString, title);
    QFETCH(QString, upper);
    QFETCH(QString, lower);
    QFETCH(QString, action);

    QWidget editor;
    editor.setGeometry(100, 100, 1016, 713);
    editor.show();
    // The dialog's place is compared with the editor's below, so the editor must be on screen with
    // its final geometry before the dialog opens.
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    std::unique_ptr<QDialog> dialog;
    if (preview)
        dialog = std::make_unique<TfrmAnteprimaPagina>(u"Viaggi"_s, u"3"_s, editedPage(), &editor);
    else
        dialog = std::make_unique<TfrmStampaPagina>(u"Viaggi"_s, u"3"_s, editedPage(), &editor);
    // The checks run in the hook because the dialog is shown at that point. A failed check returns
    // from this function only, not from the test, but QtTest records the failure all the same.
    ModalDialog::setStandIn([&](QDialog &shown) {
        QCOMPARE(shown.windowTitle(), caption);
        QCOMPARE(shown.size(), QSize(362, 287));
        // With equal minimum and maximum sizes the user cannot resize the window.
        QCOMPARE(shown.minimumSize(), shown.maximumSize());
        QVERIFY(!(shown.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QVERIFY(shown.isModal());
        // Centred over the editor.
        QVERIFY((shown.geometry().center() - editor.geometry().center()).manhattanLength() <= 8);

        QCOMPARE(find<Shape>(&shown, "shpSfondo")->geometry(), QRect(18, 18, 327, 215));
        QCOMPARE(find<Shape>(&shown, "shpSfondo")->fill(), QColor(Qt::white));
        auto *image = find<Picture>(&shown, qPrintable(picture));
        QCOMPARE(image->geometry(), pictureBox);
        QVERIFY(image->isVisible());
        // The expected title and upper text, joined by ". ", form the picture's accessible name,
        // and the lower text its description, so a screen reader can tell what the picture shows.
        QCOMPARE(image->accessibleName(), title + u". "_s + upper);
        QCOMPARE(image->accessibleDescription(), lower);

        auto *annulla = find<QPushButton>(&shown, "btnAnnulla");
        auto *stampa = find<QPushButton>(&shown, "btnStampa");
        // The buttons line up with the white shape above them: both start at 18, and the
        // right-hand button ends at 208 + 137 = 345, where the shape ends too (18 + 327).
        QCOMPARE(annulla->geometry(), QRect(18, 243, 137, 28));
        QCOMPARE(stampa->geometry(), QRect(208, 243, 137, 28));
        QCOMPARE(annulla->text(), u"Annulla"_s);
        // The button has the same object name in both dialogs, but its label depends on the row:
        // "Mostra anteprima" or "Stampa".
        QCOMPARE(stampa->text(), action);
        for (QPushButton *button : {annulla, stampa}) {
            QCOMPARE(button->font().family(), u"Verdana"_s);
            QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
        }
    });
    ModalDialog::open(*dialog);
}

void TestPrintDialogs::annullaDoesNothing_data()
{
    QTest::addColumn<bool>("preview");
    QTest::addColumn<bool>("escape");
    QTest::newRow("preview") << true << false;
    QTest::newRow("print") << false << false;
    QTest::newRow("preview, Escape") << true << true;
    QTest::newRow("print, Escape") << false << true;
}

// Annulla, or Escape which is Annulla, neither previews nor prints.
void TestPrintDialogs::annullaDoesNothing()
{
    QFETCH(bool, preview);
    QFETCH(bool, escape);
    std::unique_ptr<QDialog> dialog;
    if (preview)
        dialog = std::make_unique<TfrmAnteprimaPagina>(u"Viaggi"_s, u"3"_s, editedPage());
    else
        dialog = std::make_unique<TfrmStampaPagina>(u"Viaggi"_s, u"3"_s, editedPage());
    // Collects the class names of windows other than the dialog under test. It must stay empty: an
    // entry would be a preview or a print dialog that opened although the user backed out.
    QStringList opened;
    ModalDialog::setStandIn([&](QDialog &shown) {
        if (&shown != dialog.get()) {
            opened << QString::fromLatin1(shown.metaObject()->className());
            return;
        }
        if (escape) {
            QCOMPARE(tabCycle(find(&shown, "btnStampa")), (QStringList{u"btnStampa"_s, u"btnAnnulla"_s}));
            // The spy shows that Escape goes through the Annulla button. The dialog closing would
            // not prove it, since QDialog also rejects on Escape by itself.
            QSignalSpy annulla(find<QAbstractButton>(&shown, "btnAnnulla"), &QAbstractButton::clicked);
            activate(&shown);
            // The key is sent as a shortcut, which Qt delivers to the active window, so the test
            // waits until the dialog is that window.
            QVERIFY(QTest::qWaitForWindowActive(&shown));
            shortcut(&shown, Qt::Key_Escape);
            QCOMPARE(annulla.count(), 1);
        } else {
            click(&shown, "btnAnnulla");
        }
        QVERIFY(!shown.isVisible());
    });
    // The result is Rejected by either way out, and the checks below show that no printer was
    // asked for, no file written and no message shown.
    QCOMPARE(ModalDialog::open(*dialog), int(QDialog::Rejected));
    QCOMPARE(opened, QStringList());
    QCOMPARE(m_pdf.asked, 0);
    QVERIFY(!QFile::exists(m_pdf.file));
    QCOMPARE(messages(), QList<Message>());
}

void TestPrintDialogs::previewShowsThePage()
{
    TfrmAnteprimaPagina dialog(u"Viaggi"_s, u"12"_s, editedPage());
    // Set inside the hook. Without it the test would pass unnoticed if the preview never opened,
    // because its checks would not run at all.
    bool previewed = false;
    const QString previewPdf = m_dir->filePath(u"anteprima.pdf"_s);
    // The hook runs twice, one call inside the other: first for the dialog, where the click opens
    // the preview, then for the preview while that click is still under way. The line after the
    // click is reached once the inner call is over.
    ModalDialog::setStandIn([&](QDialog &shown) {
        if (&shown == &dialog) {
            click(&shown, "btnStampa");
            QVERIFY(!shown.isVisible()); // closed once the preview is closed
            return;
        }
        auto *preview = qobject_cast<QPrintPreviewDialog *>(&shown);
        QVERIFY(preview);
        QVERIFY(preview->isVisible() && preview->isModal());
        previewed = true;

        // One A4 sheet in portrait, at 100 %.
        auto *view = preview->findChild<QPrintPreviewWidget *>();
        QVERIFY(view);
        QCOMPARE(view->pageCount(), 1);
        // CustomZoom means that neither fit to width nor fit to page is in force, so the factor of
        // 1.0 holds whatever the window's size.
        QCOMPARE(view->zoomMode(), QPrintPreviewWidget::CustomZoom);
        QCOMPARE(view->zoomFactor(), 1.0);
        QCOMPARE(preview->printer()->pageLayout().fullRect(QPageLayout::Millimeter).size(), QSizeF(210, 297));
        bool zoomShown = false;
        for (QComboBox *zoom : preview->findChildren<QComboBox *>())
            zoomShown = zoomShown || zoom->currentText().remove(QRegularExpression(u"[.,]0"_s)) == u"100%"_s;
        QVERIFY(zoomShown);
        for (const char *fit : {"fitWidthAction", "fitPageAction"})
            QVERIFY2(!find<QAction>(preview, fit)->isChecked(), fit);

        // Qt's own texts speak Italian; the commands that would change the
        // sheet are gone, printing stays.
        QCOMPARE(preview->windowTitle(), u"Anteprima di stampa: Pagina Diario"_s);
        QStringList visible, hidden;
        for (QToolBar *toolBar : preview->findChildren<QToolBar *>()) {
            for (QAction *action : toolBar->actions()) {
                // Separators have no text and are left out. The visible commands are only searched
                // for four names, while the hidden ones must match the list below exactly, order
                // included.
                if (!action->text().isEmpty())
                    (action->isVisible() ? visible : hidden) << action->text();
            }
        }
        for (const QString &text : {u"Stampa"_s, u"Ingrandisci"_s, u"Rimpicciolisci"_s, u"Prima pagina"_s})
            QVERIFY2(visible.contains(text), qPrintable(visible.join(u", "_s)));
        QCOMPARE(hidden, QStringList({u"Verticale"_s, u"Orizzontale"_s, u"Impostazione pagina"_s}));

        // What the preview paints is the page as edited.
        QPrinter printer(QPrinter::HighResolution);
        // A second printer, handed to the preview's own paint signal, puts on file what the
        // preview paints on screen. It does not pass through the print dialog, so the count of
        // prints stays 0.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(previewPdf);
        emit preview->paintRequested(&printer);
    });
    ModalDialog::open(dialog);
    QVERIFY(previewed);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(m_pdf.asked, 0); // a preview prints nothing by itself

    // The PDF is read here, after the hook has returned, because the printer that wrote it went
    // out of scope there.
    const QStringList sheets = pdfSheets(previewPdf);
    QCOMPARE(sheets.size(), 1);
    for (const QString &text :
         {u"Viaggi"_s, u"p. 12"_s, u"Gita al lago [prima parte]"_s, u"5/3/2021"_s, u"Mario Rossi"_s, u"Como"_s,
          u"Caro diario,"_s, u"oggi pioggia sul lago."_s, u"Anna"_s, u"ombrello"_s})
        QVERIFY2(sheets.at(0).contains(text), qPrintable(text));
}

void TestPrintDialogs::printPutsOutThePage()
{
    // An empty page number is that of a new page, whose label is "p. " with nothing after it.
    TfrmStampaPagina dialog(u"Viaggi"_s, u""_s, editedPage());
    ModalDialog::setStandIn([&](QDialog &shown) {
        QCOMPARE(&shown, &dialog); // no other window opens
        click(&shown, "btnStampa");
        QVERIFY(!shown.isVisible());
    });
    ModalDialog::open(dialog);
    QCOMPARE(m_pdf.asked, 1);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));

    const QList<QList<PdfWord>> sheets = pdfWords(m_pdf.file);
    QCOMPARE(sheets.size(), 1);
    // The sheet's corner is the template's origin, whatever the printer.
    const PdfWord *nome = findWord(sheets.at(0), u"Viaggi"_s);
    const PdfWord *note = findWord(sheets.at(0), u"NOTE:"_s);
    // The word is "p." without the blank that follows it in the label. The printed label ends with
    // that blank at the right edge of its box, so the word stops a little short of it, hence the 3
    // points allowed below instead of 0.5.
    const PdfWord *pagina = findWord(sheets.at(0), u"p."_s);
    QVERIFY(nome && note && pagina);
    // The name starts 2 units inside its box: (37.80 + 2) * 0.75 = 29.85 points from the sheet's
    // left edge. A printer margin added to the template's coordinates would move it by more than
    // the half point allowed.
    QVERIFY(qAbs(nome->box.left() - (37.80 + 2) * PointsPerUnit) < 0.5);
    QVERIFY(qAbs(note->box.left() - (45.35 + 2) * PointsPerUnit) < 0.5);
    QVERIFY(note->box.top() > 1043.15 * PointsPerUnit && note->box.bottom() < (1043.15 + 15.12) * PointsPerUnit);
    // A new page prints "p. " alone at the right end of its box.
    QVERIFY(qAbs(pagina->box.right() - (680.32 + 75.59 - 2) * PointsPerUnit) < 3);
    QCOMPARE(pdfSheets(m_pdf.file).at(0).count(u"p."_s), 1);
}

void TestPrintDialogs::cancelledPrintPrintsNothingAndCloses()
{
    // Sets up the PDF file before it refuses, so that a print going on in spite of the refusal
    // would leave a file behind and be noticed.
    Printing::setStandIn([this](QPrinter &printer) {
        ++m_pdf.asked;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(m_pdf.file);
        return false;
    });
    TfrmStampaPagina dialog(u"Viaggi"_s, u"3"_s, editedPage());
    ModalDialog::setStandIn([&](QDialog &shown) { click(&shown, "btnStampa"); });
    ModalDialog::open(dialog);
    QCOMPARE(m_pdf.asked, 1);
    QVERIFY(!dialog.isVisible());
    QVERIFY(!QFile::exists(m_pdf.file));
    QCOMPARE(messages(), QList<Message>());
}

// Without a stand-in the print dialog itself comes, in Italian, for the
// sheets of the report; closing it prints nothing.
void TestPrintDialogs::printDialogComesFirst()
{
    Printing::setStandIn({});
    QStringList shown;
    ModalDialog::setStandIn([&](QDialog &dialog) {
        shown << QString::fromLatin1(dialog.metaObject()->className());
        auto *print = qobject_cast<QPrintDialog *>(&dialog);
        QVERIFY(print);
        QCOMPARE(print->windowTitle(), u"Stampa"_s);
        QVERIFY(print->testOption(QAbstractPrintDialog::PrintPageRange));
        QVERIFY(print->testOption(QAbstractPrintDialog::PrintToFile));
        QCOMPARE(print->minPage(), 1);
        // The number of sheets is known by the time the dialog comes, so the 150 lines must
        // already have been laid out as three sheets.
        QCOMPARE(print->maxPage(), 3);
        QCOMPARE(print->printer()->pageLayout().orientation(), QPageLayout::Landscape);
        QStringList buttons;
        for (QAbstractButton *button : print->findChildren<QAbstractButton *>())
            buttons << button->text();
        QVERIFY2(buttons.contains(u"Annulla"_s), qPrintable(buttons.join(u", "_s)));
    });
    PrintSummary(nullptr, SearchTitle, manyLines(150));
    QCOMPARE(shown, QStringList({u"QPrintDialog"_s}));
    QCOMPARE(messages(), QList<Message>());
}

void TestPrintDialogs::printFailureIsReported()
{
    m_pdf.file = m_dir->filePath(u"manca/stampa.pdf"_s); // a folder that is not there
    Printing::setStandIn(m_pdf.standIn());
    TfrmStampaPagina dialog(u"Viaggi"_s, u"3"_s, editedPage());
    ModalDialog::setStandIn([&](QDialog &shown) { click(&shown, "btnStampa"); });
    ModalDialog::open(dialog);
    // Exactly one message is expected, and the dialog closes after it just as after a print that
    // worked.
    QCOMPARE(messages(), QList<Message>({{MessageDlg::Kind::Error, u"Impossibile stampare: la stampante o il file "
                                                                   u"scelto non è disponibile."_s}}));
    QVERIFY(!dialog.isVisible());
}

// A PDF that cannot be written whole (a file size limit stands in for a
// full disk) is a print that failed, and the earlier file of that name
// stays as it was.
void TestPrintDialogs::fullDiskKeepsEarlierPdf()
{
    const QByteArray earlier = "%PDF-1.4 una stampa precedente";
    writeFile(m_pdf.file, earlier);
    {
        // The limit covers the print alone and ends with this block. The 150 lines must make a PDF
        // of more than 4096 bytes, or nothing would fail.
        const FileSizeLimit limit(4096);
        QVERIFY(limit.set());
        PrintSummary(nullptr, ToCompleteTitle, manyLines(150));
    }
    QCOMPARE(m_pdf.asked, 1);
    QCOMPARE(messages(), QList<Message>({{MessageDlg::Kind::Error, u"Impossibile stampare: la stampante o il file "
                                                                   u"scelto non è disponibile."_s}}));
    QCOMPARE(readFile(m_pdf.file), earlier);
    // The earlier PDF is the only file left, so the failed print leaves no partial file beside it.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{u"stampa.pdf"_s});
}

// A folder the user cannot write takes no new file beside the PDF: a PDF
// there that the user can write is printed over where it lies, as the
// copy of pages kept in the diary that it is.
void TestPrintDialogs::pdfInLockedFolderIsPrintedOver()
{
    writeFile(m_pdf.file, "%PDF-1.4 una stampa precedente");
    {
        // The lock ends with this block, before the PDF is read and before cleanup() removes the
        // folder.
        const LockedFolder lock(m_dir->path());
        if (!lock.available())
            QSKIP("This file system cannot lock a folder.");
        PrintSummary(nullptr, ToCompleteTitle, manyLines(150));
    }
    QCOMPARE(m_pdf.asked, 1);
    QCOMPARE(messages(), QList<Message>());
    // The earlier content was one line of text, so three sheets can only come from the new print.
    QCOMPARE(pdfSheets(m_pdf.file).size(), 3);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{u"stampa.pdf"_s});
}

void TestPrintDialogs::summaryPrint()
{
    const QStringList lines = manyLines(150);
    PrintSummary(nullptr, ToCompleteTitle, lines);
    QCOMPARE(m_pdf.asked, 1);

    const QStringList sheets = pdfSheets(m_pdf.file);
    QCOMPARE(sheets.size(), 3);
    QVERIFY(sheets.at(0).contains(ToCompleteTitle));
    QVERIFY(!sheets.at(1).contains(ToCompleteTitle) && !sheets.at(2).contains(ToCompleteTitle));
    QVERIFY(sheets.at(2).contains(u"Stampa eseguita in data 05/03/2024"_s));
    QVERIFY(!sheets.at(0).contains(u"Stampa eseguita"_s) && !sheets.at(1).contains(u"Stampa eseguita"_s));
    // Every line once, in order, over the sheets.
    const QString all = sheets.join(QString()).simplified();
    qsizetype at = 0;
    for (const QString &line : lines) {
        const qsizetype found = all.indexOf(line.simplified() + u' ', at);
        QVERIFY2(found >= 0, qPrintable(line));
        // The next search starts behind this line's beginning, so a line printed out of order is
        // not found.
        at = found + 1;
    }
    const QList<QList<PdfWord>> words = pdfWords(m_pdf.file);
    QVERIFY(!words.isEmpty());
    // The first word of the title stands for the whole. The 10 mm margin is 28.35 points and the
    // band 22.68 points high, so the word has to lie between 28.35 and 51.03 points from the top.
    const PdfWord *title = findWord(words.at(0), u"Elenco"_s);
    QVERIFY(title);
    // Landscape, with the title band inside the 10 mm margin.
    QVERIFY(title->box.top() > 10 / 25.4 * 72 && title->box.bottom() < (10 / 25.4 * 72) + 30.24 * PointsPerUnit);
}

void TestPrintDialogs::summarySheetsAsChosen_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("lastFirst");
    QTest::addColumn<int>("copies");
    QTest::addColumn<bool>("collate");
    QTest::addColumn<QList<int>>("sheets");
    // A "from" of 0 stands for no range: the test then leaves the printer's print range alone.
    QTest::newRow("sheets 2 to 3, last first") << 2 << 3 << true << 1 << true << QList<int>{3, 2};
    // A PDF file makes no copies by itself.
    QTest::newRow("two copies, collated") << 0 << 0 << false << 2 << true << QList<int>{1, 2, 3, 1, 2, 3};
    QTest::newRow("two copies of sheet 1") << 1 << 1 << false << 2 << false << QList<int>{1, 1};
}

void TestPrintDialogs::summarySheetsAsChosen()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, lastFirst);
    QFETCH(int, copies);
    QFETCH(bool, collate);
    QFETCH(QList<int>, sheets);
    // Captures the row's values by reference, which holds because the print runs and ends inside
    // this test function.
    m_pdf.choose = [&](QPrinter &printer) {
        if (from > 0) {
            printer.setPrintRange(QPrinter::PageRange);
            printer.setFromTo(from, to);
        }
        printer.setPageOrder(lastFirst ? QPrinter::LastPageFirst : QPrinter::FirstPageFirst);
        printer.setCopyCount(copies);
        printer.setCollateCopies(collate);
    };
    Printing::setStandIn(m_pdf.standIn());
    PrintSummary(nullptr, SearchTitle, manyLines(150));

    // The title tells the first sheet, the date the third.
    QList<int> printed;
    // A sheet with neither title nor date counts as the second, so sheets 2 to 3 with the last
    // first read 3, 2.
    for (const QString &sheet : pdfSheets(m_pdf.file))
        printed << (sheet.contains(SearchTitle) ? 1 : sheet.contains(u"Stampa eseguita"_s) ? 3 : 2);
    QCOMPARE(printed, sheets);
}

void TestPrintDialogs::summaryCancelled()
{
    // The refusal of the single page print again, but through PrintSummary() directly, with no
    // dialog of the program before it.
    Printing::setStandIn([this](QPrinter &printer) {
        ++m_pdf.asked;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(m_pdf.file);
        return false;
    });
    PrintSummary(nullptr, SearchTitle, manyLines(3));
    QCOMPARE(m_pdf.asked, 1);
    QVERIFY(!QFile::exists(m_pdf.file));
    QCOMPARE(messages(), QList<Message>());
}

// While a long summary is painted, events still come through: a timer set
// when the print starts fires before the print is over.
void TestPrintDialogs::longSummaryKeepsWindowsPainted()
{
    bool printing = false;
    bool firedWhilePrinting = false;
    m_pdf.choose = [&](QPrinter &) {
        printing = true;
        // A timer of 0 ms fires only when events are processed. If that happened after the print,
        // "printing" would already be false and the test would fail.
        QTimer::singleShot(0, [&] { firedWhilePrinting = printing; });
    };
    Printing::setStandIn(m_pdf.standIn());
    PrintSummary(nullptr, SearchTitle, manyLines(5000));
    printing = false;
    QVERIFY(firedWhilePrinting);
    // At 12.822 units a line, the printable height of 718.11 has room for 53 lines below the title
    // and 56 on a later sheet: 53 + 88 * 56 = 4981, and the last 19 lines take the ninetieth
    // sheet.
    QCOMPARE(pdfSheets(m_pdf.file).size(), 90);
}

OMBRIVO_GUI_TEST_MAIN(TestPrintDialogs)
#include "tst_printdialogs.moc"
