/*
 * Tests the page editor by driving its widgets and comparing what they show, which messages come
 * up and which bytes end up in the archive. Each test gets a fresh fixture from init, opens an
 * archive through it, clicks or types, and looks the results up by object name. The keyboard tests
 * share two steps: startFrom builds a new editor in a named state, and outcome runs an action and
 * turns its effects into a list of strings, so that a key and a click can be compared whole. Modal
 * windows go to a callback, which has to be set before the command that opens them.
 */
#include "EditorFixture.h"
#include "support/StandIns.h"

#include "access/PasswordFile.h"
#include "output/ExpDiario.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QClipboard>
#include <QDialog>
#include <QKeyEvent>
#include <QTextCursor>

#include "platform/IniFile.h"

#include <QDir>
#include <QMouseEvent>

using namespace fixtures;
using namespace Qt::StringLiterals;

namespace {

// Where a keyboard test starts from: a diary of three pages showing a new
// page, or its page 2; with the reserved text hidden, revealed, or the
// password typed but not yet checked. An empty diary shows a new page.
enum class Start { NewPage, Page2, Page2Revealed, Page2PasswordTyped, EmptyDiary };

// A browsing key pressed on the keypad (Num Lock off), with Alt.
QKeySequence Keypad(Qt::Key key)
{
    // A key from the keypad carries KeypadModifier, which makes Alt+Home there a different
    // sequence from Alt+Home on the main block. The rows built with this check that a command
    // answers to both.
    return QKeySequence(QKeyCombination(Qt::AltModifier | Qt::KeypadModifier, key));
}

// What an edit holds and where its cursor and selection stand.
QString editState(const QWidget *edit)
{
    // The edit has to be one of the two kinds, since anything that is not a line edit is used as a
    // plain text edit without a check. With "nota" typed in a line edit and nothing selected the
    // result is "nota | cursor 4 | selected -1", as selectionStart gives -1 without a selection.
    if (const auto *line = qobject_cast<const QLineEdit *>(edit)) {
        return QStringLiteral("%1 | cursor %2 | selected %3")
            .arg(line->text())
            .arg(line->cursorPosition())
            .arg(line->selectionStart());
    }
    const QTextCursor cursor = qobject_cast<const QPlainTextEdit *>(edit)->textCursor();
    return QStringLiteral("%1 | cursor %2 | anchor %3")
        .arg(qobject_cast<const QPlainTextEdit *>(edit)->toPlainText())
        .arg(cursor.position())
        .arg(cursor.anchor());
}

// The user's typing in an edit that holds a text: words after it, and in
// the reserved text two lines; the clipboard holds a word of its own.
void typeInto(QWidget *edit, const QString &original)
{
    // Set each time, because a copy or cut in an earlier run replaces it, and a paste has to give
    // the same word in the runs being compared.
    QGuiApplication::clipboard()->setText(QStringLiteral("appunti"));
    if (auto *line = qobject_cast<QLineEdit *>(edit)) {
        // setText also empties the undo history and puts the cursor at the end, so an undo
        // afterwards can take back only the typed words.
        line->setText(original);
        type(line, QStringLiteral(" e una nota"));
        return;
    }
    auto *text = qobject_cast<QPlainTextEdit *>(edit);
    text->setPlainText(original);
    text->moveCursor(QTextCursor::End);
    type(text, QStringLiteral("prima riga"));
    // The second line makes Home differ from Ctrl+Home: from the end of "seconda riga" the first
    // goes to the start of that line, the second to the start of the whole text.
    QTest::keyClick(text, Qt::Key_Return);
    type(text, QStringLiteral("seconda riga"));
}

// A key delivered to the edit alone: straight to its event handler, past
// the shortcuts and event filters that sending it through the application
// would try first.
void sendToTheEditAlone(QWidget *edit, QKeyCombination key)
{
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent event(type, key.key(), key.keyboardModifiers());
        // event is protected in the edit classes and public in QObject; the call is virtual, so
        // through the base class it still runs the edit's own handler.
        static_cast<QObject *>(edit)->event(&event);
    }
}

} // namespace

// Lets QTest store a Start in a data column and fetch it again. It has to stand outside the
// unnamed namespace and before the first column that uses the type.
Q_DECLARE_METATYPE(Start)

class TestDiario : public QObject
{
    Q_OBJECT

private slots:
    // QTest calls init and cleanup around each data row as well as each plain test, so no row sees
    // the files or fields of another. Inside the fixture the seams, being a member, are there
    // before the constructor body makes the screens and remain until the destructor body has
    // destroyed them.
    void init() { f = std::make_unique<EditorFixture>(); }
    void cleanup() { f.reset(); }

