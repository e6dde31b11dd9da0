/*
 * Drives the screen that lists the diaries of a folder through its buttons, keys and list, then
 * checks the boxes it raised, the bytes on disk and which screen is left visible. Around every
 * test and data row, init makes a fresh folder, session password and set of screens, and cleanup
 * takes them down. A typical test writes diaries, enters through the hub, selects an entry, gives
 * a command and reads the recorded boxes. Files must exist before the screen is entered, because
 * the list is read on showing. Answers and dialog hooks must be set before the command, because
 * the click returns only when it has run.
 */
#include "support/GuiTest.h"
#include "support/LockedFolder.h"
#include "support/StandIns.h"
#include "support/WeakPasswords.h"

#include "BuildSettings.h"
#include "access/DiaryKey.h"
#include "access/PasswordFile.h"
#include "access/SessionPassword.h"
#include "app/Avvio.h"
#include "app/Screens.h"
#include "editor/Diario.h"
#include "platform/FileOps.h"
#include "storage/ApriArchivio.h"
#include "storage/DiaryConversion.h"
#include "storage/EncryptionNotices.h"
#include "storage/ReservedCipher.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTest>
#include <QTimer>

#include <unistd.h>

using namespace fixtures;
using namespace Qt::StringLiterals;

namespace {

// The tests compare these texts in full, down to the line breaks, so a change of wording in the
// screen has to be made here as well.
const QString EmptyListWarning = u"Attenzione: l'elenco non contiene nessun diario."_s;
const QString OpenSelectionWarning =
    u"Attenzione: selezionare il diario dall'elenco prima di premere il pulsante Apri archivio."_s;
const QString DeleteSelectionWarning =
    u"Attenzione: selezionare dall'elenco il diario da eliminare prima di premere il pulsante del cestino."_s;
const QString DeleteConfirmation =
    u"Si sta per eliminare il diario selezionato. Si ricorda che il file eliminato non potrà essere "
    u"recuperato.\r\n\r\nSi conferma l'eliminazione dell'archivio?"_s;
const QString DeletedInformation = u"Il diario è stato eliminato con successo."_s;
const QString EncryptedInformation = u"Il diario è stato cifrato con successo."_s;
const QString DecryptedInformation = u"Il diario è stato decifrato con successo."_s;
const QString CancelledInformation = u"La conversione è stata annullata: il diario non è stato modificato."_s;
// Mixed case on purpose: one row of the decryption test types it all in capitals and must still be
// accepted, while another leaves off the last letter and must be refused.
const QString SessionPasswordText = u"Nuova segreta"_s;
const QString WrongPasswordWarning = u"Attenzione: password errata."_s;

// How the password window of a decryption is ended.
enum class Finish { Ok, Enter, Annulla, Escape };
// The diary's name is part of this text and the next, so a test that expects either must call its
// file Diario.dia.
const QString GoneWarning = u"Il diario \"Diario\" non esiste più: è stato eliminato o spostato."_s;
const QString LinkWarning = u"Il diario \"Diario\" è un collegamento simbolico: per sicurezza il programma installato "
                            u"non apre diari attraverso collegamenti.\r\n\r\nSpostare il file del diario nella "
                            u"cartella dei dati del programma al posto del collegamento."_s;

// A diary whose pages hold reserved texts that a reader of the file must not
// find once it is encrypted.
QByteArray diaryWithSecrets(int pages)
{
    // The fifth field of page n reads "Segreto numero n", and the word Segreto occurs in no other
    // field, so a search of the file for it tells whether any reserved text is still readable. The
    // result depends on the page count alone: a test may call this again, instead of keeping a
    // copy, to check that a file is unchanged.
    QByteArray bytes;
    for (int n = 1; n <= pages; ++n) {
        const QByteArray k = QByteArray::number(n);
        // Pages are laid end to end with nothing between them, so page 2 starts at byte
        // RecordSize, which the interrupted encryption test relies on.
        bytes += page(
            {"Autore " + k, "Titolo " + k, "01/01/2024", "Luogo", "Segreto numero " + k + "\r\nfine", "", "Note " + k});
    }
    return bytes;
}

// Whether a list entry's picture shows anything at all.
bool drawsSomething(const QListWidgetItem *entry)
{
    // An entry without an icon gives a null pixmap and so an image of height 0: the loops never
    // run and the answer is false. An icon that is set but wholly transparent also counts as
    // drawing nothing.
    const QImage image = entry->icon().pixmap(QSize(16, 16)).toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                return true;
    return false;
}

} // namespace

// Lets Finish be the type of a test data column. The macro specialises a Qt template, so it has to
// stand at global scope, outside the unnamed namespace, and before the first use of the type as a
// column.
Q_DECLARE_METATYPE(Finish)

class TestApriArchivio : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls these two around each test function and again around each data row. The test
    // that compares keys with clicks also calls them itself.
    void init();
    void cleanup();

    // Qt Test finds the tests by their being private slots and runs them in this order. A slot
    // named like a test with _data added supplies that test's rows, so the two names must be
    // changed together.
    void window();
    void listsArchivesInFoldedOrder();
    void countLine_data();
    void countLine();
    void entriesInCourierNewBlack();
    void showingRebuildsAndResets();
    void warningsWithoutSelection_data();
    void warningsWithoutSelection();
    void openHandsOverToEditor_data();
    void openHandsOverToEditor();
    void refusedBeforeOpeningOrConverting_data();
    void refusedBeforeOpeningOrConverting();
    void openAtThePathLimit_data();
    void openAtThePathLimit();
    void deleteAnsweredNo();
    void deleteRemovesListedFile_data();
    void deleteRemovesListedFile();
    void deleteRemovesLinkNotTarget();
    void deleteOfVanishedFile();
    void deleteRefusedByFileSystem();
    void closeReturnsToHub_data();
    void closeReturnsToHub();
    void restoreKeepsListAndSelection();
    void deleteTakesTheNameBeforeAsking();
    void noEntryLooksChosenOnShow();
    void keyboardOnly();
    void keysEqualClicks_data();
    void keysEqualClicks();
    void padlockMarksEncryptedDiaries();
    void listSaysWhatIsAmiss_data();
    void listSaysWhatIsAmiss();
    void convertCommand();
    void convertsBothWays_data();
    void convertsBothWays();
    void finishesAnInterruptedEncryption();
    void convertAnsweredNo();
    void encryptRefusedUnderInitialPassword();
    void encryptRefusedUnderWeakPassword_data();
    void encryptRefusedUnderWeakPassword();
    void convertCancelled();
    void decryptUnderAnotherPassword();
    void decryptAsksForThePassword_data();
    void decryptAsksForThePassword();
    void deleteTakesTheKeyFile();

private:
    // A member of the test object, not something made in init, so the minimum costs last from
    // before the first test until after the last one. Several tests wrap and unwrap keys.
    const standins::CostsStandIn m_cheapCosts{Sodium::minimumCosts()};
    // Asked for afresh each time: the screens are destroyed and made again between tests, and a
    // stored pointer would outlive its screen.
    TfrmApriArchivio *screen() const { return Screens::apriArchivio(); }
    // Widgets are reached by object name, here and in the click helpers. Renaming one in the
    // screen makes findChild return null, and the callers use the result unchecked.
    QListWidget *lstFiles() const { return screen()->findChild<QListWidget *>(u"lstFiles"_s); }
    QString label(const char *name) const { return screen()->findChild<QLabel *>(QString::fromLatin1(name))->text(); }
    QStringList entries() const;
    void addFiles(const QStringList &names) const;
    void openFromHub() const;
    void select(const QString &entry) const;
    void answerPassword(const QString &typed, Finish how);
    const QListWidgetItem *entry(const QString &text) const;

    // Holds the folder the diaries are written to. It is made anew for each test, so a path taken
    // from it is good for that test only.
    std::unique_ptr<GuiSeams> m_seams;
    // What the password window showed, and whether its edit was empty once
    // it had been ended.
    QStringList m_passwordWindow;
};

