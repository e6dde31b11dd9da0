/*
 * Drives the editor's commands on a small archive and then compares the file, often byte by byte,
 * with what a save should have written. A new fixture is built before each run; a test opens an
 * archive, fills fields or browses, clicks a command and reads back the file, the position label
 * and the recorded messages. A page without a position is new and a save appends it, while a page
 * with one is overwritten in place. The reserved text opens only with the access password, which a
 * test must store before it types it.
 */
#include "EditorFixture.h"
#include "support/StandIns.h"

#include "access/PasswordFile.h"

#include <QDir>

using namespace fixtures;

namespace {
// Shown when a save appends a page; the text below belongs to a save that overwrites one. The
// tests use the two to tell which path was taken.
const QString Inserted = QStringLiteral("La scheda corrente è stata inserita in archivio.");
const QString Saved = QStringLiteral("Le modifiche apportate alla scheda corrente sono state salvate in archivio.");
} // namespace

// New page, save, and hiding and revealing the reserved text.
class TestSalva : public QObject
{
    Q_OBJECT

private slots:
    void init() { f = std::make_unique<EditorFixture>(); }
    void cleanup() { f.reset(); }

    void mandatoryFields_data();
    void mandatoryFields();
    void firstPageIntoEmptyArchive();
    void appendThenOverwrite();
    void overwriteRewritesOnlyItsBytes();
    void completedFlagBytes_data();
    void completedFlagBytes();
    void textsStoredAsTyped();
    void nuovoKeepsAuthorAndPlace();
    void unwritableArchive_data();
    void unwritableArchive();
    void pageGoneFromArchiveIsNotWrittenPastTheEnd();

    void revealAndHide_data();
    void revealAndHide();
    void wrongPassword();
    void okEnabledOnlyOnNonBlank();
    void unreadablePasswordFile();
    void revealedStateSurvivesBrowsingAndSave();
    void hiddenTextKeptWhenSaved();
    void secondSaveKeepsTheNewText();
    void nuovoHidesAgain();
    void previewAllowedOnceShown();

private:
    const standins::CostsStandIn m_cheapCosts{Sodium::minimumCosts()};
    // Sets just the three fields a save insists on; the others stay as the editor has them.
    void fill(const QString &autore, const QString &titolo, const QString &data)
    {
        f->edit("txtAutore")->setText(autore);
        f->edit("txtTitolo")->setText(titolo);
        f->edit("txtData")->setText(data);
    }
    // Makes no check of the outcome, because tests also type wrong passwords here. The stored
    // password is left to each test as well, since one of them needs a file that can't be read.
    void reveal(const QString &typed = QStringLiteral("segreta"))
    {
        QLineEdit *password = f->edit("txtPassword");
        password->setFocus();
        password->insert(typed); // typed text may hold letters that have no key of their own
        QTest::keyClick(password, Qt::Key_Return);
    }
    std::unique_ptr<EditorFixture> f;
};

// The fields are checked in the order author, title, date, and only the first one missing is
// named: with all three empty the warning speaks of the author. Blanks and tabs alone count as
// missing.
void TestSalva::mandatoryFields_data()
{
    QTest::addColumn<QString>("autore");
    QTest::addColumn<QString>("titolo");
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<QString>("focus");
    const QString autore =
        QStringLiteral("Attenzione: per salvare la scheda è necessario indicare l'autore della pagina.");
    const QString titolo =
        QStringLiteral("Attenzione: per salvare la scheda è necessario indicare il titolo della pagina.");
    const QString data =
        QStringLiteral("Attenzione: per salvare la scheda è necessario indicare la data di compilazione della pagina.");
    QTest::newRow("author blank") << " \t "
                                  << "T"
                                  << "01/01/2024" << autore << "txtAutore";
    QTest::newRow("all missing") << ""
                                 << ""
                                 << "" << autore << "txtAutore";
    QTest::newRow("title and date missing") << "A"
                                            << ""
                                            << "" << titolo << "txtTitolo";
    QTest::newRow("date blank") << "A"
                                << "T"
                                << "   " << data << "txtData";
}