    void shownForThreePages();
    void browsing_data();
    void browsing();
    void browsingFailureKeepsFields();
    void goneDiaryStaysGone_data();
    void goneDiaryStaysGone();
    void unknownFlagLeavesCheckBox();
    void enterRing();
    void focusHighlight();
    void statusHints();
    void statusHintsFollowTheFocus();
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
    void tabOrder_data();
    void tabOrder();
    void keysEqualClicks_data();
    void keysEqualClicks();
    void shortcutsEqualClicks_data();
    void shortcutsEqualClicks();
    void shortcutsNamedForEveryone();
    void editingKeysStayWithTheField_data();
    void editingKeysStayWithTheField();
    void escapeDoesNothing();
    void f1OpensTheTopicInFront();

private:
    // Belongs to the test object and not to the fixture, so it stays in place while startFrom
    // throws one fixture away and builds the next within a single test.
    const standins::CostsStandIn m_cheapCosts{Sodium::minimumCosts()};
    // Replaces the fixture, so widget pointers obtained before a call are dangling after it and
    // have to be looked up again.
    void startFrom(Start start, const char *focus);
    QStringList outcome(const std::function<void()> &run);

    std::unique_ptr<EditorFixture> f;
};

// Walks one diary from the new page to the last and one step back, checking that the fields follow
// the position label. The path is new page, 1, 3, then 3 again because the last page has no
// successor, then 2.
void TestDiario::shownForThreePages()
{
    f->open(threePages());
    QVERIFY(f->editor()->isVisible());
    QCOMPARE(f->editor()->windowTitle(), QStringLiteral(" Ombrivo - Compilazione diario"));
    QCOMPARE(f->label("lblNome"), QStringLiteral("Viaggi"));
    QCOMPARE(f->text("txtTitolo"), QString());
    // A new page comes with a date already filled in. The comparison with a constant holds only
    // while the date the editor reads is a fixed one and not today's.
    QCOMPARE(f->text("txtData"), QStringLiteral("05/03/2024"));
    // An empty position label marks a page that is not in the archive yet; other tests rely on it
    // to tell a new page from a stored one.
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

// Each row gives the number of pages in the file, the position label before the command, the
// command, the label after it and whether the empty-archive message comes up. The archive changes
// under the open editor, so label 2 with zero pages is a legal start: the editor has to go by the
// file as it is now.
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
    // On an empty archive the next command clears the label, while first and last keep it.
    QTest::newRow("next, empty, label emptied") << 0 << "2"
                                                << "cmdAvanti"
                                                << "" << true;
    // At label 1 the previous command stays put silently, even with an empty archive; from a new
    // page or from 3 the same archive brings up the message.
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
    // The ends do not wrap: next on 3 stays on 3, and previous on 1 stays on 1, both without a
    // message.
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

    // Numbers start at 1, so page i holds "Autore i", which the last check counts on. With zero
    // pages the file is empty but exists, which is a different case from a missing diary.
    QByteArray bytes;
    for (int i = 1; i <= pages; ++i)
        bytes += numberedPage(i);
    f->open(bytes);
    // Reach the starting label the way a user would, then make the archive
    // what the row needs.
    if (!before.isEmpty()) {
        // Opens three pages under the same name, hence the same path, and presses next as many
        // times as the label says: for 2, from the new page to 1 and then to 2. The file is then
        // overwritten with the row's pages without telling the editor.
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
    // Label and fields are checked separately. Where next empties the label, the author must still
    // be the old one, and the same holds when the label keeps its number; otherwise the author has
    // to match the new number, "Autore 3" for label 3.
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

void TestDiario::goneDiaryStaysGone_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::newRow("browse") << QByteArrayLiteral("cmdPrimo");
    QTest::newRow("save") << QByteArrayLiteral("cmdSalva");
}

// A diary deleted (in another copy, say) while the editor shows it: browsing
// and saving say so, and neither makes it again.
void TestDiario::goneDiaryStaysGone()
{
    QFETCH(QByteArray, command);
    // The file is never written: show is used instead of open, so the editor gets the path of a
    // diary that does not exist, which stands for one deleted meanwhile.
    const QString path = f->seams.folder.file(QStringLiteral("Sparito.dia"));
    f->show(path, QStringLiteral("Sparito"));
    for (const char *field : {"txtAutore", "txtTitolo", "txtData"})
        f->edit(field)->setText(QStringLiteral("12/03/2024"));
    f->click(command.constData());
    QVERIFY(!QFileInfo::exists(path));
    QCOMPARE(messages(), QList<Message>{warningBox(
                             QStringLiteral("Il diario \"Sparito\" non esiste più: è stato eliminato o spostato."))});
    QCOMPARE(f->label("lblPosizione"), QString());
}

// Only a recognised flag changes the check box. Page 1 ticks it with "Sì"; page 2 has three zero
// bytes and page 3 "Si" without the accent, so both keep the tick; page 4 clears it. The order
// matters, as an unknown flag proves something only after a page that ticked the box.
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
    // The first name is repeated at the end, so the sixth step compares with ring[6] and checks
    // the way back from the notes to the author. The reserved text is left out; Enter there starts
    // a new line.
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
    // Sends the event straight to the widget, so the test does not depend on where the real
    // pointer is. The position is in the widget's own coordinates and is mapped to the screen for
    // the global one.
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
    // Unlike the edits and the author's caption, the background and the diary's name clear the
    // hint.
    move(f->find("bkgArea"));
    QCOMPARE(f->label("panInfo"), QString());
    move(f->find("cmdNonPagati"));
    QCOMPARE(f->label("panInfo"), QStringLiteral("Visualizza l'elenco delle pagine del diario da completare."));
    move(f->find("lblNome"));
    QCOMPARE(f->label("panInfo"), QString());
}