// Fresh screens for every test: nothing one test leaves behind reaches the
// next. The user logged in with a password of their own.
void TestApriArchivio::init()
{
    // The folder comes first because the screens work on it, and the session password is in place
    // before any screen exists. A test that needs another password replaces this one before it
    // enters the screen.
    m_seams = std::make_unique<GuiSeams>();
    SessionPassword::set(SessionPasswordText);
    Screens::createAll();
    m_passwordWindow.clear();
}

// Qt Test runs this after a failed or skipped test too, so what a test changed is put back here
// and not at the end of the test, which an early return would miss.
void TestApriArchivio::cleanup()
{
    // The link rule is shared by the whole process and one test sets it to Refuse. Left so, it
    // would make later tests that open or delete through a link fail for the wrong reason.
    FileOps::setArchiveLinks(FileOps::Links::Follow);
    SessionPassword::clear();
    // The screens go before the folder and hooks they were made on, the reverse of the order in
    // init.
    Screens::destroyAll();
    m_seams.reset();
}

// Gives the texts from the top down, so a comparison with its result checks the order of the list
// as well as its content.
QStringList TestApriArchivio::entries() const
{
    QStringList texts;
    for (int i = 0; i < lstFiles()->count(); ++i)
        texts.append(lstFiles()->item(i)->text());
    return texts;
}

// Each file gets the same single page, numberedPage(1), which the deletion tests compare with to
// show that a file was left alone. A name may contain a subfolder, provided that the folder has
// already been made.
void TestApriArchivio::addFiles(const QStringList &names) const
{
    for (const QString &name : names)
        writeFile(m_seams->folder.file(name), numberedPage(1));
}

// The way a user gets here: the hub's open button.
void TestApriArchivio::openFromHub() const
{
    // Also used to enter the screen a second time within one test, which makes it read the folder
    // again. The waits matter: later steps send mouse and key events, which need an exposed
    // window.
    Screens::show(Screens::avvio());
    QVERIFY(QTest::qWaitForWindowExposed(Screens::avvio()));
    click(Screens::avvio(), "btnApri");
    QVERIFY(QTest::qWaitForWindowExposed(screen()));
    QVERIFY(!Screens::avvio()->isVisible());
}

void TestApriArchivio::select(const QString &entry) const
{
    // Exact and case-sensitive matching keeps "Alfa.dia" apart from "  Alfa.dia", so either can be
    // chosen while both are listed.
    const auto found = lstFiles()->findItems(entry, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // Comes before found[0] is read: on any other count the macro returns from this helper, and an
    // empty result is never indexed.
    QCOMPARE(found.size(), 1);
    // visualItemRect answers in the coordinates of the viewport, so the click has to be sent to
    // the viewport and not to the list, whose frame would shift it.
    const QRect place = lstFiles()->visualItemRect(found[0]);
    QTest::mouseClick(lstFiles()->viewport(), Qt::LeftButton, Qt::NoModifier, place.center());
    QCOMPARE(lstFiles()->selectedItems(), found);
}

void TestApriArchivio::window()
{
    openFromHub();
    QCOMPARE(screen()->windowTitle(), u" Ombrivo - Apertura diario"_s);
    QVERIFY(screen()->isMaximized());
    auto *container = screen()->findChild<QWidget *>(u"panContainer"_s);
    // The panel keeps its fixed size although the window around it is maximised.
    QCOMPARE(container->size(), QSize(995, 692));
    // Centres are whole pixels, so halving an odd difference can land one pixel off. In a window
    // 1920 wide the panel's left edge would be 462.5: placed at 462 its centre is 959, like the
    // window's, and placed at 463 it is 960.
    const QPoint offCentre = container->geometry().center() - screen()->rect().center();
    QVERIFY(qAbs(offCentre.x()) <= 1 && qAbs(offCentre.y()) <= 1);
    QCOMPARE(lstFiles()->selectionMode(), QAbstractItemView::SingleSelection);
    QVERIFY(screen()->findChild<QLabel *>(u"lblCreati"_s)->isVisible());
}

// Plain files matching *.dia in any case, directly in the folder; nothing
// else, and in the order of the letters folded to capitals.
void TestApriArchivio::listsArchivesInFoldedOrder()
{
    // The names separate the possible rules. Plain character order would put GAMMA.DIA before
    // beta.dia, since capitals come first, while folding compares ALFA, BETA and GAMMA. The entry
    // x.diary begins its extension with dia but goes on, so it must not match.
    addFiles({u"beta.dia"_s, u"Alfa.dia"_s, u"GAMMA.DIA"_s, u"note.txt"_s, u"x.diary"_s, u"unins000.dll"_s});
    QDir folder(m_seams->folder.path());
    // A folder whose own name fits the pattern: a listing that looked at names alone would show it
    // as a diary.
    QVERIFY(folder.mkpath(u"cartella.dia"_s));
    QVERIFY(folder.mkpath(u"sotto"_s));
    // Written only now because its folder must exist first. A listing that went down into
    // subfolders would show it and make the count 4.
    addFiles({u"sotto/interno.dia"_s});

    openFromHub();
    QCOMPARE(entries(), (QStringList{u"Alfa.dia"_s, u"beta.dia"_s, u"GAMMA.DIA"_s}));
    QCOMPARE(label("lblCreati"), u"Sono stati creati 3 diari."_s);
    QVERIFY(lstFiles()->selectedItems().isEmpty());
}

void TestApriArchivio::countLine_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("line");
    // The noun stays the same whatever the number, so the row with one file expects "1 diari".
    QTest::newRow("none") << QStringList{} << u"Sono stati creati 0 diari."_s;
    QTest::newRow("one") << QStringList{u"Viaggi.dia"_s} << u"Sono stati creati 1 diari."_s;
    QTest::newRow("two") << QStringList{u"Viaggi.dia"_s, u"Lavoro.dia"_s} << u"Sono stati creati 2 diari."_s;
}

void TestApriArchivio::countLine()
{
    QFETCH(QStringList, files);
    QFETCH(QString, line);
    addFiles(files);
    openFromHub();
    // Checked apart from the label, so that a line with the right number over a wrong list is
    // noticed.
    QCOMPARE(lstFiles()->count(), files.size());
    QCOMPARE(label("lblCreati"), line);
}

void TestApriArchivio::entriesInCourierNewBlack()
{
    addFiles({u"Uno.dia"_s, u"Due.dia"_s});
    openFromHub();
    QCOMPARE(lstFiles()->count(), 2);
    for (int i = 0; i < lstFiles()->count(); ++i) {
        const QListWidgetItem *entry = lstFiles()->item(i);
        // QFont::family returns the name that was asked for, not the font the system put in its
        // place, so this holds on a machine without Courier New.
        QCOMPARE(entry->font().family(), u"Courier New"_s);
        // A font sized in points reports a pixel size of -1, so this also checks that the size was
        // set in pixels.
        QCOMPARE(entry->font().pixelSize(), 14);
        QCOMPARE(entry->foreground().color(), QColor(Qt::black));
    }
}

// Nothing of an earlier visit survives: the list is read again, nothing is
// selected, the marker is back to the hub.
void TestApriArchivio::showingRebuildsAndResets()
{
    addFiles({u"Uno.dia"_s});
    openFromHub();
    select(u"Uno.dia"_s);
    click(screen(), "btnAnnulla");
    // Written while the screen is hidden, so only a fresh reading of the folder at the next
    // showing can bring it into the list.
    addFiles({u"Due.dia"_s});

    openFromHub();
    QCOMPARE(entries(), (QStringList{u"Due.dia"_s, u"Uno.dia"_s}));
    QCOMPARE(label("lblCreati"), u"Sono stati creati 2 diari."_s);
    QVERIFY(lstFiles()->selectedItems().isEmpty());
    // These two tell the closing screen where to go: a marker left from an earlier visit would
    // lead to the editor instead of the hub.
    QVERIFY(!screen()->OpensEditorOnClose());
    QCOMPARE(screen()->ChosenArchivePath(), QString());
}

// Each command is tried on an empty list and on one with an unselected entry, since the two cases
// have different warnings: the first says that there is nothing to choose, the second asks for a
// choice.
void TestApriArchivio::warningsWithoutSelection_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("warning");
    QTest::newRow("open, empty list") << "btnApri"_ba << QStringList{} << EmptyListWarning;
    QTest::newRow("open, none selected") << "btnApri"_ba << QStringList{u"Uno.dia"_s} << OpenSelectionWarning;
    QTest::newRow("delete, empty list") << "btnElimina"_ba << QStringList{} << EmptyListWarning;
    QTest::newRow("delete, none selected") << "btnElimina"_ba << QStringList{u"Uno.dia"_s} << DeleteSelectionWarning;
}