void TestSalva::mandatoryFields()
{
    QFETCH(QString, autore);
    QFETCH(QString, titolo);
    QFETCH(QString, data);
    QFETCH(QString, warning);
    QFETCH(QString, focus);
    const QString path = f->open(threePages());
    fill(autore, titolo, data);
    f->click("cmdSalva");
    const auto records = MessageDlg::takeRecords();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first().kind, MessageDlg::Kind::Warning);
    QCOMPARE(records.first().text, warning);
    QCOMPARE(QApplication::focusWidget()->objectName(), focus);
    // A refused save leaves the archive as it was, and the empty position below shows that the
    // page still counts as new.
    QCOMPARE(readFile(path), threePages());
    QCOMPARE(f->label("lblPosizione"), QString());
}

void TestSalva::firstPageIntoEmptyArchive()
{
    const QString path = f->open(QByteArray());
    fill(QStringLiteral("Anna"), QStringLiteral("Primo giorno"), QStringLiteral("05/03/2024"));
    f->click("cmdSalva");
    QCOMPARE(f->label("lblPosizione"), QStringLiteral("1"));
    const auto records = MessageDlg::takeRecords();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first().kind, MessageDlg::Kind::Information);
    QCOMPARE(records.first().text, Inserted);
    // Never revealed: the reserved text is empty; the rest is zero-filled.
    QCOMPARE(readFile(path), page({"Anna", "Primo giorno", "05/03/2024", "", "", "", "", "No"}));
}

void TestSalva::appendThenOverwrite()
{
    const QString path = f->open(threePages());
    fill(QStringLiteral("Anna"), QStringLiteral("Quarta"), QStringLiteral("05/03/2024"));
    f->click("cmdSalva");
    QCOMPARE(QFileInfo(path).size(), 4 * PageSize);
    QCOMPARE(f->label("lblPosizione"), QStringLiteral("4"));
    QCOMPARE(MessageDlg::takeRecords().first().text, Inserted);
    QCOMPARE(readFile(path).left(3 * PageSize), threePages());

    // The first save gave the page position 4, so this one overwrites it and the file stays at
    // four pages.
    f->edit("txtTitolo")->setText(QStringLiteral("Quarta, corretta"));
    f->click("cmdSalva");
    QCOMPARE(QFileInfo(path).size(), 4 * PageSize);
    QCOMPARE(f->label("lblPosizione"), QStringLiteral("4"));
    QCOMPARE(MessageDlg::takeRecords().first().text, Saved);
    // The title starts at byte 51 of its record. "Quarta, corretta" has 16 characters and its
    // closing zero makes 17; the explicit length keeps that zero in the comparison.
    QCOMPARE(readFile(path).mid(3 * PageSize + 51, 17), QByteArray("Quarta, corretta\0", 17));
}

void TestSalva::overwriteRewritesOnlyItsBytes()
{
    // The 40 bytes after the third page are less than a page. They must survive a save in the
    // middle of the file.
    const QString path = f->open(threePages() + QByteArray(40, 'r'));
    f->click("cmdAvanti");
    f->click("cmdAvanti");
    f->edit("txtNote")->setText(QStringLiteral("corretta"));
    f->click("cmdSalva");
    QCOMPARE(MessageDlg::takeRecords().first().text, Saved);
    QCOMPARE(f->label("lblPosizione"), QStringLiteral("2"));
    const QByteArray before = threePages() + QByteArray(40, 'r');
    const QByteArray after = readFile(path);
    QCOMPARE(after.size(), before.size());
    // A page takes 5610 bytes, so page 2 runs from 5610 to 11219. What lies before and after it
    // must be unchanged.
    QCOMPARE(after.left(5610), before.left(5610));
    QCOMPARE(after.mid(11220), before.mid(11220));
    // The expected page differs from the stored one only in the notes at 5356, where nine bytes
    // are replaced. The reserved text was never on view here, so the save has to write it back as
    // it was.
    QByteArray expected = numberedPage(2, QByteArrayLiteral("S\xEC"));
    expected.replace(5356, 9, QByteArray("corretta\0", 9));
    QCOMPARE(after.mid(5610, 5610), expected);
}

