#include "support/GuiTest.h"
#include "support/LockedFolder.h"
#include "support/UnreachableDiary.h"

#include "help/Guida.h"
#include "output/ExpDiario.h"
#include "platform/FileOps.h"
#include "platform/ModalDialog.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QTableView>

using namespace fixtures;
using namespace Qt::StringLiterals;

namespace {

// A disk that fails partway through every file: a read reaching past
// `failAt` bytes hands over what lies before that point, and any read from
// there on fails.
class DiskFailingAt : public FileOps::Forwarding
{
public:
    // The limit counts bytes from the start of the file, and the byte at failAt is the first that
    // cannot be read.
    explicit DiskFailingAt(qint64 failAt) : m_failAt(failAt) {}
    // Tells the test that a read really got past the limit; without it a test could pass with no
    // failure ever met.
    bool reached = false;

    // With failAt at 100, a read of 50 bytes at 0 is passed on whole, one of 40 at 80 yields at
    // most 20, and one at 100 returns -1.
    qint64 readAt(FileOps::Handle file, qint64 offset, char *data, qint64 size) override
    {
        if (offset + size <= m_failAt)
            return Forwarding::readAt(file, offset, data, size);
        reached = true;
        // The error text is set only here: the short read before it counts as a success and
        // reports no error.
        if (offset >= m_failAt) {
            m_error = QStringLiteral("Errore di input/output");
            return -1;
        }
        return Forwarding::readAt(file, offset, data, m_failAt - offset);
    }
    // Once the disk has failed its own text stays in force, even if a later read before the limit
    // succeeds.
    QString errorString() const override { return m_error.isEmpty() ? Forwarding::errorString() : m_error; }

private:
    qint64 m_failAt;
    QString m_error;
};

const QString FirstQuestion = u"L'esportazione dei dati in Excel può richiedere diversi minuti a seconda del numero di "
                              u"schede presenti in archivio.\r\n\r\nSi vuole esportare i dati adesso?"_s;
const QString SecondQuestion =
    u"Le schede in archivio sono state esportate con successo.\r\n\r\nSi vuole aprire il file di Excel?"_s;
// Here the line breaks are \n\r\n\r, while the other texts use \r\n\r\n. The comparison is exact,
// so they must not be made uniform.
const QString Failure =
    u"Attenzione: il sistema non permette di esportare i dati.\n\r\n\rAccertarsi che il file di Excel non sia già aperto."_s;

// What stands at the export file's name.
enum class InTheWay { Folder, LockedFolder, Link };

// Shown as a warning box, unlike Failure, which comes in a plain one: failingExport_data() pairs
// each cause with its box.
const QString LinkRefusal =
    u"Attenzione: il file Diario.xls nella cartella del programma è un collegamento simbolico ad altro file: per "
    u"sicurezza i dati non vengono esportati attraverso di esso.\r\n\r\nEliminare il collegamento, quindi esportare "
    u"di nuovo."_s;

// The first page gathers the hard cases: accented letters stored as single bytes, a "<" that the
// HTML must escape, and a reserved text in fifth place that must not reach the grid.
QByteArray threePages()
{
    return page({"Mario", "Citt\xE0", "05/03/2024", "Bologna", "SEGRETO uno", "Anna", "x<y", "S\xEC"}) +
           numberedPage(2) + numberedPage(3);
}

// The text goes in as given, so the caller passes it already escaped and in the file's single-byte
// encoding, as in cell("x&lt;y").
QByteArray cell(const QByteArray &text)
{
    return "<td style=\"text-align: left;\" sdnum=\"1040;0;@\">" + text + "</td>";
}

} // namespace

// The macro must stand at global scope, which is why the unnamed namespace is closed above and
// opened again below.
Q_DECLARE_METATYPE(InTheWay)
Q_DECLARE_METATYPE(Message)

namespace {

// Counts the help windows opened over `window` on the export's topic from
// now on, as the modal seam sees them.
std::shared_ptr<int> CountExportHelp(QWidget *window)
{
    auto count = std::make_shared<int>(0);
    ModalDialog::setStandIn([count, window](QDialog &shown) {
        // A window counts only if its type, its parent and its topic title are all right: help on
        // another topic leaves the count at zero.
        if (qobject_cast<TfrmGuida *>(&shown) && shown.parentWidget() == window &&
            find<QLabel>(&shown, "lblTitolo")->text() == HelpTopics::topic(HelpTopic::Esportazione).title)
            ++*count;
    });
    return count;
}

} // namespace