void TestApriArchivio::warningsWithoutSelection()
{
    QFETCH(QByteArray, command);
    QFETCH(QStringList, files);
    QFETCH(QString, warning);
    addFiles(files);
    openFromHub();
    // The current row alone (a focused list has one) is no selection.
    lstFiles()->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    click(screen(), command.constData());

    // Taking the records also empties them, so a later call in the same test sees only the boxes
    // raised since.
    const auto records = MessageDlg::takeRecords();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records[0].kind, MessageDlg::Kind::Warning);
    QCOMPARE(records[0].text, warning);
    QVERIFY(screen()->isVisible());
    QVERIFY(!Screens::diario()->isVisible());
    // The comparison needs no sorting because no row has more than one file.
    QCOMPARE(entries(), files);
    for (const QString &name : files)
        QVERIFY(QFileInfo::exists(m_seams->folder.file(name)));
    QVERIFY(!screen()->OpensEditorOnClose());
}

// The expected diary name is the entry without its last four characters, in the case it has on
// disk: GAMMA.DIA gives GAMMA. Blanks at the front belong to the name and stay.
void TestApriArchivio::openHandsOverToEditor_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("diaryName");
    QTest::newRow("capitals") << u"GAMMA.DIA"_s << u"GAMMA"_s;
    QTest::newRow("lower extension") << u"beta.dia"_s << u"beta"_s;
    // A name beginning with blanks opens that very file, not "Alfa.dia".
    QTest::newRow("leading blanks") << u"  Alfa.dia"_s << u"  Alfa"_s;
}

void TestApriArchivio::openHandsOverToEditor()
{
    QFETCH(QString, entry);
    QFETCH(QString, diaryName);
    // All four files are there in every row, so a command that trimmed or refolded the name would
    // open a neighbour and be caught by the path comparison.
    addFiles({u"beta.dia"_s, u"Alfa.dia"_s, u"GAMMA.DIA"_s, u"  Alfa.dia"_s});
    openFromHub();
    select(entry);
    click(screen(), "btnApri");

    QVERIFY(MessageDlg::takeRecords().isEmpty());
    TfrmDiario *editor = Screens::diario();
    QVERIFY(editor->isVisible());
    QVERIFY(!screen()->isVisible());
    QVERIFY(!Screens::avvio()->isVisible());
    QCOMPARE(editor->ArchivePath(), m_seams->folder.file(entry));
    QCOMPARE(editor->DiaryName(), diaryName);
    // The chosen path and the marker are still set after the hand-over. It is the next showing of
    // this screen that resets them.
    QCOMPARE(screen()->ChosenArchivePath(), m_seams->folder.file(entry));
    QVERIFY(screen()->OpensEditorOnClose());
}

void TestApriArchivio::refusedBeforeOpeningOrConverting_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<bool>("link");       // else a file, gone once listed
    QTest::addColumn<bool>("installed");  // which follows no link to a diary
    QTest::addColumn<QString>("warning"); // empty: the command goes on
    QTest::newRow("gone, open") << "btnApri"_ba << false << false << GoneWarning;
    QTest::newRow("gone, convert") << "btnConverti"_ba << false << true << GoneWarning;
    QTest::newRow("link, installed, open") << "btnApri"_ba << true << true << LinkWarning;
    QTest::newRow("link, installed, convert") << "btnConverti"_ba << true << true << LinkWarning;
    QTest::newRow("link, portable, open") << "btnApri"_ba << true << false << QString();
}

// A diary deleted in another copy since the list was drawn, or a link that
// the installed program lists but does not follow: the screen says why at
// once, asks nothing, stays, and lists what is there now.
void TestApriArchivio::refusedBeforeOpeningOrConverting()
{
    QFETCH(QByteArray, command);
    QFETCH(bool, link);
    QFETCH(bool, installed);
    QFETCH(QString, warning);
    // The link's target lives outside the diary folder, so the list holds the link and not the
    // target as a second entry. The folder is removed when the test returns.
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(u"vero.dia"_s);
    const QString path = m_seams->folder.file(u"Diario.dia"_s);
    writeFile(target, numberedPage(2));
    addFiles({u"Altro.dia"_s});
    if (link)
        QVERIFY(QFile::link(target, path));
    else
        addFiles({u"Diario.dia"_s});
    // Set before the screen is entered, as an installed program would have it from the start. No
    // test puts it back, since cleanup does.
    FileOps::setArchiveLinks(installed ? FileOps::Links::Refuse : FileOps::Links::Follow);
    openFromHub();
    select(u"Diario.dia"_s);
    if (!link)
        QVERIFY(QFile::remove(path));
    // When the diary is to be gone, its file was removed only after the selection, so the command
    // meets an entry that is still listed and chosen but has nothing behind it.
    click(screen(), command.constData());

    // The portable case is the control: the same link opens without a box when links are followed,
    // which shows that the refusals come from the setting and not from the link.
    if (warning.isEmpty()) {
        QVERIFY(messages().isEmpty());
        QVERIFY(Screens::diario()->isVisible());
        return;
    }
    // Exactly one box is allowed. For the convert command this means that the file is examined
    // before the question whether to convert it.
    QCOMPARE(messages(), QList<Message>{warningBox(warning)});
    QVERIFY(screen()->isVisible());
    QVERIFY(!Screens::diario()->isVisible());
    // The rebuilt list drops the vanished file but keeps the link, which is refused and yet still
    // there.
    QCOMPARE(entries(), link ? QStringList({u"Altro.dia"_s, u"Diario.dia"_s}) : QStringList{u"Altro.dia"_s});
    QCOMPARE(QFileInfo::exists(path), link);
    // Neither refusal may reach the real diary: its bytes stay the same, and no conversion has
    // begun on the path.
    QCOMPARE(readFile(target), numberedPage(2));
    QVERIFY(!DiaryKey::isEncrypted(path));
}

void TestApriArchivio::openAtThePathLimit_data()
{
    // The classic Windows limit of 260 counts the closing null character, which leaves 259 for the
    // path itself. The two rows stand on either side of it.
    QTest::addColumn<int>("pathLength");
    QTest::addColumn<bool>("opens");
    QTest::newRow("259 characters") << 259 << true;
    QTest::newRow("260 characters") << 260 << false;
}

// A diary whose archive path is 259 characters long opens and shows its
// pages; one of 260, which Windows could not hold, is listed but its
// archive is refused, untouched, with the editor's message.
void TestApriArchivio::openAtThePathLimit()
{
    QFETCH(int, pathLength);
    QFETCH(bool, opens);
    // The 4 is for ".dia". With a folder path of 30 characters, its closing separator included,
    // 259 needs a name of 225 letters and 260 one of 226. The comparison below makes sure that the
    // sum came out right before anything is judged by it.
    const QString name = QString(pathLength - int(m_seams->folder.path().size()) - 4, u'd');
    const QString entry = name + u".dia"_s;
    QCOMPARE(m_seams->folder.file(entry).size(), pathLength);
    const QByteArray pages = numberedPage(1) + numberedPage(2);
    writeFile(m_seams->folder.file(entry), pages);
    openFromHub();
    select(entry);
    click(screen(), "btnApri");
    TfrmDiario *editor = Screens::diario();
    QVERIFY(editor->isVisible());
    QCOMPARE(editor->DiaryName(), name);
    // Boxes raised by the opening itself are dropped, so that those counted below come from the
    // move to the last page alone.
    MessageDlg::takeRecords();

    // Going to the last page makes the editor read the archive: with two pages the position must
    // become 2, and where the archive is refused the label stays empty.
    click(editor, "cmdUltimo");
    const auto records = MessageDlg::takeRecords();
    auto *posizione = editor->findChild<QLabel *>(u"lblPosizione"_s);
    if (opens) {
        QVERIFY(records.isEmpty());
        QCOMPARE(posizione->text(), u"2"_s);
        QCOMPARE(editor->findChild<QLineEdit *>(u"txtTitolo"_s)->text(), u"Titolo 2"_s);
    } else {
        QCOMPARE(records.size(), 1);
        QVERIFY2(records[0].text.startsWith(u"Attenzione: il sistema non permette di accedere all'archivio."_s),
                 qPrintable(records[0].text));
        QCOMPARE(posizione->text(), QString());
    }
    QCOMPARE(readFile(m_seams->folder.file(entry)), pages);
}