void TestSalva::completedFlagBytes_data()
{
    QTest::addColumn<bool>("checked");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("checked") << true << QByteArray("\x53\xEC\x00", 3);
    QTest::newRow("unchecked") << false << QByteArray("\x4E\x6F\x00", 3);
}

void TestSalva::completedFlagBytes()
{
    QFETCH(bool, checked);
    QFETCH(QByteArray, bytes);
    const QString path = f->open(QByteArray());
    // "D" is no date, yet the save accepts it: the field only has to be filled.
    fill(QStringLiteral("A"), QStringLiteral("T"), QStringLiteral("D"));
    f->find<QCheckBox>("chkCompletato")->setChecked(checked);
    f->click("cmdSalva");
    // The flag takes the last three bytes of the record, 5607 to 5609: two letters and a closing
    // zero.
    QCOMPARE(readFile(path).mid(5607, 3), bytes);
}

void TestSalva::textsStoredAsTyped()
{
    const QString path = f->open(QByteArray());
    fill(QStringLiteral("  Anna"), QStringLiteral("Città e caffè "), QStringLiteral(" 5/3/24"));
    f->edit("txtLuogo")->setText(QStringLiteral("Zürich"));
    f->edit("txtDestinatario")->setText(QStringLiteral("a \u4E2D b"));
    f->click("cmdSalva");
    const QByteArray bytes = readFile(path);
    QCOMPARE(bytes.left(7), QByteArray("  Anna\0", 7));
    // Each field has a fixed start, whatever the length of the one before: author 0, title 51,
    // date 172, place 183, reserved text 234, recipient 5235, notes 5356. The title here has 14
    // characters with its trailing blank, so 15 bytes with the zero.
    QCOMPARE(bytes.mid(51, 15), QByteArray("Citt\xE0 e caff\xE8 \0", 15));
    QCOMPARE(bytes.mid(172, 8), QByteArray(" 5/3/24\0", 8));
    QCOMPARE(bytes.mid(183, 7), QByteArray("Z\xFCrich\0", 7));
    QCOMPARE(bytes.mid(5235, 6), QByteArray("a ? b\0", 6));
}

void TestSalva::nuovoKeepsAuthorAndPlace()
{
    f->open(threePages());
    f->click("cmdAvanti");
    f->click("cmdAvanti");
    // The box has to be ticked beforehand, or finding it clear after cmdNuovo would show nothing.
    QVERIFY(f->find<QCheckBox>("chkCompletato")->isChecked());
    f->click("cmdNuovo");
    QCOMPARE(f->text("txtAutore"), QStringLiteral("Autore 2"));
    QCOMPARE(f->text("txtLuogo"), QStringLiteral("Luogo 2"));
    QCOMPARE(f->text("txtTitolo"), QString());
    // A new page is dated with the current day, which is a fixed one in these tests.
    QCOMPARE(f->text("txtData"), QStringLiteral("05/03/2024"));
    QCOMPARE(f->find<QPlainTextEdit>("txtTesto")->toPlainText(), QString());
    QCOMPARE(f->text("txtDestinatario"), QString());
    QCOMPARE(f->text("txtNote"), QString());
    QVERIFY(!f->find<QCheckBox>("chkCompletato")->isChecked());
    QCOMPARE(f->label("lblPosizione"), QString());
    // Author and place are carried over, so the title is the first field left to fill in.
    QCOMPARE(QApplication::focusWidget(), f->edit("txtTitolo"));
    // The next save appends.
    f->edit("txtTitolo")->setText(QStringLiteral("Nuova"));
    f->click("cmdSalva");
    QCOMPARE(f->label("lblPosizione"), QStringLiteral("4"));
}

