#include "EditorFixture.h"

#include "access/PasswordFile.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QDialog>

#include "platform/IniFile.h"

#include <QDir>
#include <QMouseEvent>

using namespace fixtures;

class TestDiario : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { SetPasswordHashLimits(MinimumHashLimits()); }
    void init() { f = std::make_unique<EditorFixture>(); }
    void cleanup() { f.reset(); }

    void shownForThreePages();
    void browsing_data();
    void browsing();
    void browsingFailureKeepsFields();
    void browsingMissingFileCreatesIt();
    void unknownFlagLeavesCheckBox();
    void enterRing();
    void focusHighlight();
    void statusHints();
    void accessibility();
    void defaultsReadOnShow();
    void defaultsWrittenOnClose();
    void defaultsUnwritableStillReturnsToHub();
    void previewAndPrintRefusedWhileHidden();
    void inputLimits();
    void pageNumberHeardByScreenReaders();
    void hidingKeepsTheFocus();
    void anotherDiaryStartsFromANewPage();
    void pageChosenInAListComesBack_data();
    void pageChosenInAListComesBack();

private:
    std::unique_ptr<EditorFixture> f;
};

void TestDiario::shownForThreePages()
{
    f->open(threePages());
    QVERIFY(f->editor()->isVisible());
    QCOMPARE(f->editor()->windowTitle(), QStringLiteral(" Ombrivo - Compilazione diario"));
    QCOMPARE(f->label("lblNome"), QStringLiteral("Viaggi"));
    QCOMPARE(f->text("txtTitolo"), QString());
    QCOMPARE(f->text("txtData"), QStringLiteral("05/03/2024"));
    QCOMPARE(f->label("lblPosizione"), QString());
    QVERIFY(f->editor()->ReservedTextHidden());
    QCOMPARE(f->label("panInfo"), QStringLiteral("Pronto per archiviare una nuova scheda..."));
    QCOMPARE(QApplication::focusWidget(), f->edit("txtTitolo"));

    f->click("cmdAvanti");
    QCOMPARE(f->label("lblPosizione"), QStringLiteral("1"));
    QCOMPARE(f->text("txtAutore"), QStringLiteral("Autore 1"));
    QCOMPARE(f->text("txtTitolo"), QStringLiteral("Titolo 1"));
    QCOMPARE(f->text("txtData"), QStringLiteral("01/01/2024"));
    QCOMPARE(f->text("txtLuogo"), QStringLiteral("Luogo 1"));
    QCOMPARE(f->find<QPlainTextEdit>("txtTesto")->toPlainText(), QStringLiteral("Testo 1"));
    QCOMPARE(f->text("txtDestinatario"), QStringLiteral("Destinatario 1"));
    QCOMPARE(f->text("txtNote"), QStringLiteral("Note 1"));
    QVERIFY(!f->find<QCheckBox>("chkCompletato")->isChecked());

    f->click("cmdUltimo");
    QCOMPARE(f->label("lblPosizione"), QStringLiteral("3"));
    f->click("cmdAvanti");
    QCOMPARE(f->label("lblPosizione"), QStringLiteral("3"));
    f->click("cmdIndietro");
    QCOMPARE(f->label("lblPosizione"), QStringLiteral("2"));
    QCOMPARE(f->text("txtAutore"), QStringLiteral("Autore 2"));
    QVERIFY(f->find<QCheckBox>("chkCompletato")->isChecked());
    QVERIFY(MessageDlg::takeRecords().isEmpty());
    // Browsing moves neither the focus nor the hidden reserved text.
    QCOMPARE(QApplication::focusWidget(), f->edit("txtTitolo"));
    QVERIFY(f->editor()->ReservedTextHidden());
}