// A command reached with the keyboard shows its hint as the mouse over it
// does, with the same texts; a field reached leaves the hint as it is, as
// the mouse over it does, and so does the focus leaving a command.
void TestDiario::statusHintsFollowTheFocus()
{
    startFrom(Start::Page2, "txtTitolo");
    const QString start = QStringLiteral("Pronto per archiviare una nuova scheda...");
    QCOMPARE(f->label("panInfo"), start);
    // The steps run in order and an expected hint may depend on the one before: txtNote expects
    // the text of cmdSalva, and txtPassword that of cmdEsci, because a field leaves the hint
    // alone.
    const std::pair<const char *, QString> steps[] = {
        {"txtAutore", start},
        {"cmdSalva", QStringLiteral("Salva la scheda corrente in archivio.")},
        {"txtNote", QStringLiteral("Salva la scheda corrente in archivio.")},
        {"chkCompletato",
         QStringLiteral("Spunta questa casella per annotare che la pagina del diario è stata completata.")},
        {"cmdNuovo", QStringLiteral("Prepara la schermata per l'inserimento di una nuova scheda.")},
        {"cmdAvanti", QStringLiteral("Visualizza la scheda successiva in archivio.")},
        {"cmdEsci", QStringLiteral("Esci da questa schermata di lavoro.")},
        {"txtPassword", QStringLiteral("Esci da questa schermata di lavoro.")},
    };
    for (const auto &[name, hint] : steps) {
        f->find(name)->setFocus(Qt::TabFocusReason);
        QCOMPARE(f->editor()->focusWidget(), f->find(name));
        QCOMPARE(f->label("panInfo"), hint);
    }
    // Tab itself, from the last field to the first command and on.
    f->find("chkCompletato")->setFocus(Qt::TabFocusReason);
    // These Tab presses follow the order checked in tabOrder: from the check box to cmdNuovo, then
    // cmdSalva. A new command placed between them would change the hints expected here.
    QTest::keyClick(f->find("chkCompletato"), Qt::Key_Tab);
    QCOMPARE(f->label("panInfo"), QStringLiteral("Prepara la schermata per l'inserimento di una nuova scheda."));
    QTest::keyClick(f->find("cmdNuovo"), Qt::Key_Tab);
    QCOMPARE(f->label("panInfo"), QStringLiteral("Salva la scheda corrente in archivio."));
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
    // The section and one key are in lower case and still found, and the blanks around Anna do not
    // reach the field. The bytes C3 A0 are "à" in UTF-8, the encoding the file has to be read in.
    writeFile(f->seams.folder.file(QStringLiteral("Impostazioni.ini")),
              "[Altro]\nChiave=1\n[diario]\nautore=  Anna \nLuogo=Citt\xC3\xA0\n");
    f->open(threePages());
    // Values are taken as written; only letter case of names is ignored.
    QCOMPARE(f->text("txtAutore"), QStringLiteral("Anna"));
    QCOMPARE(f->text("txtLuogo"), QStringLiteral("Città"));

    // A missing file gives empty fields.
    QVERIFY(QFile::remove(f->seams.folder.file(QStringLiteral("Impostazioni.ini"))));
    // Defaults are read when a diary is shown, so the editor is hidden first and then shown anew
    // without the file.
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
    // Blanks and a tab surround the values, and the file has to hold them trimmed: "  Marco Rossi
    // " becomes "Marco Rossi". The other section, written beforehand, has to survive the rewrite.
    f->edit("txtAutore")->setText(QStringLiteral("  Marco Rossi  "));
    f->edit("txtLuogo")->setText(QStringLiteral("\tNapoli "));
    f->click("cmdEsci");
    QVERIFY(!f->editor()->isVisible());
    QVERIFY(Screens::avvio()->isVisible());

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
    // A folder with the name of the settings file makes the write fail. Losing the defaults must
    // not keep the user in the editor: it closes all the same, and no message comes up.
    QVERIFY(QDir().mkpath(f->seams.folder.file(QStringLiteral("Impostazioni.ini"))));
    f->open(threePages());
    f->edit("txtAutore")->setText(QStringLiteral("Anna"));
    f->editor()->close(); // the window's close box
    QVERIFY(!f->editor()->isVisible());
    QVERIFY(Screens::avvio()->isVisible());
    QVERIFY(MessageDlg::takeRecords().isEmpty());
}