class TestExpDiario : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void windowAndGrid();
    void gridOfUnreadableArchiveIsSilent();
    void gridKeepsRowsReadBeforeAReadFailure();
    void unreachableDiarySaysWhy_data();
    void unreachableDiarySaysWhy();
    void statusHints_data();
    void statusHints();
    void statusHintsUnderTheMouse();
    void firstNoLeavesEarlierExport();
    void secondNoLeavesFileUnopened();
    void yesOpensQuotedPath();
    void gridEditExportedArchiveUnchanged();
    void readOnlyColumnsRefuseTyping();
    void failingExport_data();
    void failingExport();
    void guidaAndEsci();
    void tabOrder();
    void keysEqualClicks_data();
    void keysEqualClicks();
    void escapeIsEsci();

private:
    // Opens the window as the editor does, over a diary of the given bytes,
    // and leaves it open for the test.
    void open(const QByteArray &archive);
    QTableView *grid() const { return find<QTableView>(m_window.get(), "grdRecords"); }
    QString xls() const { return m_seams->folder.file(u"Diario.xls"_s); }

    // Declared before the window, so that the folder outlives it when the members are destroyed.
    std::unique_ptr<GuiSeams> m_seams;
    std::unique_ptr<TfrmExpDiario> m_window;
    QString m_archive;
};

void TestExpDiario::init()
{
    m_seams = std::make_unique<GuiSeams>();
    m_archive = m_seams->folder.file(u"Diario di prova.dia"_s);
}

void TestExpDiario::cleanup()
{
    // The window goes first, while its folder still exists. The two recorders are then emptied so
    // that nothing left over reaches the next test, or the next round of keysEqualClicks(), which
    // calls this by hand.
    m_window.reset();
    messages();
    TMisc::takeRecorded();
    m_seams.reset();
}

void TestExpDiario::open(const QByteArray &archive)
{
    writeFile(m_archive, archive);
    m_window = std::make_unique<TfrmExpDiario>(m_archive);
    m_window->show();
    // A failure here returns only from open(): the test that called it goes on with m_window
    // already set.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestExpDiario::windowAndGrid()
{
    writeFile(m_archive, threePages());
    TfrmExpDiario window(u"  "_s + m_archive + u" "_s); // the editor's path, untrimmed
    int rows = -1;
    QStringList cells;
    // The cells are collected while the window is open, and compared once open() has returned.
    ModalDialog::setStandIn([&](QDialog &dialog) {
        auto *view = find<QTableView>(&dialog, "grdRecords");
        rows = view->model()->rowCount();
        // The cells go into one flat list, row after row, with eight to a row.
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < view->model()->columnCount(); ++c)
                cells << view->model()->index(r, c).data().toString();
        }
    });
    ModalDialog::open(window);

    QCOMPARE(window.windowTitle(), u" Esporta diario in Microsoft Excel"_s);
    QCOMPARE(window.size(), QSize(862, 560));
    QCOMPARE(window.minimumSize(), window.maximumSize());
    QCOMPARE(find<QLabel>(&window, "panInfo")->text(), u"Esportazione archivio in Microsoft Excel."_s);
    QCOMPARE(rows, 3);
    // The first eight cells are page 1 in column order, starting with its number. The expected row
    // passes from place to addressee, leaving the reserved text out.
    QCOMPARE(cells.mid(0, 8), (QStringList{u"1"_s, u"Mario"_s, u"Città"_s, u"05/03/2024"_s, u"Bologna"_s, u"Anna"_s,
                                           u"x<y"_s, u"Sì"_s}));
    // Cell 16 is 2 rows times 8 columns, the start of the third row.
    QCOMPARE(cells.mid(16, 2), (QStringList{u"3"_s, u"Autore 3"_s}));
    QVERIFY(!cells.join(u'|').contains(u"SEGRETO"_s));

    auto *view = find<QTableView>(&window, "grdRecords");
    const QStringList headers = {u"N."_s,    u"Autore"_s,       u"Titolo pagina"_s, u"Data"_s,
                                 u"Luogo"_s, u"Destinatario"_s, u"Note"_s,          u"Completato"_s};
    // The widths add up to 1600, well beyond the 862 of the window, so the grid scrolls sideways.
    const int widths[] = {60, 200, 300, 120, 200, 250, 350, 120};
    for (int c = 0; c < 8; ++c) {
        QCOMPARE(view->model()->headerData(c, Qt::Horizontal).toString(), headers[c]);
        QCOMPARE(view->columnWidth(c), widths[c]);
    }
    QCOMPARE(view->verticalHeader()->defaultSectionSize(), 21);
    QCOMPARE(view->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    QVERIFY(view->alternatingRowColors());
}