void TestSalva::unwritableArchive_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("a folder where the archive should be") << "folder";
    QTest::newRow("a device that refuses writes") << "full";
    QTest::newRow("read-only file") << "readonly";
}

// As root permissions stop nothing: a folder in the way makes the opening
// fail, /dev/full accepts the opening and fails the write.
void TestSalva::unwritableArchive()
{
    QFETCH(QString, how);
    QString path = f->seams.folder.file(QStringLiteral("Viaggi.dia"));
    QByteArray before;
    if (how == u"folder") {
        QVERIFY(QDir().mkpath(path));
    } else if (how == u"full") {
        if (!QFileInfo::exists(QStringLiteral("/dev/full")))
            QSKIP("no /dev/full here");
        path = QStringLiteral("/dev/full");
    } else {
        if (::geteuid() == 0)
            QSKIP("permissions do not stop root");
        before = threePages();
        writeFile(path, before);
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner));
    }
    // show() is given a path rather than the archive's bytes, so the editor meets the obstacle
    // just prepared.
    f->show(path);
    fill(QStringLiteral("Anna"), QStringLiteral("Titolo"), QStringLiteral("05/03/2024"));
    f->click("cmdSalva");
    const auto records = MessageDlg::takeRecords();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first().kind, MessageDlg::Kind::Plain);
    QCOMPARE(records.first().text, AccessMessage);
    // The page gets no position when the write fails and the typed fields stay, so the user can
    // still try again.
    QCOMPARE(f->label("lblPosizione"), QString());
    QCOMPARE(f->text("txtAutore"), QStringLiteral("Anna"));
    if (how == u"readonly")
        QCOMPARE(readFile(path), before);
}

void TestSalva::pageGoneFromArchiveIsNotWrittenPastTheEnd()
{
    const QString path = f->open(threePages());
    // The editor now holds page 3, whose record starts at byte 11220. Once the file is cut to one
    // page it ends at 5610, and writing at the old place would leave a gap; the save is refused
    // and the file stays one page long.
    f->click("cmdUltimo");
    writeFile(path, numberedPage(1)); // shortened behind the editor's back
    f->click("cmdSalva");
    QCOMPARE(MessageDlg::takeRecords().first().text, AccessMessage);
    QCOMPARE(readFile(path), numberedPage(1));
    QCOMPARE(f->label("lblPosizione"), QStringLiteral("3"));
}

// The password is matched whatever the case of its plain letters and with blanks around it
// ignored. wrongPassword() shows where that tolerance ends.
void TestSalva::revealAndHide_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("as set") << "segreta";
    QTest::newRow("capitals") << "SEGRETA";
    QTest::newRow("mixed, blanks around") << "  SeGrEtA ";
}

void TestSalva::revealAndHide()
{
    QFETCH(QString, typed);
    WriteStoredPassword(QStringLiteral("segreta"));
    f->open(threePages());
    QVERIFY(!f->find<QPushButton>("cmdOK")->isEnabled());
    reveal(typed);
    QVERIFY(MessageDlg::takeRecords().isEmpty());
    QVERIFY(!f->editor()->ReservedTextHidden());
    QVERIFY(f->find("panTesto")->isVisible());
    QVERIFY(!f->find("panPassword")->isVisible());
    QCOMPARE(QApplication::focusWidget(), f->find("txtTesto"));
    // The entry is emptied as soon as the text is shown, so the password isn't still there when
    // the text is hidden again.
    QCOMPARE(f->text("txtPassword"), QString());

    // Enter in the reserved text starts a new line.
    auto *testo = f->find<QPlainTextEdit>("txtTesto");
    QTest::keyClicks(testo, QStringLiteral("a"));
    QTest::keyClick(testo, Qt::Key_Return);
    QTest::keyClicks(testo, QStringLiteral("b"));
    QCOMPARE(testo->toPlainText(), QStringLiteral("a\nb"));

    f->click("btnNascondi");
    QVERIFY(f->editor()->ReservedTextHidden());
    QCOMPARE(f->text("txtPassword"), QString());
    // Hiding covers the text but leaves it in the edit, and that is where a later save finds it.
    QCOMPARE(testo->toPlainText(), QStringLiteral("a\nb"));
}