void TestDiario::previewAndPrintRefusedWhileHidden()
{
    f->open(threePages());
    // A diary opens with its reserved text hidden, so both commands are refused without further
    // preparation. The messages are recorded in the order of the clicks, the preview's first.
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
    // The focus widget may be null here, and the cast then gives null too. What is ruled out is
    // that a line edit takes over the focus from the text that has just been hidden.
    QVERIFY(!qobject_cast<QLineEdit *>(focus));

    // Revealed again, with the focus in another field this time.
    f->edit("txtPassword")->insert(QStringLiteral("segreta"));
    // insert adds to what the field holds, so this second check succeeds only if the first one
    // left the field empty: two copies in a row would not match the stored password.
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
    // One page was there and the save adds one, so the file has two page sizes; an overwrite in
    // place would leave one. The old page and the other diary are then compared byte for byte.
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
    QTest::addColumn<bool>("byEnter");
    QTest::newRow("search") << QByteArray("cmdTrova") << QStringLiteral("TfrmTrovaPagina") << false;
    QTest::newRow("to complete") << QByteArray("cmdNonPagati") << QStringLiteral("TfrmSegnalati") << false;
    QTest::newRow("search, Enter") << QByteArray("cmdTrova") << QStringLiteral("TfrmTrovaPagina") << true;
    QTest::newRow("to complete, Enter") << QByteArray("cmdNonPagati") << QStringLiteral("TfrmSegnalati") << true;
}

void TestDiario::pageChosenInAListComesBack()
{
    QFETCH(QByteArray, command);
    QFETCH(QString, dialog);
    QFETCH(bool, byEnter);
    const QString path = f->open(threePages()); // page 2 is completed
    // Called with the window when the command opens it. A failed QVERIFY or QCOMPARE in it returns
    // from the lambda alone, and the checks after the click still run.
    ModalDialog::setStandIn([&](QDialog &window) {
        QCOMPARE(QString::fromLatin1(window.metaObject()->className()), dialog);
        if (auto *search = window.findChild<QAbstractButton *>(QStringLiteral("btnCerca")))
            QTest::mouseClick(search, Qt::LeftButton);
        auto *list = fixtures::find<QAbstractItemView>(&window, "lstRecords");
        // The last row must be page 3 in both lists. Among the pages to complete it is not the
        // third row, since page 2 is completed, so taking the row number for the page number would
        // bring back the wrong page.
        const QModelIndex last = list->model()->index(list->model()->rowCount() - 1, 0);
        QVERIFY(last.isValid());
        QVERIFY(last.data().toString().contains(QStringLiteral("Titolo 3")));
        list->setCurrentIndex(last);
        if (byEnter) {
            list->setFocus(Qt::TabFocusReason);
            QTest::keyClick(list, Qt::Key_Return);
        } else {
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualRect(last).center());
        }
    });
    f->click(command.constData());
    QCOMPARE(f->label("lblPosizione"), QStringLiteral("3"));
    QCOMPARE(f->text("txtTitolo"), QStringLiteral("Titolo 3"));
    QVERIFY(f->editor()->ReservedTextHidden());
    f->edit("txtNote")->setText(QStringLiteral("cambiata"));
    f->click("cmdSalva");
    const QByteArray bytes = readFile(path);
    QCOMPARE(bytes.size(), 3 * PageSize);
    // Page 3 starts at 2 * PageSize, and its note is read 5356 bytes further on. The nine bytes
    // are the eight of "cambiata" and a zero; the length is given because a plain string would end
    // before that zero.
    QCOMPARE(bytes.mid(2 * PageSize + 5356, 9), QByteArray("cambiata\0", 9));
}

// A fresh editor in the given state, in front, with the focus on the given
// control.
void TestDiario::startFrom(Start start, const char *focus)
{
    // Without this line make_unique would build the new fixture before the assignment destroys the
    // old one, and the old destructor would call Screens::destroyAll after the new createAll.
    f.reset();
    f = std::make_unique<EditorFixture>();
    WriteStoredPassword(QStringLiteral("segreta"));
    f->open(start == Start::EmptyDiary ? QByteArray() : threePages());
    if (start != Start::NewPage && start != Start::EmptyDiary) {
        f->click("cmdAvanti");
        f->click("cmdAvanti");
    }
    // Both states have the password typed; only Page2Revealed goes on to press cmdOK, which leaves
    // the other just before the check.
    if (start == Start::Page2Revealed || start == Start::Page2PasswordTyped)
        f->edit("txtPassword")->setText(QStringLiteral("segreta"));
    if (start == Start::Page2Revealed)
        f->click("cmdOK");
    // Shortcuts and focus need an active window. A failure here returns from startFrom alone, and
    // the calling test goes on.
    QVERIFY(QTest::qWaitForWindowActive(f->editor()));
    f->find(focus)->setFocus(Qt::TabFocusReason);
    // Takes the messages the preparation may have raised, so outcome lists only those of the
    // command.
    messages();
}