void TestExpDiario::gridOfUnreadableArchiveIsSilent()
{
    // A folder in place of the archive cannot be read as one. The grid stays empty without a word,
    // in contrast to the causes in unreachableDiarySaysWhy().
    QVERIFY(QDir(m_seams->folder.path()).mkdir(u"Cartella.dia"_s));
    TfrmExpDiario window(m_seams->folder.file(u"Cartella.dia"_s));
    ModalDialog::open(window);
    QCOMPARE(find<QTableView>(&window, "grdRecords")->model()->rowCount(), 0);
    QCOMPARE(messages(), QList<Message>());
}

// The disk fails in the middle of the archive: the rows read before stay,
// silently.
void TestExpDiario::gridKeepsRowsReadBeforeAReadFailure()
{
    QByteArray pages;
    for (int n = 1; n <= 600; ++n)
        pages += numberedPage(n);
    writeFile(m_archive, pages);
    // The limit falls 100 bytes into page 301: 300 pages can be read whole, and the torn one must
    // not become a row.
    DiskFailingAt disk(qint64(PageSize) * 300 + 100);
    TfrmExpDiario window(m_archive);
    QStringList authors;
    int rows = -1;
    ModalDialog::setStandIn([&](QDialog &dialog) {
        const QAbstractItemModel *model = find<QTableView>(&dialog, "grdRecords")->model();
        rows = model->rowCount();
        for (int r = 0; r < rows; ++r)
            authors << model->index(r, 1).data().toString();
    });
    {
        // Only the opening runs on the failing disk. The block restores the normal file operations
        // before the archive is read back below.
        const standins::FileOpsStandIn failing(disk);
        ModalDialog::open(window);
    }
    // Reads on this disk happen only during the opening, so this also shows that the grid is
    // loaded then and not in the constructor.
    QVERIFY(disk.reached);
    QCOMPARE(rows, 300);
    QCOMPARE(authors.first(), u"Autore 1"_s);
    QCOMPARE(authors.last(), u"Autore 300"_s);
    QCOMPARE(messages(), QList<Message>());
    // The failed read must not have altered the archive.
    QCOMPARE(readFile(m_archive), pages);
}

void TestExpDiario::unreachableDiarySaysWhy_data()
{
    QTest::addColumn<Unreachable>("cause");
    QTest::newRow("held by another copy") << Unreachable::HeldByAnotherCopy;
    QTest::newRow("gone") << Unreachable::Gone;
}

// An empty grid is not offered as the diary's: the window says why it could
// not be read, and nothing can be exported from it.
void TestExpDiario::unreachableDiarySaysWhy()
{
    QFETCH(Unreachable, cause);
    writeFile(m_archive, threePages());
    // Created before the window and destroyed after it, so the diary is out of reach for as long
    // as the window exists. It also supplies the text to expect for its cause.
    const UnreachableDiary unreachable(m_archive, cause);
    TfrmExpDiario window(m_archive);
    ModalDialog::open(window);
    QCOMPARE(messages(), QList<Message>{warningBox(unreachable.message())});
    QCOMPARE(find<QTableView>(&window, "grdRecords")->model()->rowCount(), 0);
    // With the button disabled, an empty grid cannot replace an earlier export.
    QVERIFY(!find<QAbstractButton>(&window, "cmdEsporta")->isEnabled());
}

void TestExpDiario::statusHints_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("hint");
    QTest::newRow("cmdEsporta") << u"cmdEsporta"_s << u"Esporta l'archivio in formato Microsoft Excel."_s;
    QTest::newRow("cmdGuida") << u"cmdGuida"_s << u"Visualizza la pagina della guida sensibile al contesto."_s;
    QTest::newRow("cmdEsci") << u"cmdEsci"_s << u"Esci da questo ambiente di lavoro."_s;
}