void TestSalva::wrongPassword()
{
    WriteStoredPassword(QStringLiteral("\u00E8greta"));
    f->open(threePages());
    QString entryAtMessage = QStringLiteral("unset");
    // Records the entry at the moment the message appears. The wrong password is still there then
    // and is cleared only afterwards; "unset" would remain if no message came.
    MessageDlg::setOnShow([&](const MessageDlg::Record &) { entryAtMessage = f->text("txtPassword"); });
    reveal(QStringLiteral("\u00C8GRETA")); // accented letters keep their case
    const auto records = MessageDlg::takeRecords();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first().kind, MessageDlg::Kind::Warning);
    QCOMPARE(records.first().text, QStringLiteral("Attenzione: password errata."));
    QCOMPARE(entryAtMessage, QStringLiteral("\u00C8GRETA"));
    QCOMPARE(f->text("txtPassword"), QString());
    QCOMPARE(QApplication::focusWidget(), f->edit("txtPassword"));
    QVERIFY(!f->find<QPushButton>("cmdOK")->isEnabled());
    QVERIFY(f->editor()->ReservedTextHidden());
    // Here the accented letter has the stored case and only the plain letters differ, so the
    // password is accepted.
    reveal(QStringLiteral("\u00E8GRETA"));
    QVERIFY(!f->editor()->ReservedTextHidden());
}

void TestSalva::okEnabledOnlyOnNonBlank()
{
    WriteStoredPassword(QStringLiteral("segreta"));
    f->open(threePages());
    QLineEdit *password = f->edit("txtPassword");
    auto *ok = f->find<QPushButton>("cmdOK");
    password->setFocus();
    QTest::keyClicks(password, QStringLiteral("   "));
    QVERIFY(!ok->isEnabled());
    QTest::keyClick(password, Qt::Key_Return); // nothing happens
    QVERIFY(MessageDlg::takeRecords().isEmpty());
    QCOMPARE(password->text(), QStringLiteral("   "));
    QTest::keyClicks(password, QStringLiteral("x"));
    QVERIFY(ok->isEnabled());
    QTest::keyClick(password, Qt::Key_Backspace);
    QVERIFY(!ok->isEnabled());
    // No password file at all: the stored password is empty and nothing matches.
    QFile::remove(PasswordFilePath());
    // The blanks typed earlier are still in front, and blanks around a password are ignored, so
    // only the missing file makes this entry fail.
    QTest::keyClicks(password, QStringLiteral("segreta"));
    QTest::mouseClick(ok, Qt::LeftButton);
    QCOMPARE(MessageDlg::takeRecords().first().text, QStringLiteral("Attenzione: password errata."));
    QVERIFY(f->editor()->ReservedTextHidden());
}

void TestSalva::unreadablePasswordFile()
{
    // The stored value isn't hexadecimal, so reading it fails. That is reported differently from a
    // wrong password: a plain message, and the typed entry is kept.
    writeFile(PasswordFilePath(), "[Accesso]\nValore=non esadecimale\n");
    f->open(threePages());
    reveal(QStringLiteral("segreta"));
    const auto records = MessageDlg::takeRecords();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first().kind, MessageDlg::Kind::Plain);
    QCOMPARE(records.first().text,
             QStringLiteral("Attenzione: si è verificato un errore durante la procedura di lettura della password. "
                            "Si consiglia di reinstallare il software."));
    QCOMPARE(f->text("txtPassword"), QStringLiteral("segreta"));
    QVERIFY(f->editor()->ReservedTextHidden());
}