void TestApriArchivio::deleteAnsweredNo()
{
    addFiles({u"Uno.dia"_s, u"Due.dia"_s});
    openFromHub();
    select(u"Uno.dia"_s);
    // Queued ahead of the click, because the question is raised and answered inside it. Without a
    // queued answer the confirmation counts as accepted, which is how the other deletion tests go
    // through.
    MessageDlg::queueAnswer(MessageDlg::Answer::No);
    click(screen(), "btnElimina");

    const auto records = MessageDlg::takeRecords();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records[0].kind, MessageDlg::Kind::Confirmation);
    QCOMPARE(records[0].text, DeleteConfirmation);
    QCOMPARE(readFile(m_seams->folder.file(u"Uno.dia"_s)), numberedPage(1));
    QCOMPARE(entries(), (QStringList{u"Due.dia"_s, u"Uno.dia"_s}));
    // A refused question leaves the user on the screen with the list as it was. Only the closing
    // commands lead back to the hub.
    QVERIFY(screen()->isVisible());
}

void TestApriArchivio::deleteRemovesListedFile_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QStringList>("left");
    QTest::newRow("one of three") << QStringList{u"A.dia"_s, u"B.dia"_s, u"C.dia"_s} << u"B.dia"_s
                                  << QStringList{u"A.dia"_s, u"C.dia"_s};
    QTest::newRow("the last diary") << QStringList{u"Solo.dia"_s} << u"Solo.dia"_s << QStringList{};
    // The entry with leading blanks is the one removed, its twin stays.
    QTest::newRow("leading blanks") << QStringList{u"Alfa.dia"_s, u" Alfa.dia"_s} << u" Alfa.dia"_s
                                    << QStringList{u"Alfa.dia"_s};
}

void TestApriArchivio::deleteRemovesListedFile()
{
    QFETCH(QStringList, files);
    QFETCH(QString, entry);
    QFETCH(QStringList, left);
    addFiles(files);
    // A neighbour that is not a diary, to catch a deletion that took more than its own file. It
    // does not show in the list, so the counts expected below leave it out.
    addFiles({u"Impostazioni.ini"_s});
    openFromHub();
    select(entry);
    click(screen(), "btnElimina");

    const auto records = MessageDlg::takeRecords();
    QCOMPARE(records.size(), 2);
    QCOMPARE(records[0].kind, MessageDlg::Kind::Confirmation);
    QCOMPARE(records[0].text, DeleteConfirmation);
    QCOMPARE(records[1].kind, MessageDlg::Kind::Information);
    QCOMPARE(records[1].text, DeletedInformation);
    QVERIFY(!QFileInfo::exists(m_seams->folder.file(entry)));
    for (const QString &name : left)
        QCOMPARE(readFile(m_seams->folder.file(name)), numberedPage(1));
    QVERIFY(QFileInfo::exists(m_seams->folder.file(u"Impostazioni.ini"_s)));

    QCOMPARE(entries(), left);
    // The number follows the list after the deletion: from three files to 2, and from the only
    // diary to 0.
    QCOMPARE(label("lblCreati"), u"Sono stati creati %1 diari."_s.arg(left.size()));
    // The list was rebuilt, so the old selection must not pass to the entry that moved into its
    // place. A second press would otherwise delete a diary nobody chose.
    QVERIFY(lstFiles()->selectedItems().isEmpty());
    QVERIFY(!screen()->OpensEditorOnClose());
    QCOMPARE(screen()->ChosenArchivePath(), QString());
    QVERIFY(screen()->isVisible());
    QVERIFY(!Screens::avvio()->isVisible());
}

void TestApriArchivio::deleteRemovesLinkNotTarget()
{
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(u"vero.dia"_s);
    writeFile(target, numberedPage(2));
    QVERIFY(QFile::link(target, m_seams->folder.file(u"Collegato.dia"_s)));
    openFromHub();
    select(u"Collegato.dia"_s);
    click(screen(), "btnElimina");

    QCOMPARE(MessageDlg::takeRecords().size(), 2);
    // exists() follows links and would also be false for a link left behind without its target, so
    // the link itself is looked at here. The target's bytes are compared further down to show that
    // the deletion stopped at the link.
    QVERIFY(!QFileInfo(m_seams->folder.file(u"Collegato.dia"_s)).isSymLink());
    QVERIFY(!QFileInfo::exists(m_seams->folder.file(u"Collegato.dia"_s)));
    QCOMPARE(readFile(target), numberedPage(2));
    QCOMPARE(entries(), QStringList());
}

// The file went away after the list was built: nothing to remove, no
// success box, and the rebuilt list no longer shows it.
void TestApriArchivio::deleteOfVanishedFile()
{
    addFiles({u"Uno.dia"_s, u"Sparito.dia"_s});
    openFromHub();
    select(u"Sparito.dia"_s);
    // Removed after the selection, so the entry is still chosen when the command runs, as it would
    // be if another program had deleted the file.
    QVERIFY(QFile::remove(m_seams->folder.file(u"Sparito.dia"_s)));
    click(screen(), "btnElimina");

    const auto records = MessageDlg::takeRecords();
    // The question is still asked, since the entry was chosen, but no success box follows: nothing
    // was deleted by this command.
    QCOMPARE(records.size(), 1);
    QCOMPARE(records[0].kind, MessageDlg::Kind::Confirmation);
    QCOMPARE(entries(), QStringList{u"Uno.dia"_s});
    QCOMPARE(label("lblCreati"), u"Sono stati creati 1 diari."_s);
    QCOMPARE(readFile(m_seams->folder.file(u"Uno.dia"_s)), numberedPage(1));
    QVERIFY(screen()->isVisible());
}

void TestApriArchivio::deleteRefusedByFileSystem()
{
    addFiles({u"Uno.dia"_s});
    openFromHub();
    select(u"Uno.dia"_s);
    {
        // The inner block ends the lock before the checks and before cleanup, which has to remove
        // the folder.
        LockedFolder locked(m_seams->folder.path());
        // Where the lock has no effect the deletion would succeed and the test would fail for no
        // fault of the screen, so it is skipped.
        if (!locked.available())
            QSKIP("this file system cannot lock the folder");
        click(screen(), "btnElimina");
    }

    const auto records = MessageDlg::takeRecords();
    // Only the question is recorded in MessageDlg. The success text must not appear while the file
    // is still there.
    QCOMPARE(records.size(), 1);
    QCOMPARE(records[0].kind, MessageDlg::Kind::Confirmation);
    QCOMPARE(readFile(m_seams->folder.file(u"Uno.dia"_s)), numberedPage(1));
    QCOMPARE(entries(), QStringList{u"Uno.dia"_s});
    QVERIFY(lstFiles()->selectedItems().isEmpty());
}

void TestApriArchivio::closeReturnsToHub_data()
{
    QTest::addColumn<bool>("afterDeletion");
    QTest::addColumn<bool>("byButton");
    QTest::newRow("Annulla") << false << true;
    QTest::newRow("window close") << false << false;
    QTest::newRow("window close after a deletion") << true << false;
    QTest::newRow("Annulla after a deletion") << true << true;
}

void TestApriArchivio::closeReturnsToHub()
{
    // Both ways of closing are tried with and without an earlier deletion, because a deletion
    // rebuilds the list and clears the choice, and neither may change where the screen returns to.
    QFETCH(bool, afterDeletion);
    QFETCH(bool, byButton);
    addFiles({u"Uno.dia"_s, u"Due.dia"_s});
    openFromHub();
    if (afterDeletion) {
        select(u"Uno.dia"_s);
        click(screen(), "btnElimina");
    } else {
        select(u"Due.dia"_s);
    }
    // Drops the question and the success box of the deletion, so that the check for no boxes
    // further down speaks of the closing alone.
    MessageDlg::takeRecords();
    if (byButton)
        click(screen(), "btnAnnulla");
    else
        screen()->close();

    QVERIFY(Screens::avvio()->isVisible());
    QVERIFY(!screen()->isVisible());
    QVERIFY(!Screens::diario()->isVisible());
    QVERIFY(MessageDlg::takeRecords().isEmpty());
    QCOMPARE(QFileInfo::exists(m_seams->folder.file(u"Uno.dia"_s)), !afterDeletion);
    QVERIFY(QFileInfo::exists(m_seams->folder.file(u"Due.dia"_s)));
}