void TestDiario::browsing_data()
{
    QTest::addColumn<int>("pages");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("message");

    QTest::newRow("first, empty") << 0 << ""
                                  << "cmdPrimo"
                                  << "" << true;
    QTest::newRow("first, empty, label kept") << 0 << "2"
                                              << "cmdPrimo"
                                              << "2" << true;
    QTest::newRow("last, empty") << 0 << "2"
                                 << "cmdUltimo"
                                 << "2" << true;
    QTest::newRow("next, empty, label emptied") << 0 << "2"
                                                << "cmdAvanti"
                                                << "" << true;
    QTest::newRow("previous from 1, empty") << 0 << "1"
                                            << "cmdIndietro"
                                            << "1" << false;
    QTest::newRow("previous from new, empty") << 0 << ""
                                              << "cmdIndietro"
                                              << "" << true;
    QTest::newRow("previous from 3, empty") << 0 << "3"
                                            << "cmdIndietro"
                                            << "3" << true;
    QTest::newRow("first") << 3 << "2"
                           << "cmdPrimo"
                           << "1" << false;
    QTest::newRow("last") << 3 << ""
                          << "cmdUltimo"
                          << "3" << false;
    QTest::newRow("next from new") << 3 << ""
                                   << "cmdAvanti"
                                   << "1" << false;
    QTest::newRow("next") << 3 << "2"
                          << "cmdAvanti"
                          << "3" << false;
    QTest::newRow("next on last") << 3 << "3"
                                  << "cmdAvanti"
                                  << "3" << false;
    QTest::newRow("previous from new") << 3 << ""
                                       << "cmdIndietro"
                                       << "1" << false;
    QTest::newRow("previous") << 3 << "3"
                              << "cmdIndietro"
                              << "2" << false;
    QTest::newRow("previous on first") << 3 << "1"
                                       << "cmdIndietro"
                                       << "1" << false;
}

void TestDiario::browsing()
{
    QFETCH(int, pages);
    QFETCH(QString, before);
    QFETCH(QString, command);
    QFETCH(QString, after);
    QFETCH(bool, message);

    QByteArray bytes;
    for (int i = 1; i <= pages; ++i)
        bytes += numberedPage(i);
    f->open(bytes);
    // Reach the starting label the way a user would, then make the archive
    // what the row needs.
    if (!before.isEmpty()) {
        f->open(threePages());
        for (int i = 0; i < before.toInt(); ++i)
            f->click("cmdAvanti");
        QCOMPARE(f->label("lblPosizione"), before);
        writeFile(f->editor()->ArchivePath(), bytes);
    }
    const QString autoreBefore = f->text("txtAutore");
    MessageDlg::takeRecords();

    f->click(command.toLatin1().constData());

    QCOMPARE(f->label("lblPosizione"), after);
    const auto records = MessageDlg::takeRecords();
    if (message) {
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.first().kind, MessageDlg::Kind::Information);
        QCOMPARE(records.first().text, EmptyArchive);
    } else {
        QVERIFY(records.isEmpty());
    }
    if (after.isEmpty() || after == before)
        QCOMPARE(f->text("txtAutore"), autoreBefore);
    else
        QCOMPARE(f->text("txtAutore"), QStringLiteral("Autore ") + after);
}

// A folder standing where the archive should be: opening and creating fail.
void TestDiario::browsingFailureKeepsFields()
{
    f->open(threePages());
    f->click("cmdAvanti");
    const QString path = f->editor()->ArchivePath();
    QVERIFY(QFile::remove(path));
    QVERIFY(QDir().mkpath(path));
    f->click("cmdAvanti");
    const auto records = MessageDlg::takeRecords();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first().kind, MessageDlg::Kind::Error);
    QCOMPARE(records.first().text, AccessMessage);
    QCOMPARE(f->label("lblPosizione"), QStringLiteral("1"));
    QCOMPARE(f->text("txtAutore"), QStringLiteral("Autore 1"));
}

void TestDiario::browsingMissingFileCreatesIt()
{
    const QString path = f->seams.folder.file(QStringLiteral("Sparito.dia"));
    f->show(path, QStringLiteral("Sparito"));
    f->click("cmdPrimo");
    QVERIFY(QFile::exists(path));
    QCOMPARE(QFileInfo(path).size(), 0);
    const auto records = MessageDlg::takeRecords();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first().text, EmptyArchive);
}