void TestSalva::revealedStateSurvivesBrowsingAndSave()
{
    WriteStoredPassword(QStringLiteral("segreta"));
    f->open(threePages());
    f->click("cmdAvanti");
    reveal();
    f->click("cmdAvanti");
    QVERIFY(!f->editor()->ReservedTextHidden());
    QCOMPARE(f->find<QPlainTextEdit>("txtTesto")->toPlainText(), QStringLiteral("Testo 2"));
    f->click("cmdSalva");
    QVERIFY(!f->editor()->ReservedTextHidden());
    f->click("btnNascondi");
    // With the text hidden the next page's text is still loaded into the edit, so revealing it
    // later shows page 3 and not page 2.
    f->click("cmdAvanti");
    QVERIFY(f->editor()->ReservedTextHidden());
    QCOMPARE(f->find<QPlainTextEdit>("txtTesto")->toPlainText(), QStringLiteral("Testo 3"));
}

void TestSalva::hiddenTextKeptWhenSaved()
{
    WriteStoredPassword(QStringLiteral("segreta"));
    const QString path = f->open(threePages());
    f->click("cmdAvanti");
    reveal();
    auto *testo = f->find<QPlainTextEdit>("txtTesto");
    // The new text is hidden before it is saved. The save must take it from the edit and not fall
    // back on the text stored earlier.
    testo->setPlainText(QStringLiteral("riga uno\nriga due"));
    f->click("btnNascondi");
    f->click("cmdSalva");
    // Line breaks are stored as CR LF, as the archives have them.
    QCOMPARE(readFile(path).mid(234, 19), QByteArray("riga uno\r\nriga due\0", 19));
    // Moving to page 2 and back reads page 1 from the archive again, where CR LF must turn back
    // into a single line break.
    f->click("cmdAvanti");
    f->click("cmdIndietro");
    QCOMPARE(testo->toPlainText(), QStringLiteral("riga uno\nriga due"));
}

// The second of two saves in a row writes the reserved text the first one
// stored, not the one the page had before.
void TestSalva::secondSaveKeepsTheNewText()
{
    WriteStoredPassword(QStringLiteral("segreta"));
    const QString path = f->open(threePages());
    f->click("cmdAvanti");
    reveal();
    f->find<QPlainTextEdit>("txtTesto")->setPlainText(QStringLiteral("testo nuovo"));
    f->click("cmdSalva");
    // Only the notes change between the saves. Finding them in the file proves that the second
    // save wrote the page, and the text before them that it used the new one.
    f->edit("txtNote")->setText(QStringLiteral("nota cambiata"));
    f->click("cmdSalva");
    const QByteArray stored = readFile(path).first(RecordSize);
    QCOMPARE(stored.mid(234, 12), QByteArray("testo nuovo\0", 12));
    QCOMPARE(stored.mid(5356, 14), QByteArray("nota cambiata\0", 14));
}

void TestSalva::nuovoHidesAgain()
{
    WriteStoredPassword(QStringLiteral("segreta"));
    f->open(threePages());
    // Reveals the text while the page is still new, so cmdNuovo has something to hide although no
    // stored page was opened.
    reveal();
    QVERIFY(!f->editor()->ReservedTextHidden());
    f->click("cmdNuovo");
    QVERIFY(f->editor()->ReservedTextHidden());
    QCOMPARE(f->text("txtPassword"), QString());
}

void TestSalva::previewAllowedOnceShown()
{
    WriteStoredPassword(QStringLiteral("segreta"));
    f->open(threePages());
    reveal();
    f->click("cmdAnteprima");
    f->click("cmdStampa");
    // No message means that neither command was refused, even for a page that was never saved.
    QVERIFY(MessageDlg::takeRecords().isEmpty());
}

OMBRIVO_GUI_TEST_MAIN(TestSalva)
#include "tst_salva.moc"