// A restore from minimised is no new showing: the list and its selection
// stay.
void TestApriArchivio::restoreKeepsListAndSelection()
{
    addFiles({u"Uno.dia"_s, u"Due.dia"_s});
    openFromHub();
    select(u"Uno.dia"_s);
    // A new file makes a rebuild visible: were the list read again on restore, Tre.dia would
    // appear in it.
    addFiles({u"Tre.dia"_s});
    QVERIFY(minimiseAndRestore(screen()) > 0);
    QCOMPARE(entries(), (QStringList{u"Due.dia"_s, u"Uno.dia"_s}));
    QCOMPARE(lstFiles()->selectedItems().value(0)->text(), u"Uno.dia"_s);
}

// The list may be rebuilt while the question is on screen (its entries
// freed): the diary that was chosen is the one deleted, and only it.
void TestApriArchivio::deleteTakesTheNameBeforeAsking()
{
    addFiles({u"Uno.dia"_s, u"Due.dia"_s});
    openFromHub();
    select(u"Uno.dia"_s);
    // The hook runs while the question is on screen. clear() frees the entries, so a pointer kept
    // across the question would dangle, and the new current row is Due.dia, so a name read after
    // the answer would delete the wrong diary. Zeta.dia exists in the list only and must vanish at
    // the rebuild.
    MessageDlg::setOnShow([this](const MessageDlg::Record &record) {
        // Limited to the question: the success box raises the same hook, and the list must not be
        // swapped a second time.
        if (record.kind == MessageDlg::Kind::Confirmation) {
            lstFiles()->clear();
            lstFiles()->addItems({u"Due.dia"_s, u"Zeta.dia"_s});
            lstFiles()->setCurrentRow(0);
        }
    });
    click(screen(), "btnElimina");
    QVERIFY(!QFileInfo::exists(m_seams->folder.file(u"Uno.dia"_s)));
    QVERIFY(QFileInfo::exists(m_seams->folder.file(u"Due.dia"_s)));
    QCOMPARE(messages(), (QList<Message>{confirmationBox(DeleteConfirmation), informationBox(DeletedInformation)}));
    QCOMPARE(entries(), QStringList{u"Due.dia"_s});
}

// Taking the focus makes no entry current: none looks chosen while none is,
// and the first arrow key chooses the first entry.
void TestApriArchivio::noEntryLooksChosenOnShow()
{
    addFiles({u"Uno.dia"_s, u"Due.dia"_s});
    openFromHub();
    // Qt's item views normally make the first entry current when they receive the focus without
    // having one. The screen has to prevent this, and giving the focus as Tab does provokes it.
    lstFiles()->setFocus(Qt::TabFocusReason);
    QVERIFY(lstFiles()->hasFocus());
    QVERIFY(!lstFiles()->currentIndex().isValid());
    QVERIFY(lstFiles()->selectedItems().isEmpty());
    // With no current entry the arrow goes to the first row and not to the second, so the choice
    // is Due.dia, first in order.
    QTest::keyClick(lstFiles(), Qt::Key_Down);
    QCOMPARE(lstFiles()->selectedItems().value(0)->text(), u"Due.dia"_s);
}

// The list, then the commands in reading order; a diary is chosen and opened
// without the mouse.
void TestApriArchivio::keyboardOnly()
{
    addFiles({u"beta.dia"_s, u"Alfa.dia"_s});
    openFromHub();
    // The cycle starts at the list and has seven stops, with btnApri the last. The six Tab presses
    // below depend on this count and change with it.
    QCOMPARE(tabCycle(lstFiles()), (QStringList{u"lstFiles"_s, u"btnElimina"_s, u"imgGuida"_s, u"btnCopie"_s,
                                                u"btnAnnulla"_s, u"btnConverti"_s, u"btnApri"_s}));
    lstFiles()->setFocus(Qt::TabFocusReason);
    QVERIFY(lstFiles()->selectedItems().isEmpty());
    QTest::keyClick(lstFiles(), Qt::Key_Down);
    QCOMPARE(entries(), (QStringList{u"Alfa.dia"_s, u"beta.dia"_s}));
    QTest::keyClick(lstFiles(), Qt::Key_Down);
    QCOMPARE(lstFiles()->selectedItems().value(0)->text(), u"beta.dia"_s);
    // The key goes to whichever widget has the focus at that moment, since each press moves it on.
    for (int i = 0; i < 6; ++i)
        QTest::keyClick(screen()->focusWidget(), Qt::Key_Tab);
    QCOMPARE(screen()->focusWidget()->objectName(), u"btnApri"_s);
    QTest::keyClick(screen()->focusWidget(), Qt::Key_Return);
    QVERIFY(Screens::diario()->isVisible());
    QCOMPARE(Screens::diario()->DiaryName(), u"beta"_s);
    QVERIFY(MessageDlg::takeRecords().isEmpty());
}

void TestApriArchivio::keysEqualClicks_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QString>("selected");
    // An empty selection means that nothing is chosen first, so the warnings are compared as well
    // as the actions.
    QTest::newRow("open") << QByteArray("btnApri") << u"Uno.dia"_s;
    QTest::newRow("open without a choice") << QByteArray("btnApri") << QString();
    QTest::newRow("delete") << QByteArray("btnElimina") << u"Due.dia"_s;
    QTest::newRow("delete without a choice") << QByteArray("btnElimina") << QString();
    QTest::newRow("cancel") << QByteArray("btnAnnulla") << u"Uno.dia"_s;
    QTest::newRow("help") << QByteArray("imgGuida") << QString();
}

// Space and Enter on a focused command do what its click does: the same
// questions and messages, the same files, the same hand-over.
void TestApriArchivio::keysEqualClicks()
{
    QFETCH(QByteArray, command);
    QFETCH(QString, selected);
    QList<QStringList> outcomes;
    for (const Press how : {Press::Click, Press::Space, Press::Enter}) {
        // Qt Test prepares a test once per row, but a deletion uses up its file, so each of the
        // three ways needs a folder and screens of its own. The last round is left for Qt Test's
        // own cleanup.
        cleanup();
        init();
        addFiles({u"Uno.dia"_s, u"Due.dia"_s});
        openFromHub();
        if (!selected.isEmpty())
            select(selected);
        QStringList seen;
        // Set anew in each round because it holds this round's list by reference. It notes the
        // title of a modal dialog and the window it opened over, which is how the help command
        // leaves a trace.
        ModalDialog::setStandIn([&](QDialog &dialog) {
            seen << find<QLabel>(&dialog, "lblTitolo")->text() + u" over " + dialog.parentWidget()->objectName();
        });
        press(find<QAbstractButton>(screen(), command.constData()), how);
        for (const Message &message : messages())
            seen << message.second;
        // The order of what is appended matters only in being the same each round: dialogs, boxes,
        // entries, files on disk, then the state of the three screens.
        seen << entries() << QDir(m_seams->folder.path()).entryList(QDir::Files)
             << (screen()->isVisible() ? u"screen shown"_s : u"screen hidden"_s)
             << (Screens::avvio()->isVisible() ? u"hub shown"_s : u"hub hidden"_s)
             << (Screens::diario()->isVisible() ? Screens::diario()->DiaryName() : u"no editor"_s);
        outcomes << seen;
    }
    // The click came first in the loop, so its outcome is the measure for Space and for Enter.
    QCOMPARE(outcomes[1], outcomes[0]);
    QCOMPARE(outcomes[2], outcomes[0]);
}