// What running a command led to: the windows opened over the editor, the
// messages, the page on view, the reserved text, the focus, the screens.
QStringList TestDiario::outcome(const std::function<void()> &run)
{
    QStringList seen;
    // Notes the class of each window, its title if it has a lblTitolo label, and its parent, as in
    // "TfrmGuida Gestione dei diari over TfrmDiario". The window needs a parent widget, whose name
    // is read without a check.
    ModalDialog::setStandIn([&](QDialog &dialog) {
        QString what = QString::fromLatin1(dialog.metaObject()->className());
        if (auto *title = dialog.findChild<QLabel *>(QStringLiteral("lblTitolo")))
            what += u' ' + title->text();
        seen << what + u" over " + dialog.parentWidget()->objectName();
    });
    run();
    // The callback above refers to seen, which is gone once this function returns, so one that
    // refers to nothing replaces it.
    ModalDialog::setStandIn([](QDialog &) {});
    // Windows stand before messages in the list, whatever their order in time, so the result does
    // not tell which came first.
    for (const Message &message : messages())
        seen << QString::number(int(message.first)) + u' ' + message.second;
    // Asks the editor for its focus widget and not the application, because the editor still names
    // a control after it has been hidden, as cmdEsci does. One must have been focused before,
    // since the pointer is used without a check.
    seen << u"page " + f->label("lblPosizione") << u"title " + f->text("txtTitolo")
         << (f->editor()->ReservedTextHidden() ? u"text hidden"_s : u"text shown"_s)
         << u"focus " + f->editor()->focusWidget()->objectName()
         << (f->editor()->isVisible() ? u"editor shown"_s : u"editor hidden"_s)
         << (Screens::avvio()->isVisible() ? u"hub shown"_s : u"hub hidden"_s);
    return seen;
}

void TestDiario::tabOrder_data()
{
    QTest::addColumn<Start>("start");
    QTest::addColumn<QStringList>("order");
    // Shared by both rows, since revealing the text changes only the part before: txtPassword and
    // cmdOK give their places to txtTesto and btnNascondi. Nine stops there and thirteen commands
    // make 22.
    const QStringList commands{u"cmdNuovo"_s,     u"cmdSalva"_s,    u"cmdTrova"_s,  u"cmdAnteprima"_s, u"cmdStampa"_s,
                               u"cmdPrimo"_s,     u"cmdIndietro"_s, u"cmdAvanti"_s, u"cmdUltimo"_s,    u"cmdExcel"_s,
                               u"cmdNonPagati"_s, u"cmdGuida"_s,    u"cmdEsci"_s};
    QTest::newRow("text hidden") << Start::Page2PasswordTyped
                                 << QStringList{u"txtAutore"_s,       u"txtTitolo"_s,   u"txtData"_s,
                                                u"txtLuogo"_s,        u"txtPassword"_s, u"cmdOK"_s,
                                                u"txtDestinatario"_s, u"txtNote"_s,     u"chkCompletato"_s} +
                                        commands;
    QTest::newRow("text shown") << Start::Page2Revealed
                                << QStringList{u"txtAutore"_s,       u"txtTitolo"_s, u"txtData"_s,
                                               u"txtLuogo"_s,        u"txtTesto"_s,  u"btnNascondi"_s,
                                               u"txtDestinatario"_s, u"txtNote"_s,   u"chkCompletato"_s} +
                                       commands;
}

// The fields in reading order, then the thirteen commands in reading order;
// Tab leaves the reserved text like any other field.
void TestDiario::tabOrder()
{
    QFETCH(Start, start);
    QFETCH(QStringList, order);
    startFrom(start, "txtAutore");
    QCOMPARE(tabCycle(f->find("txtAutore")), order);
    QVERIFY(!f->find<QPlainTextEdit>("txtTesto")->toPlainText().contains(u'\t'));
}

void TestDiario::keysEqualClicks_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<Start>("start");
    // The thirteen commands start from page 2 of three, where browsing has somewhere to go in both
    // directions. The rows after the loop add other states, such as a save from a new page, print
    // with the text revealed, or an empty diary.
    for (const char *name : {"cmdNuovo", "cmdSalva", "cmdTrova", "cmdAnteprima", "cmdStampa", "cmdPrimo", "cmdIndietro",
                             "cmdAvanti", "cmdUltimo", "cmdExcel", "cmdNonPagati", "cmdGuida", "cmdEsci"})
        QTest::newRow(name) << QByteArray(name) << Start::Page2;
    QTest::newRow("cmdSalva, new page") << QByteArray("cmdSalva") << Start::NewPage;
    QTest::newRow("cmdAnteprima, revealed") << QByteArray("cmdAnteprima") << Start::Page2Revealed;
    QTest::newRow("cmdStampa, revealed") << QByteArray("cmdStampa") << Start::Page2Revealed;
    QTest::newRow("cmdUltimo, empty diary") << QByteArray("cmdUltimo") << Start::EmptyDiary;
    QTest::newRow("btnNascondi") << QByteArray("btnNascondi") << Start::Page2Revealed;
    QTest::newRow("cmdOK") << QByteArray("cmdOK") << Start::Page2PasswordTyped;
}