// Each command writes its hint, under the mouse or with the focus; every
// backdrop empties it again, while the pictures that are no command leave it
// alone.
void TestExpDiario::statusHints()
{
    QFETCH(QString, control);
    QFETCH(QString, hint);
    open(threePages());
    auto *panInfo = find<QLabel>(m_window.get(), "panInfo");
    // Sends the move straight to the given widget, without the window system, so it does not
    // matter whether something else covers that point.
    auto over = [this](QWidget *w) {
        const QPoint at(2, 2);
        QMouseEvent event(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &event);
    };
    QWidget *command = m_window->findChild<QWidget *>(control);
    QVERIFY(command);
    // The same hint is offered to screen readers as the accessible description.
    QCOMPARE(command->accessibleDescription(), hint);
    const char *backdrops[] = {"shpSfondo", "shpInfo", "panContainer", "grdRecords"};
    for (const char *backdrop : backdrops) {
        // The hint is written anew for each backdrop, otherwise the label would already be empty
        // and the check would prove nothing.
        over(command);
        QCOMPARE(panInfo->text(), hint);
        over(find(m_window.get(), "icoHand"));
        QCOMPARE(panInfo->text(), hint);
        // The grid is a scroll area, where mouse events go to the viewport. The QByteArrayView
        // makes the comparison one of text and not of pointers.
        over(backdrop == QByteArrayView("grdRecords") ? grid()->viewport() : find(m_window.get(), backdrop));
        QVERIFY2(panInfo->text().isEmpty(), backdrop);
    }
    over(command);
    over(m_window.get());
    QVERIFY(panInfo->text().isEmpty());

    // The keyboard's way: Tab to the command writes its hint, Tab on to the
    // grid empties it, as the mouse over them does.
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    // Puts a hint in the label, so that the focus on the grid has something to empty.
    over(command);
    grid()->setFocus(Qt::TabFocusReason);
    QVERIFY(panInfo->text().isEmpty());
    command->setFocus(Qt::TabFocusReason);
    QCOMPARE(panInfo->text(), hint);
    grid()->setFocus(Qt::BacktabFocusReason);
    QVERIFY(panInfo->text().isEmpty());
    // Entering backwards, as Shift+Tab does, must write the hint just as Tab does.
    command->setFocus(Qt::BacktabFocusReason);
    QCOMPARE(panInfo->text(), hint);
}

// The same through the window system, as a mouse moves: whatever part of the
// grid lies under the pointer (its header, a cell, the empty rows below the
// last, a scroll bar, their corner) is the grid.
void TestExpDiario::statusHintsUnderTheMouse()
{
    QByteArray pages;
    for (int n = 1; n <= 40; ++n) // more rows and columns than the grid shows
        pages += numberedPage(n);
    open(pages);
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    auto *panInfo = find<QLabel>(m_window.get(), "panInfo");
    QTableView *view = grid();
    // The places below include both bars and their corner, which would be meaningless points if
    // the bars were not shown.
    QVERIFY(view->verticalScrollBar()->isVisible() && view->horizontalScrollBar()->isVisible());
    // Gives a point in window coordinates, as the moves on the window handle need. The default of
    // (-1, -1) stands for the widget's centre.
    const auto centreOf = [this](const QWidget *w, QPoint at = QPoint(-1, -1)) {
        return w->mapTo(m_window.get(), at.x() < 0 ? w->rect().center() : at);
    };
    const QRect cell = view->visualRect(view->model()->index(2, 3));
    // Fixed points are used where the centre would not do: the backdrops are covered there by
    // other controls or must be hit on a free strip, and the corner lies 4 pixels in from the
    // bottom right of the grid.
    const QList<std::pair<const char *, QPoint>> places = {
        {"header", centreOf(view->horizontalHeader())},
        {"cell", centreOf(view->viewport(), cell.center())},
        {"column of numbers", centreOf(view->viewport(), view->visualRect(view->model()->index(0, 0)).center())},
        {"vertical scroll bar", centreOf(view->verticalScrollBar())},
        {"horizontal scroll bar", centreOf(view->horizontalScrollBar())},
        {"corner", centreOf(view, QPoint(view->width() - 4, view->height() - 4))},
        {"grid frame", centreOf(view, QPoint(view->width() / 2, 0))},
        {"shpSfondo", centreOf(find(m_window.get(), "shpSfondo"), QPoint(700, 4))},
        {"shpInfo", centreOf(find(m_window.get(), "shpInfo"), QPoint(818, 2))},
        {"panContainer", centreOf(find(m_window.get(), "panContainer"), QPoint(4, 300))},
        {"window", QPoint(4, 4)},
    };
    for (const char *command : {"cmdEsporta", "cmdGuida", "cmdEsci"}) {
        QWidget *button = find(m_window.get(), command);
        for (const auto &[place, at] : places) {
            // The move goes to the window, and Qt itself finds the widget under the pointer, which
            // statusHints() skips. Returning to the button each time fills the label again.
            QTest::mouseMove(m_window->windowHandle(), centreOf(button));
            QCOMPARE(panInfo->text(), button->statusTip());
            QTest::mouseMove(m_window->windowHandle(), at);
            QVERIFY2(panInfo->text().isEmpty(), place);
        }
    }
    // The pictures and the status text itself leave the hint alone.
    QWidget *button = find(m_window.get(), "cmdEsporta");
    // The label is tried as well: moving over the hint to read it must not wipe it.
    for (const char *picture : {"imgLogo", "icoHand", "panInfo"}) {
        QTest::mouseMove(m_window->windowHandle(), centreOf(button));
        QTest::mouseMove(m_window->windowHandle(), centreOf(find(m_window.get(), picture)));
        QVERIFY2(panInfo->text() == button->statusTip(), picture);
    }
}