void TestDiario::unknownFlagLeavesCheckBox()
{
    f->open(numberedPage(1, QByteArrayLiteral("S\xEC")) + numberedPage(2, QByteArray(3, '\0')) +
            numberedPage(3, QByteArrayLiteral("Si")) + numberedPage(4, QByteArrayLiteral(" No")));
    auto *chk = f->find<QCheckBox>("chkCompletato");
    f->click("cmdAvanti");
    QVERIFY(chk->isChecked());
    f->click("cmdAvanti");
    QVERIFY(chk->isChecked());
    f->click("cmdAvanti");
    QVERIFY(chk->isChecked());
    f->click("cmdAvanti"); // the flag is trimmed before the comparison
    QVERIFY(!chk->isChecked());
}

void TestDiario::enterRing()
{
    f->open(QByteArray());
    const char *ring[] = {"txtAutore", "txtTitolo", "txtData", "txtLuogo", "txtDestinatario", "txtNote", "txtAutore"};
    for (int i = 0; i < 6; ++i) {
        f->edit(ring[i])->setFocus();
        QTest::keyClick(f->edit(ring[i]), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), f->edit(ring[i + 1]));
    }
}

void TestDiario::focusHighlight()
{
    f->open(QByteArray());
    QLineEdit *autore = f->edit("txtAutore");
    QLineEdit *titolo = f->edit("txtTitolo");
    autore->clear();
    titolo->clear();
    // The colour inside the frame, as drawn.
    auto fill = [](QLineEdit *edit) { return edit->grab().toImage().pixelColor(4, edit->height() / 2); };
    auto frame = [](QLineEdit *edit) { return edit->grab().toImage().pixelColor(0, edit->height() / 2); };
    autore->setFocus();
    QCOMPARE(fill(autore), QColor(0xFF, 0xFF, 0x00));
    QCOMPARE(fill(titolo), QColor(0xF0, 0xF8, 0xFF));
    QCOMPARE(frame(titolo), QColor(0x87, 0xCE, 0xEB));
    titolo->setFocus();
    QCOMPARE(fill(autore), QColor(0xF0, 0xF8, 0xFF));
    QCOMPARE(fill(titolo), QColor(0xFF, 0xFF, 0x00));
}

void TestDiario::statusHints()
{
    f->open(QByteArray());
    auto move = [](QWidget *w, QPoint at = QPoint(2, 2)) {
        QMouseEvent event(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &event);
    };
    move(f->find("cmdSalva"));
    QCOMPARE(f->label("panInfo"), QStringLiteral("Salva la scheda corrente in archivio."));
    move(f->edit("txtAutore")); // edits leave the hint alone
    QCOMPARE(f->label("panInfo"), QStringLiteral("Salva la scheda corrente in archivio."));
    move(f->find("chkCompletato"));
    QCOMPARE(f->label("panInfo"),
             QStringLiteral("Spunta questa casella per annotare che la pagina del diario è stata completata."));
    move(f->find("lblAutore")); // nor do the captions
    QCOMPARE(f->label("panInfo"),
             QStringLiteral("Spunta questa casella per annotare che la pagina del diario è stata completata."));
    move(f->find("bkgArea"));
    QCOMPARE(f->label("panInfo"), QString());
    move(f->find("cmdNonPagati"));
    QCOMPARE(f->label("panInfo"), QStringLiteral("Visualizza l'elenco delle pagine del diario da completare."));
    move(f->find("lblNome"));
    QCOMPARE(f->label("panInfo"), QString());
}

void TestDiario::accessibility()
{
    const char *commands[] = {"cmdNuovo",     "cmdSalva",    "cmdTrova",  "cmdAnteprima", "cmdStampa",
                              "cmdPrimo",     "cmdIndietro", "cmdAvanti", "cmdUltimo",    "cmdExcel",
                              "cmdNonPagati", "cmdGuida",    "cmdEsci",   "btnNascondi"};
    for (const char *name : commands) {
        QWidget *w = f->find(name);
        QVERIFY2(!w->accessibleName().isEmpty(), name);
        if (qstrcmp(name, "btnNascondi") != 0)
            QVERIFY2(w->accessibleDescription() == w->statusTip() && !w->statusTip().isEmpty(), name);
    }
}