// Space and Enter on a focused command do exactly what its click does,
// refusals and warnings included; held down, they run it once.
void TestDiario::keysEqualClicks()
{
    QFETCH(QByteArray, command);
    QFETCH(Start, start);
    const Press ways[] = {Press::Click, Press::Space, Press::Enter, Press::HeldSpace, Press::HeldEnter};
    QList<QStringList> outcomes;
    for (const Press how : ways) {
        // A new editor for each way, because a command changes what the next would find: cmdSalva
        // writes the archive, cmdEsci hides the window.
        startFrom(start, command.constData());
        outcomes << outcome([&] { press(f->find<QAbstractButton>(command.constData()), how); });
    }
    // The click came first, so it is outcomes[0]. A command that opens a window adds one entry for
    // each opening, and a held key that ran it twice would give a longer list than the click.
    for (qsizetype way = 1; way < outcomes.size(); ++way)
        QVERIFY2(outcomes[way] == outcomes[0],
                 qPrintable(QStringLiteral("key way %1: %2\nclick: %3")
                                .arg(way)
                                .arg(outcomes[way].join(u" | "), outcomes[0].join(u" | "))));
}

void TestDiario::shortcutsEqualClicks_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QKeySequence>("key");
    QTest::addColumn<Start>("start");
    QTest::addColumn<QByteArray>("focus");
    // focus names the control in use when the key is pressed. It varies so that the shortcuts are
    // tried from line edits, the reserved text, the check box and a command button.
    const struct
    {
        const char *row;
        const char *command;
        QKeySequence key;
        Start start;
        const char *focus;
    } rows[] = {
        {"new page", "cmdNuovo", Qt::CTRL | Qt::Key_N, Start::Page2, "txtNote"},
        {"save refused", "cmdSalva", Qt::CTRL | Qt::Key_S, Start::NewPage, "txtTitolo"},
        {"save", "cmdSalva", Qt::CTRL | Qt::Key_S, Start::Page2, "txtTitolo"},
        {"search", "cmdTrova", Qt::CTRL | Qt::Key_F, Start::Page2, "txtAutore"},
        {"print refused", "cmdStampa", Qt::CTRL | Qt::Key_P, Start::Page2, "txtTitolo"},
        {"print", "cmdStampa", Qt::CTRL | Qt::Key_P, Start::Page2Revealed, "txtTesto"},
        {"first", "cmdPrimo", Qt::ALT | Qt::Key_Home, Start::Page2, "txtTitolo"},
        {"first, empty diary", "cmdPrimo", Qt::ALT | Qt::Key_Home, Start::EmptyDiary, "txtTitolo"},
        {"first from the reserved text", "cmdPrimo", Qt::ALT | Qt::Key_Home, Start::Page2Revealed, "txtTesto"},
        {"first, keypad", "cmdPrimo", Keypad(Qt::Key_Home), Start::Page2, "txtAutore"},
        {"previous", "cmdIndietro", Qt::ALT | Qt::Key_PageUp, Start::Page2, "txtData"},
        {"previous from the reserved text", "cmdIndietro", Qt::ALT | Qt::Key_PageUp, Start::Page2Revealed, "txtTesto"},
        {"previous, keypad", "cmdIndietro", Keypad(Qt::Key_PageUp), Start::Page2, "txtTesto"},
        {"next", "cmdAvanti", Qt::ALT | Qt::Key_PageDown, Start::Page2, "chkCompletato"},
        {"next, empty diary", "cmdAvanti", Qt::ALT | Qt::Key_PageDown, Start::EmptyDiary, "txtTitolo"},
        {"next, keypad", "cmdAvanti", Keypad(Qt::Key_PageDown), Start::Page2Revealed, "txtNote"},
        {"last", "cmdUltimo", Qt::ALT | Qt::Key_End, Start::Page2, "txtLuogo"},
        {"last from the reserved text", "cmdUltimo", Qt::ALT | Qt::Key_End, Start::Page2Revealed, "txtTesto"},
        {"last, keypad", "cmdUltimo", Keypad(Qt::Key_End), Start::Page2PasswordTyped, "txtPassword"},
        {"last, keypad, from a command", "cmdUltimo", Keypad(Qt::Key_End), Start::Page2, "cmdNuovo"},
        {"export", "cmdExcel", Qt::CTRL | Qt::Key_E, Start::Page2, "txtNote"},
        {"help", "cmdGuida", Qt::Key_F1, Start::Page2, "txtPassword"},
    };
    for (const auto &r : rows)
        QTest::newRow(r.row) << QByteArray(r.command) << r.key << r.start << QByteArray(r.focus);
}

// Each shortcut does what its command's click does, from whatever field the
// user is in.
void TestDiario::shortcutsEqualClicks()
{
    QFETCH(QByteArray, command);
    QFETCH(QKeySequence, key);
    QFETCH(Start, start);
    QFETCH(QByteArray, focus);
    // Both runs start from the same state and the same focus, as the focus is one of the things
    // outcome lists. The click goes first and supplies the expected value.
    startFrom(start, focus.constData());
    const QStringList clicked = outcome([&] { f->click(command.constData()); });
    startFrom(start, focus.constData());
    const QStringList pressed = outcome([&] { shortcut(f->editor(), key); });
    QCOMPARE(pressed, clicked);
}