void TestExpDiario::firstNoLeavesEarlierExport()
{
    // An earlier export with recognisable content shows whether a refused question touched the
    // file.
    writeFile(xls(), "esportazione precedente");
    open(threePages());
    // Queued before the click, because the question is answered while the click is still being
    // handled.
    MessageDlg::queueAnswer(MessageDlg::Answer::No);
    click(m_window.get(), "cmdEsporta");
    QCOMPARE(messages(), QList<Message>{confirmationBox(FirstQuestion)});
    QCOMPARE(readFile(xls()), QByteArray("esportazione precedente"));
    QVERIFY(TMisc::takeRecorded().isEmpty());
}

void TestExpDiario::secondNoLeavesFileUnopened()
{
    open(threePages());
    // Answers are used in the order they are queued: Yes to the export, No to opening the file.
    MessageDlg::queueAnswer(MessageDlg::Answer::Yes);
    MessageDlg::queueAnswer(MessageDlg::Answer::No);
    click(m_window.get(), "cmdEsporta");
    QCOMPARE(messages(), (QList<Message>{confirmationBox(FirstQuestion), confirmationBox(SecondQuestion)}));
    const QByteArray written = readFile(xls());
    QVERIFY(written.startsWith("<html xmlns:o="));
    QVERIFY(written.endsWith("</table></body></html>"));
    // A row has seven cells, one fewer than the grid, since the page number is not exported. The
    // "<" comes out escaped and the accented letters keep their single byte.
    QVERIFY(written.contains(QByteArray("<tr>" + cell("Mario") + cell("Citt\xE0") + cell("05/03/2024") +
                                        cell("Bologna") + cell("Anna") + cell("x&lt;y") + cell("S\xEC") + "</tr>")));
    // One row of headings and three of pages.
    QCOMPARE(written.count("<tr>"), 4);
    QVERIFY(TMisc::takeRecorded().isEmpty());
    QVERIFY(m_window->isVisible());
}

// Any answer but No opens the file; the path goes quoted, as one target.
void TestExpDiario::yesOpensQuotedPath()
{
    open(threePages());
    // Nothing is queued here, so both questions get the default answer, which has to count as a
    // yes.
    click(m_window.get(), "cmdEsporta");
    QCOMPARE(messages(), (QList<Message>{confirmationBox(FirstQuestion), confirmationBox(SecondQuestion)}));
    // One entry with its quotes, so a folder name with blanks still makes a single target.
    QCOMPARE(TMisc::takeRecorded(), QStringList{u'"' + xls() + u'"'});
    QVERIFY(QFileInfo(xls()).isFile());
}