void TestDiario::defaultsReadOnShow()
{
    writeFile(f->seams.folder.file(QStringLiteral("Impostazioni.ini")),
              "[Altro]\nChiave=1\n[diario]\nautore=  Anna \nLuogo=Citt\xC3\xA0\n");
    f->open(threePages());
    // Values are taken as written; only letter case of names is ignored.
    QCOMPARE(f->text("txtAutore"), QStringLiteral("Anna"));
    QCOMPARE(f->text("txtLuogo"), QStringLiteral("Città"));

    // A missing file gives empty fields.
    QVERIFY(QFile::remove(f->seams.folder.file(QStringLiteral("Impostazioni.ini"))));
    f->editor()->hide();
    f->open(threePages());
    QCOMPARE(f->text("txtAutore"), QString());
    QCOMPARE(f->text("txtLuogo"), QString());
}

void TestDiario::defaultsWrittenOnClose()
{
    const QString ini = f->seams.folder.file(QStringLiteral("Impostazioni.ini"));
    writeFile(ini, "[Altro]\nChiave=1\n");
    f->open(threePages());
    f->edit("txtAutore")->setText(QStringLiteral("  Marco Rossi  "));
    f->edit("txtLuogo")->setText(QStringLiteral("\tNapoli "));
    f->click("cmdEsci");
    QVERIFY(!f->editor()->isVisible());
    QVERIFY(Screens::Avvio()->isVisible());

    const IniFile written = IniFile::load(ini);
    QCOMPARE(written.value(QStringLiteral("Diario"), QStringLiteral("Autore")), QStringLiteral("Marco Rossi"));
    QCOMPARE(written.value(QStringLiteral("Diario"), QStringLiteral("Luogo")), QStringLiteral("Napoli"));
    QCOMPARE(written.value(QStringLiteral("Altro"), QStringLiteral("Chiave")), QStringLiteral("1"));

    // The next diary opened proposes them.
    f->open(QByteArray(), QStringLiteral("Altro"));
    QCOMPARE(f->text("txtAutore"), QStringLiteral("Marco Rossi"));
    QCOMPARE(f->text("txtLuogo"), QStringLiteral("Napoli"));
}

void TestDiario::defaultsUnwritableStillReturnsToHub()
{
    QVERIFY(QDir().mkpath(f->seams.folder.file(QStringLiteral("Impostazioni.ini"))));
    f->open(threePages());
    f->edit("txtAutore")->setText(QStringLiteral("Anna"));
    f->editor()->close(); // the window's close box
    QVERIFY(!f->editor()->isVisible());
    QVERIFY(Screens::Avvio()->isVisible());
    QVERIFY(MessageDlg::takeRecords().isEmpty());
}

void TestDiario::previewAndPrintRefusedWhileHidden()
{
    f->open(threePages());
    f->click("cmdAnteprima");
    f->click("cmdStampa");
    const auto records = MessageDlg::takeRecords();
    QCOMPARE(records.size(), 2);
    QCOMPARE(records[0].kind, MessageDlg::Kind::Warning);
    QCOMPARE(records[0].text, QStringLiteral("Attenzione: rendere visibile il testo nascosto prima di visualizzare "
                                             "l'anteprima di stampa."));
    QCOMPARE(records[1].kind, MessageDlg::Kind::Warning);
    QCOMPARE(records[1].text,
             QStringLiteral("Attenzione: rendere visibile il testo nascosto prima di eseguire la stampa."));
}

void TestDiario::inputLimits()
{
    const std::pair<const char *, int> limits[] = {{"txtAutore", 50}, {"txtTitolo", 120},       {"txtData", 10},
                                                   {"txtLuogo", 50},  {"txtDestinatario", 120}, {"txtNote", 250}};
    for (const auto &[name, limit] : limits)
        QCOMPARE(f->edit(name)->maxLength(), limit);
}

// A screen reader hears the page number itself, described as such.
void TestDiario::pageNumberHeardByScreenReaders()
{
    f->open(threePages());
    f->click("cmdUltimo");
    QLabel *position = f->find<QLabel>("lblPosizione");
    QAccessibleInterface *heard = QAccessible::queryAccessibleInterface(position);
    QVERIFY(heard);
    QCOMPARE(heard->text(QAccessible::Name), QStringLiteral("3"));
    QCOMPARE(heard->text(QAccessible::Description), QStringLiteral("Numero di pagina"));
}