// Answers the password window of each decryption from now on.
void TestApriArchivio::answerPassword(const QString &typed, Finish how)
{
    // The typed text and the way to finish are captured by value, because the hook runs later,
    // when the conversion opens its window and this method has long returned.
    ModalDialog::setStandIn([this, typed, how](QDialog &dialog) {
        auto *edit = find<QLineEdit>(&dialog, "txtPassword");
        // Each window adds six strings: title, message, accessible name and echo mode before
        // typing, then open or closed and the state of the edit. The tests pick them out by
        // position, so a new one must not be put in between.
        m_passwordWindow << dialog.windowTitle() << find<QLabel>(&dialog, "lblMessaggio")->text()
                         << edit->accessibleName()
                         << (edit->echoMode() == QLineEdit::Password ? u"hidden"_s : u"shown"_s);
        // The focus is only settled once the window is exposed, so this wait comes before the
        // check that the edit has it.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.focusWidget(), edit);
        type(edit, typed);
        switch (how) {
        case Finish::Ok:
            click(&dialog, "btnOK");
            break;
        case Finish::Enter:
            QTest::keyClick(edit, Qt::Key_Return);
            break;
        case Finish::Annulla:
            click(&dialog, "btnAnnulla");
            break;
        case Finish::Escape:
            QTest::keyClick(edit, Qt::Key_Escape);
            break;
        }
        // Read after the finish but while the dialog object still exists. A wrong password gives
        // "still open" with an emptied edit, and the hook then returns without a second try.
        m_passwordWindow << (dialog.isVisible() ? u"still open"_s : u"closed"_s)
                         << (edit->text().isEmpty() ? u"edit empty"_s : u"edit holds the password"_s);
    });
}

void TestApriArchivio::listSaysWhatIsAmiss_data()
{
    QTest::addColumn<bool>("sealed");
    QTest::addColumn<bool>("keyFile");
    QTest::addColumn<QString>("note");
    // Two single faults and the sound case. The fourth combination, neither sealed nor with a key,
    // is a plain diary and is covered by the padlock test.
    QTest::newRow("sealed, key missing") << true << false << u"manca il file della chiave"_s;
    QTest::newRow("clear beside a key: interrupted") << false << true << u"conversione interrotta"_s;
    QTest::newRow("sealed with its key") << true << true << QString();
}

// A diary whose sealed texts came without their key file, or that a
// conversion left half done, carries the padlock and a note after its name,
// drawn beside it and said to assistive technology; the entry's text stays
// the name the commands take.
void TestApriArchivio::listSaysWhatIsAmiss()
{
    QFETCH(bool, sealed);
    QFETCH(bool, keyFile);
    QFETCH(QString, note);
    const DataKey key = DataKey::random();
    TScheda record;
    const QByteArray page = numberedPage(1);
    std::copy(page.begin(), page.end(), record.bytes.begin());
    // Sealed for page 1, the place the record takes in the file. Skipping this leaves the text
    // readable, and beside a key file that is what marks a conversion as interrupted.
    if (sealed)
        ReservedCipher::seal(record, 1, "segreto", key);
    const QString path = m_seams->folder.file(u"Viaggi.dia"_s);
    writeFile(path, QByteArray(record.bytes.data(), RecordSize));
    // The key is wrapped under a password that is not the session's, so the list has to recognise
    // the diary without being able to open its key.
    if (keyFile)
        writeFile(DiaryKey::keyPathOf(path), DiaryKey::wrap(key, u"X"_s));
    openFromHub();
    const QListWidgetItem *found = entry(u"Viaggi.dia"_s);
    QVERIFY(found);
    QVERIFY(drawsSomething(found));
    // With a note this gives, for example, "Diario cifrato: conversione interrotta"; without one
    // the colon is left out too.
    const QString description = u"Diario cifrato"_s + (note.isEmpty() ? QString() : u": "_s + note);
    QCOMPARE(found->data(Qt::AccessibleDescriptionRole).toString(), description);
    QCOMPARE(found->toolTip(), description);

    // What the delegate lays out is the name and the note.
    QStyleOptionViewItem option;
    option.initFrom(lstFiles());
    // The entry has a font of its own, and the widths measured below are in that font, so the
    // option must not keep the one taken from the list.
    option.font = found->font();
    const QModelIndex index = lstFiles()->model()->index(0, 0);
    const int width = lstFiles()->itemDelegate()->sizeHint(option, index).width();
    const QFontMetrics metrics(found->font());
    const int named = metrics.horizontalAdvance(u"Viaggi.dia"_s);
    // With an empty note this is the width of "Viaggi.dia ()", three characters more than the
    // name, and the delegate must stay below it. With a note the layout must have room for at
    // least the name and the whole note in brackets.
    const int noted = metrics.horizontalAdvance(u"Viaggi.dia ("_s + note + u')');
    if (note.isEmpty())
        QVERIFY2(width < noted, qPrintable(QString::number(width)));
    else
        QVERIFY2(width >= noted && noted > named, qPrintable(QString::number(width)));
}

// Gives null for no match and also for more than one, so a doubtful entry is never picked. The
// list owns the entry: the pointer is good until the next rebuild, and callers ask again after
// every command.
const QListWidgetItem *TestApriArchivio::entry(const QString &text) const
{
    const auto found = lstFiles()->findItems(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    return found.size() == 1 ? found[0] : nullptr;
}

// An encrypted diary carries a padlock that assistive technology describes;
// its entry's text stays the file name.
void TestApriArchivio::padlockMarksEncryptedDiaries()
{
    addFiles({u"Aperto.dia"_s});
    // Its page has no text: none in the clear beside the key.
    writeFile(m_seams->folder.file(u"Chiuso.dia"_s),
              page({"Autore", "Titolo", "01/01/2024", "Luogo", "", "Destinatario", "Note", "No"}));
    // As the key file alone decides here, any wrapped key will do. The password differs from the
    // session's, so the padlock cannot depend on opening it.
    writeFile(m_seams->folder.file(u"Chiuso.dia-key"_s), DiaryKey::wrap(DataKey::random(), u"X"_s));
    openFromHub();
    QCOMPARE(entries(), (QStringList{u"Aperto.dia"_s, u"Chiuso.dia"_s}));
    QCOMPARE(label("lblCreati"), u"Sono stati creati 2 diari."_s);
    QVERIFY(drawsSomething(entry(u"Chiuso.dia"_s)));
    QCOMPARE(entry(u"Chiuso.dia"_s)->data(Qt::AccessibleDescriptionRole).toString(), u"Diario cifrato"_s);
    // The unencrypted neighbour guards against an icon or description given to every entry.
    QVERIFY(!drawsSomething(entry(u"Aperto.dia"_s)));
    QCOMPARE(entry(u"Aperto.dia"_s)->data(Qt::AccessibleDescriptionRole).toString(), QString());
}

void TestApriArchivio::convertCommand()
{
    openFromHub();
    auto *command = find<QAbstractButton>(screen(), "btnConverti");
    QVERIFY(command->isVisible());
    QCOMPARE(command->accessibleName(), u"Cifra o decifra"_s);
    QVERIFY(!command->statusTip().isEmpty());
    // The hint shown to the eye and the one given to assistive technology are the same text, so
    // the two cannot drift apart.
    QCOMPARE(command->accessibleDescription(), command->statusTip());
    QCOMPARE(command->cursor().shape(), Qt::PointingHandCursor);
    click(screen(), "btnConverti");
    QCOMPARE(messages(), QList<Message>{warningBox(EmptyListWarning)});
    addFiles({u"Uno.dia"_s});
    // Entered again so that the list is read with the new file in it. The command then meets an
    // entry that is not selected, a case apart from the empty list.
    openFromHub();
    click(screen(), "btnConverti");
    const auto records = messages();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records[0].first, MessageDlg::Kind::Warning);
    // Without a choice the command must create nothing, neither a key file nor a working copy.
    QVERIFY(QDir(m_seams->folder.path()).entryList(QDir::Files) == QStringList{u"Uno.dia"_s});
}