// Each shortcut is the command's own, so screen readers announce it, and its
// tooltip names it; the hints and descriptions stay as they were.
void TestDiario::shortcutsNamedForEveryone()
{
    f->open(threePages());
    const std::tuple<const char *, QString, QKeySequence> commands[] = {
        {"cmdNuovo", QStringLiteral("Nuova pagina"), Qt::CTRL | Qt::Key_N},
        {"cmdSalva", QStringLiteral("Salva"), Qt::CTRL | Qt::Key_S},
        {"cmdTrova", QStringLiteral("Trova"), Qt::CTRL | Qt::Key_F},
        {"cmdStampa", QStringLiteral("Stampa"), Qt::CTRL | Qt::Key_P},
        {"cmdPrimo", QStringLiteral("Prima pagina"), Qt::ALT | Qt::Key_Home},
        {"cmdIndietro", QStringLiteral("Pagina precedente"), Qt::ALT | Qt::Key_PageUp},
        {"cmdAvanti", QStringLiteral("Pagina successiva"), Qt::ALT | Qt::Key_PageDown},
        {"cmdUltimo", QStringLiteral("Ultima pagina"), Qt::ALT | Qt::Key_End},
        {"cmdExcel", QStringLiteral("Esporta in Excel"), Qt::CTRL | Qt::Key_E},
        {"cmdGuida", QStringLiteral("Guida"), Qt::Key_F1},
    };
    for (const auto &[name, meaning, key] : commands) {
        auto *command = f->find<QAbstractButton>(name);
        QCOMPARE(command->shortcut(), key);
        // The tooltip has the key in the platform's own form, while the binding announced to
        // screen readers below is the portable form, such as "Ctrl+S".
        QCOMPARE(command->toolTip(), meaning + u" (" + key.toString(QKeySequence::NativeText) + u')');
        QAccessibleInterface *button = QAccessible::queryAccessibleInterface(command);
        QCOMPARE(button->role(), QAccessible::Button);
        QCOMPARE(button->text(QAccessible::Name), meaning);
        QCOMPARE(button->text(QAccessible::Description), command->statusTip());
        QCOMPARE(button->actionInterface()->keyBindingsForAction(QAccessibleActionInterface::pressAction()),
                 QStringList{key.toString()});
    }
    // The commands without a shortcut of their own say nothing more.
    for (const char *name : {"cmdAnteprima", "cmdNonPagati", "cmdEsci", "btnNascondi"})
        QVERIFY2(f->find<QAbstractButton>(name)->shortcut().isEmpty(), name);
    // Checked against the literal text, because the loop compares the description only with the
    // status tip, and the two could change together.
    QCOMPARE(f->find("cmdSalva")->statusTip(), QStringLiteral("Salva la scheda corrente in archivio."));
}

void TestDiario::editingKeysStayWithTheField_data()
{
    QTest::addColumn<QKeySequence>("key");
    // None of these has Alt, which the browsing shortcuts use: Alt+PageDown turns the page, while
    // PageDown and Ctrl+PageDown belong to the edit.
    const QKeyCombination keys[] = {
        Qt::CTRL | Qt::Key_Home,
        Qt::CTRL | Qt::Key_End,
        Qt::CTRL | Qt::Key_Left,
        Qt::CTRL | Qt::Key_Right,
        QKeyCombination(Qt::Key_Home),
        QKeyCombination(Qt::Key_End),
        QKeyCombination(Qt::Key_PageUp),
        QKeyCombination(Qt::Key_PageDown),
        Qt::CTRL | Qt::Key_PageUp,
        Qt::CTRL | Qt::Key_PageDown,
        Qt::CTRL | Qt::SHIFT | Qt::Key_Home,
        Qt::CTRL | Qt::SHIFT | Qt::Key_End,
        Qt::CTRL | Qt::Key_A,
        Qt::CTRL | Qt::Key_C,
        Qt::CTRL | Qt::Key_V,
        Qt::CTRL | Qt::Key_X,
        Qt::CTRL | Qt::Key_Z,
        Qt::CTRL | Qt::Key_Y,
    };
    for (const QKeyCombination key : keys)
        QTest::newRow(qPrintable(QKeySequence(key).toString())) << QKeySequence(key);
    // The keypad's forms of the moving keys, Num Lock off.
    const Qt::KeyboardModifiers KeypadModifiers[] = {Qt::KeypadModifier, Qt::ControlModifier | Qt::KeypadModifier};
    for (const Qt::Key key : {Qt::Key_Home, Qt::Key_End, Qt::Key_PageUp, Qt::Key_PageDown}) {
        for (const Qt::KeyboardModifiers modifiers : KeypadModifiers) {
            const QKeyCombination combination(modifiers, key);
            QTest::newRow(qPrintable(u"keypad "_s + QKeySequence(combination).toString())) << QKeySequence(combination);
        }
    }
}