// The author typed into the grid, still in its editor when the export is
// asked for, is what the file gets; the archive keeps the old author.
void TestExpDiario::gridEditExportedArchiveUnchanged()
{
    open(threePages());
    const QByteArray before = readFile(m_archive);
    QTableView *view = grid();
    view->setFocus();
    // Row 1, column 1 is the author of page 2.
    view->setCurrentIndex(view->model()->index(1, 1));
    QTest::keyClick(view, Qt::Key_F2);
    QWidget *editor = QApplication::focusWidget();
    // Makes sure that F2 really opened an editor inside the grid, or the typing below would go
    // elsewhere.
    QVERIFY(editor && editor != view && view->isAncestorOf(editor));
    // With everything selected, the typed text replaces the old author instead of being added to
    // it.
    QTest::keySequence(editor, QKeySequence::SelectAll);
    type(editor, u"Lucia è qui"_s);
    MessageDlg::queueAnswer(MessageDlg::Answer::Yes);
    MessageDlg::queueAnswer(MessageDlg::Answer::No);
    // The editor is still open, so the window must commit its text to the model before it writes
    // the file.
    click(m_window.get(), "cmdEsporta");

    QCOMPARE(view->model()->index(1, 1).data().toString(), u"Lucia è qui"_s);
    const QByteArray written = readFile(xls());
    // The file holds the typed è as the single byte E8, next to the title of the same page, which
    // was not edited.
    QVERIFY(written.contains(QByteArray("<tr>" + cell("Lucia \xE8 qui") + cell("Titolo 2"))));
    QVERIFY(!written.contains("Autore 2"));
    QCOMPARE(readFile(m_archive), before);
}

void TestExpDiario::readOnlyColumnsRefuseTyping()
{
    open(threePages());
    QTableView *view = grid();
    view->setFocus();
    // Number, date, place, addressee and completed. Author, title and note, columns 1, 2 and 6,
    // are not among them.
    for (const int column : {0, 3, 4, 5, 7}) {
        const QModelIndex index = view->model()->index(0, column);
        const QString before = index.data().toString();
        view->setCurrentIndex(index);
        // The column may refuse to open an editor or open one that takes no text: the keys go to
        // whatever has the focus, and only the unchanged cell counts.
        QTest::keyClick(view, Qt::Key_F2);
        type(QApplication::focusWidget(), u"zz"_s);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(index.data().toString(), before);
    }
}

void TestExpDiario::failingExport_data()
{
    QTest::addColumn<InTheWay>("inTheWay");
    QTest::addColumn<Message>("failure");
    QTest::newRow("export file is a folder") << InTheWay::Folder << plainBox(Failure);
    QTest::newRow("program folder locked, no earlier export") << InTheWay::LockedFolder << plainBox(Failure);
    QTest::newRow("export file is a link") << InTheWay::Link << warningBox(LinkRefusal);
}

// A failure says so in one message and asks nothing more; an earlier
// export stays whole, and so does a file that a link in its place leads to.
// (A locked folder holding a writable earlier export gets it rewritten in
// place: see the export writer's tests.)
void TestExpDiario::failingExport()
{
    QFETCH(InTheWay, inTheWay);
    QFETCH(Message, failure);
    std::unique_ptr<LockedFolder> lock;
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(u"altro.xls"_s);
    if (inTheWay == InTheWay::LockedFolder) {
        // Opened before the lock, because open() writes the archive into that same folder.
        open(threePages());
        lock = std::make_unique<LockedFolder>(m_seams->folder.path());
        if (!lock->available())
            QSKIP("This file system cannot lock a folder.");
    } else if (inTheWay == InTheWay::Folder) {
        QVERIFY(QDir(m_seams->folder.path()).mkdir(u"Diario.xls"_s));
        open(threePages());
    } else {
        writeFile(target, "altro file");
        // The link leads to an existing file in another folder, so an export that followed it
        // would overwrite that content.
        QVERIFY(QFile::link(target, xls()));
        open(threePages());
    }
    // The second Yes should stay unused. If the window wrongly asked whether to open the file, it
    // would be answered Yes and show up among the recorded openings.
    MessageDlg::queueAnswer(MessageDlg::Answer::Yes);
    MessageDlg::queueAnswer(MessageDlg::Answer::Yes);
    click(m_window.get(), "cmdEsporta");
    QCOMPARE(messages(), (QList<Message>{confirmationBox(FirstQuestion), failure}));
    QVERIFY(TMisc::takeRecorded().isEmpty());
    // Unlocked before looking for the file and before the folder is removed.
    lock.reset();
    // In each case what stood there is still there: no file in the locked folder, the folder still
    // a folder, the link's target with its old content.
    if (inTheWay == InTheWay::LockedFolder)
        QVERIFY(!QFileInfo::exists(xls()));
    else if (inTheWay == InTheWay::Folder)
        QVERIFY(QFileInfo(xls()).isDir());
    else
        QCOMPARE(readFile(target), "altro file");
    QVERIFY(m_window->isVisible());
}