// An encrypted diary with texts still in the clear (a conversion a crash
// stopped) is offered the end of its encryption, saying why; the key it has
// seals them, and nobody is asked for the password to decrypt.
void TestApriArchivio::finishesAnInterruptedEncryption()
{
    const QString path = m_seams->folder.file(u"Diario.dia"_s);
    const QByteArray original = diaryWithSecrets(3);
    writeFile(path, original);
    WriteStoredPassword(SessionPasswordText);
    DiaryConversion::convert(path, DiaryConversion::Direction::Encrypt, PasswordComparisonForm(SessionPasswordText));
    QByteArray mixed = readFile(path);
    // Puts the second page of the original back over its sealed form, bytes RecordSize to 2 *
    // RecordSize - 1, while pages 1 and 3 stay sealed. This works in place because a sealed page
    // has the same size as a clear one.
    mixed.replace(RecordSize, RecordSize, original.sliced(RecordSize, RecordSize));
    writeFile(path, mixed);
    // Kept to show that the encryption is finished with the key already there. A new key would
    // make the pages sealed before the interruption unreadable.
    const QByteArray key = readFile(path + u"-key"_s);
    openFromHub();
    select(u"Diario.dia"_s);
    click(screen(), "btnConverti");

    QCOMPARE(m_passwordWindow, QStringList());
    const auto records = messages();
    QCOMPARE(records.size(), 2);
    QCOMPARE(records[0].first, MessageDlg::Kind::Confirmation);
    QVERIFY2(records[0].second.contains(u"è stata interrotta"_s), qPrintable(records[0].second));
    QCOMPARE(records[1], informationBox(u"La cifratura del diario è stata completata con successo."_s));
    const QByteArray finished = readFile(path);
    QVERIFY(!finished.contains("Segreto"));
    // The first page was already sealed and must come through untouched, byte for byte: only pages
    // in the clear are sealed.
    QCOMPARE(finished.first(RecordSize), mixed.first(RecordSize));
    QCOMPARE(readFile(path + u"-key"_s), key);
    QVERIFY(!DiaryConversion::hasPagesInTheClear(path));
}

void TestApriArchivio::convertsBothWays_data()
{
    QTest::addColumn<Press>("how");
    QTest::newRow("click") << Press::Click;
    QTest::newRow("Space") << Press::Space;
    QTest::newRow("Enter") << Press::Enter;
}

// Encrypting hides every reserved text from the file and marks the diary;
// decrypting gives the file back byte for byte. Each asks first, and says
// what it does.
void TestApriArchivio::convertsBothWays()
{
    QFETCH(Press, how);
    const QString path = m_seams->folder.file(u"Diario.dia"_s);
    const QByteArray original = diaryWithSecrets(3);
    writeFile(path, original);
    WriteStoredPassword(SessionPasswordText);
    openFromHub();
    select(u"Diario.dia"_s);
    // Set before the encryption as well, so that the empty record checked after it shows that
    // encrypting asked for no password.
    answerPassword(SessionPasswordText, Finish::Ok);
    press(find<QAbstractButton>(screen(), "btnConverti"), how);
    QCOMPARE(m_passwordWindow, QStringList());

    auto records = messages();
    QCOMPARE(records.size(), 2);
    QCOMPARE(records[0].first, MessageDlg::Kind::Confirmation);
    QVERIFY2(records[0].second.contains(u"sarà cifrato"_s), qPrintable(records[0].second));
    QVERIFY(records[0].second.contains(EncryptionNotices::forgottenPassword()));
    QCOMPARE(records[1], informationBox(EncryptedInformation));
    const QByteArray encrypted = readFile(path);
    QCOMPARE(encrypted.size(), original.size());
    QVERIFY(!encrypted.contains("Segreto"));
    QVERIFY(DiaryKey::isEncrypted(path));
    std::optional<DataKey> key;
    // Proves that the key really opens under the user's password, without which the encrypted
    // diary would be lost to them. The password goes in through PasswordComparisonForm, as it does
    // when the tests encrypt.
    QCOMPARE(DiaryKey::unwrap(DiaryKey::read(path), PasswordComparisonForm(SessionPasswordText), key),
             DiaryKey::Outcome::Opened);
    QCOMPARE(entries(), QStringList{u"Diario.dia"_s});
    QVERIFY(drawsSomething(entry(u"Diario.dia"_s)));

    // The first conversion rebuilt the list, so the diary has to be chosen again before the
    // second.
    select(u"Diario.dia"_s);
    press(find<QAbstractButton>(screen(), "btnConverti"), how);
    records = messages();
    QCOMPARE(records.size(), 2);
    QCOMPARE(records[0].first, MessageDlg::Kind::Confirmation);
    QVERIFY2(records[0].second.contains(u"sarà decifrato"_s), qPrintable(records[0].second));
    QCOMPARE(records[1], informationBox(DecryptedInformation));
    // The last but one of the strings recorded is whether the window closed; the last is the state
    // of its edit.
    QCOMPARE(m_passwordWindow.value(m_passwordWindow.size() - 2), u"closed"_s);
    QCOMPARE(readFile(path), original);
    // The folder holds the diary and the password file and nothing else, so the key file and any
    // working file are gone once the pages are in the clear.
    QCOMPARE(QDir(m_seams->folder.path()).entryList(QDir::Files),
             (QStringList{u"Diario.dia"_s, QFileInfo(PasswordFilePath()).fileName()}));
    QVERIFY(!drawsSomething(entry(u"Diario.dia"_s)));
    QVERIFY(screen()->isVisible());
    // A finished progress dialog must not stay behind as a child of the screen, which lives on and
    // may convert many times.
    QVERIFY(!screen()->findChild<QProgressDialog *>());
}

void TestApriArchivio::convertAnsweredNo()
{
    const QString path = m_seams->folder.file(u"Diario.dia"_s);
    writeFile(path, diaryWithSecrets(2));
    openFromHub();
    select(u"Diario.dia"_s);
    MessageDlg::queueAnswer(MessageDlg::Answer::No);
    click(screen(), "btnConverti");
    const auto records = messages();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records[0].first, MessageDlg::Kind::Confirmation);
    QCOMPARE(readFile(path), diaryWithSecrets(2));
    // No key file may appear before the question has been answered.
    QCOMPARE(QDir(m_seams->folder.path()).entryList(QDir::Files), QStringList{u"Diario.dia"_s});
}

// The initial password protects nothing: the user is asked to change it
// first, and nothing changes.
void TestApriArchivio::encryptRefusedUnderInitialPassword()
{
    const QString initial = QString::fromUtf8(BuildSettings::InitialPassword);
    WriteStoredPassword(initial);
    // Replaces the password that init set, so that the stored and the session password are both
    // the initial one.
    SessionPassword::set(initial);
    const QString path = m_seams->folder.file(u"Diario.dia"_s);
    writeFile(path, diaryWithSecrets(2));
    openFromHub();
    select(u"Diario.dia"_s);
    click(screen(), "btnConverti");
    // The refusal is the only box: the user is not asked to confirm a conversion that cannot take
    // place.
    QCOMPARE(messages(), QList<Message>{warningBox(EncryptionNotices::initialPasswordRefusal())});
    QCOMPARE(readFile(path), diaryWithSecrets(2));
    QVERIFY(!DiaryKey::isEncrypted(path));
}

void TestApriArchivio::encryptRefusedUnderWeakPassword_data()
{
    // The rows are shared with other tests and must bring the columns scrambled, password and
    // refusal, which the test fetches by these names.
    weakpasswords::addRows();
}

// A password too short, or one anyone with the password file could once
// read, protects no key: the user is told why, and nothing changes.
void TestApriArchivio::encryptRefusedUnderWeakPassword()
{
    QFETCH(bool, scrambled);
    QFETCH(QString, password);
    QFETCH(QString, refusal);
    weakpasswords::logIn(scrambled, password);
    const QString path = m_seams->folder.file(u"Diario.dia"_s);
    writeFile(path, diaryWithSecrets(2));
    openFromHub();
    select(u"Diario.dia"_s);
    click(screen(), "btnConverti");
    QCOMPARE(messages(), QList<Message>{warningBox(refusal)});
    QCOMPARE(readFile(path), diaryWithSecrets(2));
    QVERIFY(!DiaryKey::isEncrypted(path));
}