// Every key that an edit uses to move its cursor, select, copy, paste or
// undo does in each edit of the editor what it does to that edit alone:
// the page on view, the other fields and the reserved text stay, and the
// text just typed is kept.
void TestDiario::editingKeysStayWithTheField()
{
    QFETCH(QKeySequence, key);
    // The reserved text and the password field are not on view together, so two states are needed
    // to reach both.
    for (const Start start : {Start::Page2Revealed, Start::Page2PasswordTyped}) {
        startFrom(start, "txtAutore");
        QList<QWidget *> edits;
        for (QWidget *edit : f->editor()->findChildren<QWidget *>()) {
            if ((qobject_cast<QLineEdit *>(edit) || qobject_cast<QPlainTextEdit *>(edit)) && edit->isVisible())
                edits << edit;
        }
        // The six page fields and either the reserved text or the password.
        QCOMPARE(edits.size(), 7);
        for (QWidget *edit : std::as_const(edits)) {
            const QString name = edit->objectName();
            edit->setFocus(Qt::TabFocusReason);
            const QString original = qobject_cast<QLineEdit *>(edit)
                                         ? qobject_cast<QLineEdit *>(edit)->text()
                                         : qobject_cast<QPlainTextEdit *>(edit)->toPlainText();
            // First run: the key goes past the editor's shortcuts, which gives the reference for
            // what it does to this edit by itself.
            typeInto(edit, original);
            sendToTheEditAlone(edit, key[0]);
            const QString alone = editState(edit);

            // The editor apart from this edit: what a command would change.
            const auto rest = [&](const std::function<void()> &run) {
                // outcome lists the title, and a key such as Ctrl+V may rightly change it when the
                // title is the edit under test, so that line is dropped for txtTitolo alone. The
                // other line edits are added, as outcome reads no field but the title.
                QStringList seen = outcome(run);
                if (name == u"txtTitolo"_s)
                    seen.removeIf([](const QString &line) { return line.startsWith(u"title "_s); });
                for (QWidget *other : std::as_const(edits)) {
                    if (auto *line = qobject_cast<QLineEdit *>(other); line && other != edit)
                        seen << other->objectName() + u' ' + line->text();
                }
                return seen;
            };
            // Second run, from the same text, cursor and clipboard as the first, so a difference
            // comes from the way the key was delivered.
            typeInto(edit, original);
            const QStringList before = rest([] {});
            const QStringList pressed = rest([&] { shortcut(f->editor(), key); });
            QVERIFY2(pressed == before, qPrintable(name + u": " + pressed.join(u" | ")));
            // The check before shows that nothing around the edit changed; this one shows that the
            // edit reacted as it did alone. A shortcut that swallowed the key could pass the first
            // but would fail here for a key that changes the edit.
            QCOMPARE(editState(edit), alone);
            QCOMPARE(f->label("lblPosizione"), QStringLiteral("2"));
            // The focus goes to txtAutore, or to txtTitolo when txtAutore is the edit just tested.
            // Putting the text back leaves the page as startFrom showed it for the next edit.
            f->edit(name == u"txtAutore"_s ? "txtTitolo" : "txtAutore")->setFocus(Qt::TabFocusReason);
            if (auto *line = qobject_cast<QLineEdit *>(edit))
                line->setText(original);
            else
                qobject_cast<QPlainTextEdit *>(edit)->setPlainText(original);
        }
    }
}

void TestDiario::escapeDoesNothing()
{
    for (const char *focus : {"txtTitolo", "cmdEsci"}) {
        startFrom(Start::Page2, focus);
        // Doing nothing means the same outcome as an empty action, the focus and the visible
        // windows included.
        const QStringList before = outcome([] {});
        QCOMPARE(outcome([&] { shortcut(f->editor(), Qt::Key_Escape); }), before);
        QVERIFY(f->editor()->isVisible());
    }
}

// F1 opens the help topic of the window in front, over it: the editor's,
// and the export's while the export is open over the editor.
void TestDiario::f1OpensTheTopicInFront()
{
    startFrom(Start::Page2, "txtTitolo");
    QStringList opened;
    // The callback is entered again from within: when the export window comes, it is recorded,
    // brought to the front and sent F1, and the help window that opens arrives here too. Recording
    // has to come before the key, or the help would stand ahead of the export in the list.
    ModalDialog::setStandIn([&](QDialog &dialog) {
        QString what = QString::fromLatin1(dialog.metaObject()->className());
        if (auto *title = dialog.findChild<QLabel *>(QStringLiteral("lblTitolo")))
            what += u' ' + title->text();
        opened << what + u" over " + dialog.parentWidget()->objectName();
        if (qobject_cast<TfrmExpDiario *>(&dialog)) {
            activate(&dialog);
            QVERIFY(QTest::qWaitForWindowActive(&dialog));
            shortcut(&dialog, Qt::Key_F1);
        }
    });
    shortcut(f->editor(), Qt::Key_F1);
    f->click("cmdExcel");
    // First the editor's own help, then the export, then the export's help with the export as
    // parent. A last entry over TfrmDiario would mean that the editor behind had answered the key.
    QCOMPARE(opened, (QStringList{u"TfrmGuida Gestione dei diari over TfrmDiario"_s, u"TfrmExpDiario over TfrmDiario"_s,
                                  u"TfrmGuida Esportazione diario in Microsoft Excel over TfrmExpDiario"_s}));
    QCOMPARE(messages(), QList<Message>());
}

OMBRIVO_GUI_TEST_MAIN(TestDiario)
#include "tst_diario.moc"