void TestExpDiario::guidaAndEsci()
{
    open(threePages());
    // The counter must be in place before the click, as it sees only windows opened from then on.
    const auto help = CountExportHelp(m_window.get());
    click(m_window.get(), "cmdGuida");
    QCOMPARE(*help, 1);
    QVERIFY(m_window->isVisible());
    click(m_window.get(), "cmdEsci");
    QVERIFY(!m_window->isVisible());
    QCOMPARE(messages(), QList<Message>());
    // Neither the help nor leaving the window may write an export.
    QVERIFY(!QFileInfo::exists(xls()));
}

// The three commands above the grid, then the grid, which Tab leaves.
void TestExpDiario::tabOrder()
{
    open(threePages());
    // A QTableView normally uses Tab to move from cell to cell. The cycle closes only because this
    // grid lets Tab go on to the next control.
    QCOMPARE(tabCycle(find(m_window.get(), "cmdEsporta")),
             (QStringList{u"cmdEsporta"_s, u"cmdGuida"_s, u"cmdEsci"_s, u"grdRecords"_s}));
}

void TestExpDiario::keysEqualClicks_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::newRow("cmdEsporta") << QByteArray("cmdEsporta");
    QTest::newRow("cmdGuida") << QByteArray("cmdGuida");
    QTest::newRow("cmdEsci") << QByteArray("cmdEsci");
}

// Space and Enter on a focused command do what its click does: the same
// questions, the same file, the same help, the same close.
void TestExpDiario::keysEqualClicks()
{
    QFETCH(QByteArray, command);
    QList<QStringList> outcomes;
    for (const Press how : {Press::Click, Press::Space, Press::Enter}) {
        // Each way of pressing needs a fresh folder and window, since an export or a closed window
        // left by the round before would change the outcome.
        cleanup();
        init();
        open(threePages());
        // Counted anew in each round, because the help has to belong to that round's window.
        const auto help = CountExportHelp(m_window.get());
        press(find<QAbstractButton>(m_window.get(), command.constData()), how);
        QStringList seen;
        for (const Message &message : messages())
            seen << message.second;
        // The folder is new in each round, so its path is replaced by a fixed word before the
        // outcomes are compared.
        seen << TMisc::takeRecorded().replaceInStrings(m_seams->folder.path(), u"<folder>/"_s)
             << (QFileInfo::exists(xls()) ? u"exported"_s : u"no file"_s)
             << (m_window->isVisible() ? u"shown"_s : u"closed"_s) << QString::number(*help);
        outcomes << seen;
    }
    // Index 0 is the click, the measure for Space at 1 and Enter at 2.
    QCOMPARE(outcomes[1], outcomes[0]);
    QCOMPARE(outcomes[2], outcomes[0]);
}

// Escape closes the window as Esci does, from the grid too; a grid cell
// being edited keeps it, to drop the edit.
void TestExpDiario::escapeIsEsci()
{
    open(threePages());
    activate(m_window.get());
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QCOMPARE(find<QAbstractButton>(m_window.get(), "cmdEsci")->shortcut(), QKeySequence(Qt::Key_Escape));
    // The dialog could also close on Escape without the button. The flag shows that the click
    // handler of Esci was reached.
    bool closedByEsci = false;
    connect(find<QAbstractButton>(m_window.get(), "cmdEsci"), &QAbstractButton::clicked, this,
            [&] { closedByEsci = true; });
    grid()->setFocus(Qt::TabFocusReason);
    const QModelIndex title = grid()->model()->index(0, 1);
    grid()->setCurrentIndex(title);
    // Opens the editor on row 0, column 1, a cell that accepts typing.
    grid()->edit(title);
    QWidget *cellEditor = QApplication::focusWidget();
    QVERIFY(cellEditor && cellEditor != grid());
    // The first Escape is taken by the cell editor and ends the edit, so neither the window nor
    // the button may react. The second one finds no editor and closes.
    shortcut(m_window.get(), Qt::Key_Escape);
    QVERIFY(m_window->isVisible());
    QVERIFY(!closedByEsci);
    shortcut(m_window.get(), Qt::Key_Escape);
    QVERIFY(closedByEsci);
    QVERIFY(!m_window->isVisible());
    QCOMPARE(messages(), QList<Message>());
}

// The .moc include must follow, because the class with Q_OBJECT is defined in this source file.
OMBRIVO_GUI_TEST_MAIN(TestExpDiario)
#include "tst_expdiario.moc"