// NASCONDI TESTO leaves the focus where it was; when the hidden text had
// it, no other field takes it.
void TestDiario::hidingKeepsTheFocus()
{
    WriteStoredPassword(QStringLiteral("segreta"));
    f->open(threePages());
    QLineEdit *password = f->edit("txtPassword");
    password->setFocus();
    password->insert(QStringLiteral("segreta"));
    QTest::keyClick(password, Qt::Key_Return);
    QVERIFY(!f->editor()->ReservedTextHidden());
    QCOMPARE(QApplication::focusWidget(), f->find<QWidget>("txtTesto"));
    f->click("btnNascondi");
    QVERIFY(f->editor()->ReservedTextHidden());
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(!qobject_cast<QLineEdit *>(focus));

    // Revealed again, with the focus in another field this time.
    f->edit("txtPassword")->insert(QStringLiteral("segreta"));
    f->click("cmdOK");
    QVERIFY(!f->editor()->ReservedTextHidden());
    f->edit("txtAutore")->setFocus();
    f->click("btnNascondi");
    QCOMPARE(QApplication::focusWidget(), f->edit("txtAutore"));
}

// Showing the editor for another diary starts from a new page: nothing of
// the page shown before survives, and a save appends to the new diary.
void TestDiario::anotherDiaryStartsFromANewPage()
{
    f->open(threePages());
    f->click("cmdAvanti");
    f->click("cmdAvanti");
    QCOMPARE(f->label("lblPosizione"), QStringLiteral("2"));
    f->editor()->hide();
    const QString other = f->open(numberedPage(7), QStringLiteral("Altro"));
    QCOMPARE(f->label("lblPosizione"), QString());
    QCOMPARE(f->text("txtTitolo"), QString());
    QCOMPARE(f->text("txtNote"), QString());
    f->edit("txtAutore")->setText(QStringLiteral("Bea"));
    f->edit("txtTitolo")->setText(QStringLiteral("Nuova"));
    f->click("cmdSalva");
    QCOMPARE(readFile(other).size(), 2 * PageSize);
    QCOMPARE(readFile(other).left(PageSize), numberedPage(7));
    QCOMPARE(readFile(f->seams.folder.file(QStringLiteral("Viaggi.dia"))), threePages());
}

// A page double-clicked in the search or in the list of pages to complete
// comes back to the editor, which then saves over that very page.
void TestDiario::pageChosenInAListComesBack_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QString>("dialog");
    QTest::newRow("search") << QByteArray("cmdTrova") << QStringLiteral("TfrmTrovaPagina");
    QTest::newRow("to complete") << QByteArray("cmdNonPagati") << QStringLiteral("TfrmSegnalati");
}

void TestDiario::pageChosenInAListComesBack()
{
    QFETCH(QByteArray, command);
    QFETCH(QString, dialog);
    const QString path = f->open(threePages()); // page 2 is completed
    ModalDialog::setTestHook([&](QDialog &window) {
        QCOMPARE(QString::fromLatin1(window.metaObject()->className()), dialog);
        if (auto *search = window.findChild<QAbstractButton *>(QStringLiteral("btnCerca")))
            QTest::mouseClick(search, Qt::LeftButton);
        auto *list = fixtures::find<QAbstractItemView>(&window, "lstRecords");
        const QModelIndex last = list->model()->index(list->model()->rowCount() - 1, 0);
        QVERIFY(last.isValid());
        QVERIFY(last.data().toString().contains(QStringLiteral("Titolo 3")));
        list->setCurrentIndex(last);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualRect(last).center());
    });
    f->click(command.constData());
    QCOMPARE(f->label("lblPosizione"), QStringLiteral("3"));
    QCOMPARE(f->text("txtTitolo"), QStringLiteral("Titolo 3"));
    QVERIFY(f->editor()->ReservedTextHidden());
    f->edit("txtNote")->setText(QStringLiteral("cambiata"));
    f->click("cmdSalva");
    const QByteArray bytes = readFile(path);
    QCOMPARE(bytes.size(), 3 * PageSize);
    QCOMPARE(bytes.mid(2 * PageSize + 5356, 9), QByteArray("cambiata\0", 9));
}

OMBRIVO_GUI_TEST_MAIN(TestDiario)
#include "tst_diario.moc"