// Annulla in the progress dialog, while the pages are still being
// converted, leaves the diary as it was and no file beside it.
void TestApriArchivio::convertCancelled()
{
    const QString path = m_seams->folder.file(u"Grande.dia"_s);
    // More pages than one batch holds, so the work is not over after the first batch and there is
    // still something to cancel.
    const QByteArray original = diaryWithSecrets(DiaryConversion::Conversion::PagesPerBatch + 5);
    writeFile(path, original);
    WriteStoredPassword(SessionPasswordText);
    openFromHub();
    select(u"Grande.dia"_s);
    bool pressed = false;
    // Queued before the click, because the click does not return until the conversion has ended:
    // the timer fires from the event handling that goes on meanwhile. A failed check in here
    // leaves only the lambda, and the flag tested after the click then shows that the button was
    // never pressed.
    QTimer::singleShot(0, screen(), [&] {
        auto *progress = screen()->findChild<QProgressDialog *>(u"dlgConversione"_s);
        QVERIFY(progress && progress->isVisible());
        QCOMPARE(progress->windowModality(), Qt::WindowModal);
        auto *cancel = progress->findChild<QPushButton *>();
        QVERIFY(cancel);
        QCOMPARE(cancel->text(), u"Annulla"_s);
        QTest::mouseClick(cancel, Qt::LeftButton);
        pressed = true;
    });
    click(screen(), "btnConverti");
    QVERIFY(pressed);
    const auto records = messages();
    // The question and the notice of cancelling, with no success text. The checks after this cover
    // both the diary's bytes and any file left beside it.
    QCOMPARE(records.size(), 2);
    QCOMPARE(records[1], informationBox(CancelledInformation));
    QCOMPARE(readFile(path), original);
    QCOMPARE(QDir(m_seams->folder.path()).entryList(QDir::Files),
             (QStringList{u"Grande.dia"_s, QFileInfo(PasswordFilePath()).fileName()}));
}

// A diary whose key another password wraps stays as it is, and the user is
// told why.
void TestApriArchivio::decryptUnderAnotherPassword()
{
    const QString path = m_seams->folder.file(u"Altrui.dia"_s);
    writeFile(path, diaryWithSecrets(2));
    WriteStoredPassword(u"ALTRA"_s);
    DiaryConversion::convert(path, DiaryConversion::Direction::Encrypt, u"ALTRA"_s);
    const QByteArray encrypted = readFile(path);
    // The access password becomes the session's again after the diary was sealed under another.
    // What is typed is then right for the program and wrong for this diary's key only.
    WriteStoredPassword(SessionPasswordText);
    openFromHub();
    select(u"Altrui.dia"_s);
    answerPassword(SessionPasswordText, Finish::Ok);
    click(screen(), "btnConverti");
    const auto records = messages();
    QCOMPARE(records.size(), 2);
    QCOMPARE(records[0].first, MessageDlg::Kind::Confirmation);
    QCOMPARE(records[1].first, MessageDlg::Kind::Warning);
    // The text must speak of another password and not say that the typed one is wrong, since it is
    // the right access password.
    QVERIFY2(records[1].second.contains(u"un'altra password"_s), qPrintable(records[1].second));
    QCOMPARE(readFile(path), encrypted);
    QVERIFY(DiaryKey::isEncrypted(path));
}

void TestApriArchivio::decryptAsksForThePassword_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<Finish>("how");
    QTest::addColumn<bool>("decrypted");
    QTest::addColumn<QStringList>("outcome"); // the window after the finish, then the boxes after the question

    // The first two strings are what the window recorded after the finish, the rest are the boxes
    // after the question. The edit is expected empty in every row, a cancelled one included, so
    // that the password does not stay in the window.
    const QStringList done{u"closed"_s, u"edit empty"_s, DecryptedInformation};
    const QStringList nothing{u"closed"_s, u"edit empty"_s};
    QTest::newRow("OK") << SessionPasswordText << Finish::Ok << true << done;
    QTest::newRow("Enter") << SessionPasswordText << Finish::Enter << true << done;
    QTest::newRow("other letter case") << SessionPasswordText.toUpper() << Finish::Ok << true << done;
    // One letter short of the right password, so a comparison of the beginning alone would let it
    // through.
    QTest::newRow("wrong, then left open") << u"Nuova segret"_s << Finish::Ok << false
                                           << QStringList{u"still open"_s, u"edit empty"_s, WrongPasswordWarning};
    QTest::newRow("wrong, by Enter") << u"sbagliata"_s << Finish::Enter << false
                                     << QStringList{u"still open"_s, u"edit empty"_s, WrongPasswordWarning};
    QTest::newRow("Annulla") << SessionPasswordText << Finish::Annulla << false << nothing;
    QTest::newRow("Escape") << SessionPasswordText << Finish::Escape << false << nothing;
}

// Nobody at a running program turns a diary into a clear file without the
// access password: a wrong one, or none, leaves every byte sealed.
void TestApriArchivio::decryptAsksForThePassword()
{
    QFETCH(QString, typed);
    QFETCH(Finish, how);
    QFETCH(bool, decrypted);
    QFETCH(QStringList, outcome);
    const QString path = m_seams->folder.file(u"Diario.dia"_s);
    const QByteArray original = diaryWithSecrets(2);
    writeFile(path, original);
    WriteStoredPassword(SessionPasswordText);
    DiaryConversion::convert(path, DiaryConversion::Direction::Encrypt, PasswordComparisonForm(SessionPasswordText));
    const QByteArray encrypted = readFile(path);
    const QByteArray key = readFile(path + u"-key"_s);
    openFromHub();
    select(u"Diario.dia"_s);
    answerPassword(typed, how);
    click(screen(), "btnConverti");

    // The first four strings describe the window before anything was typed, and are the same in
    // every row.
    QCOMPARE(
        m_passwordWindow.mid(0, 4),
        (QStringList{u" Decifra il diario"_s, u"Per decifrare il diario \"Diario\" digitare la password di accesso:"_s,
                     u"Password"_s, u"hidden"_s}));
    // Drops those four and adds the boxes after the question. The OK row thus gives "closed",
    // "edit empty" and the success text, and Annulla only the first two.
    QStringList seen = m_passwordWindow.mid(4);
    const auto records = messages();
    QVERIFY(!records.isEmpty());
    QCOMPARE(records[0].first, MessageDlg::Kind::Confirmation);
    for (const Message &message : records.mid(1))
        seen << message.second;
    QCOMPARE(seen, outcome);
    if (decrypted) {
        QCOMPARE(readFile(path), original);
        QVERIFY(!QFile::exists(path + u"-key"_s));
    } else {
        QCOMPARE(readFile(path), encrypted);
        // The key file is compared as well as the diary: sealed pages without their exact key
        // could not be read again.
        QCOMPARE(readFile(path + u"-key"_s), key);
        QCOMPARE(QDir(m_seams->folder.path()).entryList(QDir::Files),
                 (QStringList{u"Diario.dia"_s, u"Diario.dia-key"_s, QFileInfo(PasswordFilePath()).fileName()}));
    }
}

// Deleting an encrypted diary takes its key file with it.
void TestApriArchivio::deleteTakesTheKeyFile()
{
    const QString path = m_seams->folder.file(u"Chiuso.dia"_s);
    writeFile(path, diaryWithSecrets(1));
    WriteStoredPassword(SessionPasswordText);
    DiaryConversion::convert(path, DiaryConversion::Direction::Encrypt, PasswordComparisonForm(SessionPasswordText));
    // Only the encryption needed the password file. It is removed so that the folder listing at
    // the end can name the one diary that should be left.
    QVERIFY(QFile::remove(PasswordFilePath()));
    addFiles({u"Aperto.dia"_s});
    openFromHub();
    select(u"Chiuso.dia"_s);
    click(screen(), "btnElimina");
    QCOMPARE(messages(), (QList<Message>{confirmationBox(DeleteConfirmation), informationBox(DeletedInformation)}));
    // The listing is of the whole folder, so a key file left behind would show here although the
    // screen's own list never names it.
    QCOMPARE(QDir(m_seams->folder.path()).entryList(QDir::Files), QStringList{u"Aperto.dia"_s});
    QCOMPARE(entries(), QStringList{u"Aperto.dia"_s});
}

// Supplies the program's main function for this test class. The class is declared in a .cpp file,
// so the moc output has to be included below, after the full declaration.
OMBRIVO_GUI_TEST_MAIN(TestApriArchivio)
#include "tst_apriarchivio.moc"
