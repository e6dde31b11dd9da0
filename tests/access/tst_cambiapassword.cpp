/*
 * Drives the change of password through the real screens: each test starts at the login, opens the
 * change screen, types into its three edits and clicks, then checks the message boxes, the focus,
 * the password file and the key files of encrypted diaries. init() and cleanup() give every run
 * its own folder and screens, with "ombrivo" as the stored password. fill() does the typing and
 * verifyBackAtLogin() checks the way out. The last test calls PasswordChange::run() directly,
 * because it has to act between two steps of the change.
 */
#include "AccessGui.h"
#include "support/LockedFolder.h"
#include "support/StandIns.h"

#include "access/CambiaPassword.h"
#include "access/Crypt.h"
#include "access/DiaryKey.h"
#include "access/Password.h"
#include "access/PasswordChange.h"
#include "access/SessionPassword.h"
#include "app/Avvio.h"
#include "app/Screens.h"
#include "storage/Diary.h"

#include <QApplication>

using namespace fixtures;
using namespace accessgui;
using namespace Qt::StringLiterals;

namespace {
// Tries a password on the key file of a diary and reports only the outcome; the unwrapped key is
// dropped. The password goes in as its comparison form, so a test that typed "nuova" asks here for
// "NUOVA".
DiaryKey::Outcome opensWith(const QString &diary, const QString &form)
{
    std::optional<DataKey> key;
    return DiaryKey::unwrap(DiaryKey::read(diary), form, key);
}

// The tests compare these texts whole, so a message reworded in the program has to be reworded
// here too.
const QString OldWrong = u"Attenzione: vecchia password errata."_s;
const QString NotConfirmed = u"Attenzione: la nuova password non è stata confermata correttamente. E' necessario "
                             u"reinserire entrambi i valori."_s;
const QString Changed = u"Modifica della password completata con successo."_s;
const QString ShortWarning = u"Attenzione: la nuova password ha meno di 8 caratteri. I diari cifrati sono protetti "
                             u"quanto la password che li apre: una password così corta li rende più facili da aprire "
                             u"per chi ne ha una copia."_s;
const QString ChangeFailure = u"Attenzione: si è verificato un errore durante la procedura di modifica della "
                              u"password. Si consiglia di reinstallare il software."_s;
} // namespace

// Qt Test runs init() and cleanup() around each test function, and for a function with a _data()
// partner around each of its rows. No state of the screens or of the folder therefore passes from
// one row to the next.
class TestCambiaPassword : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void window();
    void showingStartsEmpty();
    void framesFollowFocus();
    void okNeedsAllThree_data();
    void okNeedsAllThree();
    void enterMovesAlongRing();
    void successfulChange_data();
    void successfulChange();
    void oldPasswordWrong_data();
    void oldPasswordWrong();
    void notConfirmed_data();
    void notConfirmed();
    void failureKeepsScreenAndFile_data();
    void failureKeepsScreenAndFile();
    void legacyValueReplacedByChange();
    void esciLeavesFileUntouched();
    void keysEqualClicks_data();
    void keysEqualClicks();
    void encryptedDiariesFollowThePassword();
    void failedChangeLeavesEveryKeyAsItWas_data();
    void failedChangeLeavesEveryKeyAsItWas();
    void shortPasswordWarns_data();
    void shortPasswordWarns();
    void oldSlotsThatCannotGoAreTold();

private:
    // Being a member, it is in place before the first init() stores a password and stays until the
    // last test has ended.
    const standins::CostsStandIn m_cheapCosts{Sodium::minimumCosts()};
    QWidget *screen() const { return Screens::cambiaPassword(); }
    QWidget *login() const { return Screens::password(); }
    QLineEdit *edit(const char *name) const { return find<QLineEdit>(screen(), name); }
    QAbstractButton *cmdOK() const { return find<QAbstractButton>(screen(), "cmdOK"); }
    void fill(const QString &oldText, const QString &newText, const QString &confirm);
    void verifyBackAtLogin();

    std::unique_ptr<GuiSeams> m_seams;
};

// The way a user gets here: the login's "Cambia password".
void TestCambiaPassword::init()
{
    // The seams come first because the screens and the stored password depend on the folder they
    // provide. The waits for an active window matter as well: QApplication::focusWidget(), which
    // many tests check, is null while no window of the program is active.
    m_seams = std::make_unique<GuiSeams>();
    Screens::createAll();
    WriteStoredPassword(u"ombrivo"_s);
    Screens::showMainWindow();
    QVERIFY(QTest::qWaitForWindowActive(login()));
    click(login(), "btnCambiaPassword");
    QVERIFY(QTest::qWaitForWindowActive(screen()));
}

void TestCambiaPassword::cleanup()
{
    // The reverse order of init(): the screens go while their folder still exists. Message records
    // left unread are dropped, so that they do not turn up in the next test's messages().
    Screens::destroyAll();
    MessageDlg::takeRecords();
    m_seams.reset();
}

// Types the three values as a user would, with Return leading from one edit to the next. No Return
// follows the last value, so the focus stays in the confirmation. The closing comparisons make
// sure that each text landed in its own edit, blanks included.
void TestCambiaPassword::fill(const QString &oldText, const QString &newText, const QString &confirm)
{
    edit("txtPasswordOld")->setFocus();
    type(edit("txtPasswordOld"), oldText);
    QTest::keyClick(edit("txtPasswordOld"), Qt::Key_Return);
    type(edit("txtPasswordNew"), newText);
    QTest::keyClick(edit("txtPasswordNew"), Qt::Key_Return);
    type(edit("txtConferma"), confirm);
    QCOMPARE(edit("txtPasswordOld")->text(), oldText);
    QCOMPARE(edit("txtPasswordNew")->text(), newText);
    QCOMPARE(edit("txtConferma")->text(), confirm);
}

// Checks the state that both ways out, a successful change and Chiudi, must leave: the login in
// front, empty and ready for typing, with its OK disabled.
void TestCambiaPassword::verifyBackAtLogin()
{
    QVERIFY(!screen()->isVisible());
    QVERIFY(login()->isVisible());
    QVERIFY(!Screens::avvio()->isVisible());
    auto *entry = find<QLineEdit>(login(), "txtPassword");
    QCOMPARE(entry->text(), QString());
    QCOMPARE(find<QLabel>(login(), "lblMemory")->text(), QString());
    // The window's own focus widget is known even before the window is active; the application's
    // is checked after the wait, since it needs an active window.
    QCOMPARE(login()->focusWidget(), entry);
    QVERIFY(QTest::qWaitForWindowActive(login()));
    QCOMPARE(QApplication::focusWidget(), entry);
    QVERIFY(find(login(), "effPassword")->isVisible());
    QVERIFY(!find<QAbstractButton>(login(), "cmdOK")->isEnabled());
    // Nothing typed here stays behind.
    for (const char *name : {"txtPasswordOld", "txtPasswordNew", "txtConferma"})
        QCOMPARE(edit(name)->text(), QString());
}

void TestCambiaPassword::window()
{
    QCOMPARE(screen()->windowTitle(), u" Cambia password"_s);
    QCOMPARE(screen()->size(), QSize(411, 418));
    // Equal minimum and maximum sizes mean that the window cannot be resized.
    QCOMPARE(screen()->minimumSize(), screen()->maximumSize());
    QVERIFY(screen()->windowFlags().testFlag(Qt::CustomizeWindowHint));
    QVERIFY(!screen()->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    QCOMPARE(find(screen(), "panContainer")->size(), QSize(385, 390));
    for (const char *name : {"txtPasswordOld", "txtPasswordNew", "txtConferma"})
        QCOMPARE(edit(name)->echoMode(), QLineEdit::Password);
    QCOMPARE(find<QLabel>(screen(), "lblRigo05")->text(), u"Vecchia password:"_s);
    QCOMPARE(find<QLabel>(screen(), "lblRigo06")->text(), u"Nuova password:"_s);
    QCOMPARE(find<QLabel>(screen(), "lblRigo07")->text(), u"Conferma nuova password:"_s);
    QCOMPARE(find<QAbstractButton>(screen(), "cmdEsci")->text(), u"Chiudi"_s);
    QCOMPARE(cmdOK()->text(), u"OK"_s);
    QVERIFY(!cmdOK()->isEnabled());
    QVERIFY(!find(screen(), "lblMemory")->isVisible());
}

// Three filled edits have enabled OK before the screen is left, so the last check shows that
// coming back resets the button along with the texts.
void TestCambiaPassword::showingStartsEmpty()
{
    fill(u"a"_s, u"b"_s, u"c"_s);
    click(screen(), "cmdEsci");
    click(login(), "btnCambiaPassword");
    QVERIFY(QTest::qWaitForWindowActive(screen()));
    for (const char *name : {"txtPasswordOld", "txtPasswordNew", "txtConferma"})
        QCOMPARE(edit(name)->text(), QString());
    QCOMPARE(QApplication::focusWidget(), edit("txtPasswordOld"));
    QVERIFY(!cmdOK()->isEnabled());
}

void TestCambiaPassword::framesFollowFocus()
{
    const QList<QPair<const char *, const char *>> pairs = {
        {"txtPasswordOld", "effPasswordOld"}, {"txtPasswordNew", "effPasswordNew"}, {"txtConferma", "effConferma"}};
    for (const auto &[editName, frameName] : pairs) {
        edit(editName)->setFocus();
        // Comparing the pointers is enough here, as both names come from the same list: they are
        // equal just when both loops stand at the same pair. Exactly one frame is thus expected to
        // be visible for each focused edit.
        for (const auto &[otherEdit, otherFrame] : pairs)
            QCOMPARE(find(screen(), otherFrame)->isVisible(), otherFrame == frameName);
    }
    // With the focus on a button no edit has it, so all three frames must be hidden.
    find(screen(), "cmdEsci")->setFocus();
    for (const auto &[editName, frameName] : pairs)
        QVERIFY(!find(screen(), frameName)->isVisible());
}

void TestCambiaPassword::okNeedsAllThree_data()
{
    QTest::addColumn<QString>("oldText");
    QTest::addColumn<QString>("newText");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("all three") << u"a"_s << u"b"_s << u"c"_s << true;
    QTest::newRow("old empty") << QString() << u"b"_s << u"c"_s << false;
    // Blanks alone count as empty, while blanks around a letter do no harm, as the last row shows.
    // "a", "b" and "c" also show that OK does not wait for the confirmation to match: that is
    // judged on the click.
    QTest::newRow("new blank") << u"a"_s << u"  "_s << u"c"_s << false;
    QTest::newRow("confirmation blank") << u"a"_s << u"b"_s << u" "_s << false;
    QTest::newRow("blanks around") << u" a "_s << u" b"_s << u"c "_s << true;
}

void TestCambiaPassword::okNeedsAllThree()
{
    QFETCH(QString, oldText);
    QFETCH(QString, newText);
    QFETCH(QString, confirm);
    QFETCH(bool, enabled);
    fill(oldText, newText, confirm);
    QCOMPARE(cmdOK()->isEnabled(), enabled);
    // Only the rows that enabled the button can show it being disabled again.
    if (enabled) {
        // Emptying any one disables it again.
        edit("txtPasswordNew")->selectAll();
        QTest::keyClick(edit("txtPasswordNew"), Qt::Key_Delete);
        QVERIFY(!cmdOK()->isEnabled());
    }
}

void TestCambiaPassword::enterMovesAlongRing()
{
    const QByteArray before = readFile(passwordFile());
    // All three values are valid and OK is enabled, so an Enter that triggered the button would
    // change the password. The test expects Return and the keypad's Enter only to move the focus,
    // from the confirmation back to the old password.
    fill(u"ombrivo"_s, u"nuova"_s, u"nuova"_s);
    QTest::keyClick(edit("txtConferma"), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), edit("txtPasswordOld"));
    QTest::keyClick(edit("txtPasswordOld"), Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(QApplication::focusWidget(), edit("txtPasswordNew"));
    QTest::keyClick(edit("txtPasswordNew"), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), edit("txtConferma"));
    QCOMPARE(messages(), QList<Message>());
    QVERIFY(screen()->isVisible());
    QCOMPARE(readFile(passwordFile()), before);
}

void TestCambiaPassword::successfulChange_data()
{
    QTest::addColumn<QString>("oldText");
    QTest::addColumn<QString>("newText");
    // What is typed at the login afterwards. It differs from newText in letter case or in outer
    // blanks, because the login compares passwords by their comparison form: "  diario  " is
    // stored so that "diario" opens.
    QTest::addColumn<QString>("acceptedAfter");
    QTest::newRow("plain") << u"ombrivo"_s << u"segreto"_s << u"SEGRETO"_s;
    QTest::newRow("old in capitals with blanks") << u"  OMBRIVO "_s << u"Segreto"_s << u"segreto"_s;
    QTest::newRow("new with blanks around") << u"ombrivo"_s << u"  diario  "_s << u"diario"_s;
    QTest::newRow("same as old") << u"ombrivo"_s << u"ombrivo"_s << u"OmBrIvO"_s;
    // The é is lower case in both texts, so this row does not depend on how accented letters are
    // put into capitals.
    QTest::newRow("accented") << u"ombrivo"_s << u"perché"_s << u"PERCHé"_s;
    QTest::newRow("above U+00FF") << u"ombrivo"_s << u"€uro"_s << u"€URO"_s;
}

void TestCambiaPassword::successfulChange()
{
    QFETCH(QString, oldText);
    QFETCH(QString, newText);
    QFETCH(QString, acceptedAfter);
    fill(oldText, newText, newText);
    bool shownOnTop = false;
    // Records whether the change screen was still visible at the moment the box appeared. The
    // callback refers to a local variable, so it is removed right after the click, before that
    // variable can go out of scope.
    MessageDlg::setOnShow([&](const MessageDlg::Record &) { shownOnTop = screen()->isVisible(); });
    click(screen(), "cmdOK");
    MessageDlg::setOnShow({});
    QCOMPARE(messages(), QList<Message>{plainBox(Changed)});
    QVERIFY(shownOnTop);
    verifyBackAtLogin();

    // The file holds neither the password nor its older scrambled form.
    const QByteArray file = readFile(passwordFile());
    // The prefix shows that the stored value is an Argon2id hash.
    QVERIFY(storedValue().startsWith(u"$argon2id$"));
    QVERIFY(!file.contains(PasswordComparisonForm(newText).toUtf8()));
    QVERIFY(!file.contains(ScrambleText(PasswordComparisonForm(newText)).toLatin1()));

    // The very next check at the login uses the new password.
    if (PasswordComparisonForm(newText) != u"OMBRIVO") {
        type(find<QLineEdit>(login(), "txtPassword"), u"ombrivo"_s);
        click(login(), "cmdOK");
        QCOMPARE(messages(), QList<Message>{plainBox(u"Attenzione: password errata."_s)});
    }
    type(find<QLineEdit>(login(), "txtPassword"), acceptedAfter);
    click(login(), "cmdOK");
    // Each messages() call is expected to give the boxes shown since the call before, so an empty
    // list here means that the accepted password brought up none.
    QCOMPARE(messages(), QList<Message>());
    QVERIFY(Screens::avvio()->isVisible());
}

void TestCambiaPassword::oldPasswordWrong_data()
{
    QTest::addColumn<bool>("fileMissing");
    QTest::addColumn<QString>("oldText");
    QTest::newRow("other word") << false << u"ombriva"_s;
    // A missing password file is answered like a wrong password, even though "ombrivo" is the one
    // init() had stored.
    QTest::newRow("no password file") << true << u"ombrivo"_s;
}

void TestCambiaPassword::oldPasswordWrong()
{
    QFETCH(bool, fileMissing);
    QFETCH(QString, oldText);
    if (fileMissing)
        QVERIFY(QFile::remove(passwordFile()));
    const QByteArray before = readFile(passwordFile());
    fill(oldText, u"nuova"_s, u"nuova"_s);
    click(screen(), "cmdOK");
    QCOMPARE(messages(), QList<Message>{plainBox(OldWrong)});
    // Only the wrong value is emptied and gets the focus; the new password and its confirmation
    // stay, so the user need not type them again. OK is disabled because one edit is now empty.
    QCOMPARE(edit("txtPasswordOld")->text(), QString());
    QCOMPARE(QApplication::focusWidget(), edit("txtPasswordOld"));
    QCOMPARE(edit("txtPasswordNew")->text(), u"nuova"_s);
    QCOMPARE(edit("txtConferma")->text(), u"nuova"_s);
    QVERIFY(!cmdOK()->isEnabled());
    QVERIFY(screen()->isVisible());
    // The refused change must not create the file that was missing.
    QCOMPARE(QFile::exists(passwordFile()), !fileMissing);
    QCOMPARE(readFile(passwordFile()), before);
}

void TestCambiaPassword::notConfirmed_data()
{
    QTest::addColumn<QString>("newText");
    QTest::addColumn<QString>("confirm");
    QTest::newRow("different") << u"nuova"_s << u"nuovo"_s;
    // The confirmation has to match letter for letter, although the login ignores case: "nuova"
    // and "NUOVA" would open the same program but are refused here.
    QTest::newRow("letter case only") << u"nuova"_s << u"NUOVA"_s;
}

void TestCambiaPassword::notConfirmed()
{
    QFETCH(QString, newText);
    QFETCH(QString, confirm);
    const QByteArray before = readFile(passwordFile());
    fill(u"ombrivo"_s, newText, confirm);
    click(screen(), "cmdOK");
    QCOMPARE(messages(), QList<Message>{plainBox(NotConfirmed)});
    // The reverse of a wrong old password: the old one was right and stays, while both new values
    // are emptied, since either may hold the slip.
    QCOMPARE(edit("txtPasswordOld")->text(), u"ombrivo"_s);
    QCOMPARE(edit("txtPasswordNew")->text(), QString());
    QCOMPARE(edit("txtConferma")->text(), QString());
    QCOMPARE(QApplication::focusWidget(), edit("txtPasswordNew"));
    QVERIFY(screen()->isVisible());
    QCOMPARE(readFile(passwordFile()), before);
    QVERIFY(CheckAccessPassword(u"ombrivo"_s));
}

void TestCambiaPassword::failureKeepsScreenAndFile_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("stored value unreadable") << u"value"_s;
    // Not "old password wrong": the user would never find the right one.
    for (const QString &kind : unreadablepassword::kinds())
        QTest::newRow(qPrintable(u"password file: "_s + kind)) << kind;
    // An empty text stands for the one row in which the file can be read but not replaced; the
    // test tells the two groups apart by it.
    QTest::newRow("file cannot be written") << QString();
}

void TestCambiaPassword::failureKeepsScreenAndFile()
{
    QFETCH(QString, what);
    const bool unreadable = !what.isEmpty();
    if (what == u"value")
        writeValue("ZZ");
    else if (unreadable && !unreadablepassword::make(what, passwordFile()))
        QSKIP("root reads every file");
    const QByteArray before = readFile(passwordFile());
    // Reading a link gives the contents of the file it leads to, so equal bytes alone would not
    // show that the link had been replaced by a plain file. The target is compared as well; it is
    // empty for a plain file.
    const QString linkTarget = QFileInfo(passwordFile()).symLinkTarget();
    fill(u"ombrivo"_s, u"nuova"_s, u"nuova"_s);
    {
        // The folder is locked in every row, but only the row about writing depends on it, so only
        // that one is skipped when locking is not available. The block ends the lock before the
        // checks.
        LockedFolder locked(m_seams->folder.path());
        if (!unreadable && !locked.available())
            QSKIP("this file system cannot lock a folder");
        click(screen(), "cmdOK");
    }
    QCOMPARE(messages(), QList<Message>{plainBox(ChangeFailure)});
    // All three texts stay, unlike after a wrong old password or a failed confirmation, because
    // nothing the user typed was at fault.
    QCOMPARE(edit("txtPasswordOld")->text(), u"ombrivo"_s);
    QCOMPARE(edit("txtPasswordNew")->text(), u"nuova"_s);
    QCOMPARE(edit("txtConferma")->text(), u"nuova"_s);
    QVERIFY(screen()->isVisible());
    QVERIFY(!login()->isVisible());
    QCOMPARE(readFile(passwordFile()), before);
    QCOMPARE(QFileInfo(passwordFile()).symLinkTarget(), linkTarget);
}

void TestCambiaPassword::legacyValueReplacedByChange()
{
    // Puts the older scrambled form of the password in the file. The old password must still be
    // recognised from it, and the change must leave an Argon2id hash in its place.
    writeValue(ScrambleText(u"OMBRIVO"_s).toLatin1());
    fill(u"Ombrivo"_s, u"nuova"_s, u"nuova"_s);
    click(screen(), "cmdOK");
    QCOMPARE(messages(), QList<Message>{plainBox(Changed)});
    QVERIFY(storedValue().startsWith(u"$argon2id$"));
    QVERIFY(CheckAccessPassword(u"nuova"_s));
    QVERIFY(!CheckAccessPassword(u"ombrivo"_s));
}

void TestCambiaPassword::esciLeavesFileUntouched()
{
    const QByteArray before = readFile(passwordFile());
    // The values would make a valid change, so the untouched file shows that Chiudi discards them.
    fill(u"ombrivo"_s, u"nuova"_s, u"nuova"_s);
    click(screen(), "cmdEsci");
    QCOMPARE(messages(), QList<Message>());
    verifyBackAtLogin();
    QCOMPARE(readFile(passwordFile()), before);
    // Chiudi leads back to the login and does not end the program.
    QVERIFY(!Screens::programEnded());
}

void TestCambiaPassword::keysEqualClicks_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QString>("oldText");
    QTest::newRow("change") << QByteArray("cmdOK") << u"ombrivo"_s;
    QTest::newRow("wrong old password") << QByteArray("cmdOK") << u"sbagliata"_s;
    QTest::newRow("exit") << QByteArray("cmdEsci") << u"ombrivo"_s;
}

// The three edits and the two buttons as they lie; Space and Enter on a
// focused button do what its click does.
void TestCambiaPassword::keysEqualClicks()
{
    QFETCH(QByteArray, command);
    QFETCH(QString, oldText);
    QList<QStringList> outcomes;
    // One test function covers three runs, so it calls cleanup() and init() itself to start each
    // from a fresh screen and password file.
    for (const Press how : {Press::Click, Press::Space, Press::Enter}) {
        cleanup();
        init();
        // Read again in each round, because init() has just stored the password anew.
        const QString before = storedValue();
        fill(oldText, u"nuova"_s, u"nuova"_s);
        QCOMPARE(tabCycle(edit("txtPasswordOld")),
                 (QStringList{u"txtPasswordOld"_s, u"txtPasswordNew"_s, u"txtConferma"_s, u"cmdEsci"_s, u"cmdOK"_s}));
        press(find<QAbstractButton>(screen(), command.constData()), how);
        // Each run is boiled down to a list of texts: the boxes shown, which windows are visible
        // and whether the stored value changed. The click's list is the measure for those of Space
        // and Enter.
        QStringList seen;
        for (const auto &[kind, text] : messages())
            seen << u"box %1: %2"_s.arg(int(kind)).arg(text);
        seen << (screen()->isVisible() ? u"change shown"_s : u"change hidden"_s)
             << (login()->isVisible() ? u"login shown"_s : u"login hidden"_s)
             << (storedValue() == before ? u"unchanged"_s : u"changed"_s);
        outcomes << seen;
    }
    QCOMPARE(outcomes[1], outcomes[0]);
    QCOMPARE(outcomes[2], outcomes[0]);
}

// The keys of the encrypted diaries follow the password: the new one opens
// them and the old one no longer does; a diary whose key another password
// locks is left as it is and named; the session keeps the new password.
void TestCambiaPassword::encryptedDiariesFollowThePassword()
{
    const QString mine = m_seams->folder.file(u"alfa.dia"_s);
    const QString foreign = m_seams->folder.file(u"gamma.dia"_s);
    // The key is locked with the comparison form, "OMBRIVO", which is what the typed "ombrivo"
    // becomes; locked with the small letters it would count as another password's diary.
    DiaryKey::write(mine, DiaryKey::wrap(DataKey::random(), u"OMBRIVO"_s));
    DiaryKey::write(foreign, DiaryKey::wrap(DataKey::random(), u"ALTROVE"_s));
    const QByteArray foreignBytes = DiaryKey::read(foreign);
    fill(u"ombrivo"_s, u"nuova"_s, u"nuova"_s);
    click(screen(), "cmdOK");
    // Three boxes in a fixed order. The warning about length appears because "nuova" has 5
    // letters, fewer than 8, and a diary followed the change; the last box names the diary by its
    // file name without ".dia".
    QCOMPARE(messages(), (QList<Message>{plainBox(Changed), warningBox(ShortWarning),
                                         plainBox(u"I testi riservati di questi diari cifrati restano legati alla "
                                                  u"password con cui erano stati cifrati, che non è quella appena "
                                                  u"sostituita: gamma."_s)}));
    QCOMPARE(opensWith(mine, u"NUOVA"_s), DiaryKey::Outcome::Opened);
    QCOMPARE(opensWith(mine, u"OMBRIVO"_s), DiaryKey::Outcome::WrongPassword);
    // Equal bytes show that the foreign key file was not even rewritten.
    QCOMPARE(DiaryKey::read(foreign), foreignBytes);
    QCOMPARE(SessionPassword::comparisonForm().toByteArray(), "NUOVA"_ba);
}

void TestCambiaPassword::failedChangeLeavesEveryKeyAsItWas_data()
{
    QTest::addColumn<bool>("wholeFolder");
    // Nothing can be written: the change fails at the first key file.
    QTest::newRow("folder locked") << true;
    // Only the password file refuses: the key files have both passwords'
    // slots by then, and must lose the new one again.
    QTest::newRow("password file alone locked") << false;
}

void TestCambiaPassword::failedChangeLeavesEveryKeyAsItWas()
{
    QFETCH(bool, wholeFolder);
    // Two diaries, so that a change undone for only one of them would be noticed.
    const QStringList diaries{m_seams->folder.file(u"alfa.dia"_s), m_seams->folder.file(u"beta.dia"_s)};
    QList<QByteArray> before;
    for (const QString &diary : diaries) {
        DiaryKey::write(diary, DiaryKey::wrap(DataKey::random(), u"OMBRIVO"_s));
        before << DiaryKey::read(diary);
    }
    const QByteArray passwordBefore = readFile(passwordFile());
    // Hidden entries are listed too, so a temporary file left behind by the failed change would
    // show up in the comparison at the end.
    const QStringList listing = QDir(m_seams->folder.path()).entryList(QDir::AllEntries | QDir::Hidden);
    fill(u"ombrivo"_s, u"nuova"_s, u"nuova"_s);
    {
        // Given the password file instead of the folder, the lock leaves the key files writable,
        // which lets the change get as far as it must in the second row.
        LockedFolder locked(wholeFolder ? m_seams->folder.path() : passwordFile());
        if (!locked.available())
            QSKIP("this file system cannot lock a file or a folder");
        click(screen(), "cmdOK");
    }
    QCOMPARE(messages(), QList<Message>{plainBox(ChangeFailure)});
    QCOMPARE(readFile(passwordFile()), passwordBefore);
    QVERIFY(CheckAccessPassword(u"ombrivo"_s));
    QVERIFY(!CheckAccessPassword(u"nuova"_s));
    for (qsizetype i = 0; i < diaries.size(); ++i) {
        // The bytes must be the same as before, not merely open with the old password: a new slot
        // left in the file would still let the old one in and go unnoticed.
        QCOMPARE(DiaryKey::read(diaries[i]), before[i]);
        QCOMPARE(opensWith(diaries[i], u"OMBRIVO"_s), DiaryKey::Outcome::Opened);
    }
    QCOMPARE(QDir(m_seams->folder.path()).entryList(QDir::AllEntries | QDir::Hidden), listing);
}

void TestCambiaPassword::shortPasswordWarns_data()
{
    QTest::addColumn<QString>("newPassword");
    QTest::addColumn<bool>("encrypted");
    QTest::addColumn<bool>("warned");
    // The rows stand on both sides of the limit: "settete" has 7 letters and is warned about,
    // "ottootto" has 8 and is not. Without an encrypted diary there is nothing to weaken, so even
    // 7 letters bring no warning.
    QTest::newRow("seven letters, a diary encrypted") << u"settete"_s << true << true;
    QTest::newRow("seven letters, nothing encrypted") << u"settete"_s << false << false;
    QTest::newRow("eight letters, a diary encrypted") << u"ottootto"_s << true << false;
}

// A short new password is accepted all the same; when encrypted diaries
// follow it, the user is told it weakens them.
void TestCambiaPassword::shortPasswordWarns()
{
    QFETCH(QString, newPassword);
    QFETCH(bool, encrypted);
    QFETCH(bool, warned);
    if (encrypted)
        DiaryKey::write(m_seams->folder.file(u"alfa.dia"_s), DiaryKey::wrap(DataKey::random(), u"OMBRIVO"_s));
    fill(u"ombrivo"_s, newPassword, newPassword);
    click(screen(), "cmdOK");
    // The warning comes after the message of success, as the change is already done by then.
    QList<Message> expected{plainBox(Changed)};
    if (warned)
        expected << warningBox(ShortWarning);
    QCOMPARE(messages(), expected);
    QVERIFY(CheckAccessPassword(newPassword));
}

// The folder locked once the new password is in force: the old slots
// cannot go. The change is done all the same and says which diaries the old
// password still opens; the next unlock with the new one ends that.
void TestCambiaPassword::oldSlotsThatCannotGoAreTold()
{
    const QStringList diaries{m_seams->folder.file(u"alfa.dia"_s), m_seams->folder.file(u"beta.dia"_s)};
    for (const QString &diary : diaries) {
        writeFile(diary, {}); // a diary of no pages: an unlock settles its key under its lock
        DiaryKey::write(diary, DiaryKey::wrap(DataKey::random(), u"OMBRIVO"_s));
    }
    // Optional, so that the lock can be made inside the callback in the middle of the change and
    // ended by hand afterwards.
    std::optional<LockedFolder> locked;
    // The callback locks the folder at the step PasswordFile. The check below that the new
    // password is accepted shows that it had been stored by then and that only the removal of the
    // old slots was hindered.
    const PasswordChange::Result result = PasswordChange::run(m_seams->folder.path(), u"ombrivo"_s, u"nuova password"_s,
                                                              [&](PasswordChange::Step step, int, int) {
                                                                  if (step == PasswordChange::Step::PasswordFile)
                                                                      locked.emplace(m_seams->folder.path());
                                                              });
    // Fails if the change never reported that step, in which case nothing was locked and the test
    // would prove nothing.
    QVERIFY(locked);
    // Asked before reset(), which destroys the lock. The folder has to be writable again for the
    // unlock further down, which rewrites a key file.
    const bool available = locked->available();
    locked.reset();
    if (!available)
        QSKIP("this file system cannot lock a folder");
    QVERIFY(CheckAccessPassword(u"nuova password"_s));
    QCOMPARE(result.oldStillOpens, (QStringList{u"alfa"_s, u"beta"_s}));
    QCOMPARE(TfrmCambiaPassword::doneMessage(result.oldStillOpens),
             Changed + u"\r\n\r\nLa vecchia password apre ancora questi diari cifrati finché non vengono riaperti "
                       u"con la nuova: alfa, beta."_s);
    // With no diary left over the message is the plain one, without the added paragraph.
    QCOMPARE(TfrmCambiaPassword::doneMessage({}), Changed);
    QCOMPARE(opensWith(diaries[0], u"OMBRIVO"_s), DiaryKey::Outcome::Opened);
    // Only alfa is opened again with the new password, so only its old slot goes; beta, not
    // reopened, still opens with the old one.
    Diary diary;
    diary.open(diaries[0]);
    QCOMPARE(diary.unlock(u"nuova password"_s).outcome, Diary::Unlock::Opened);
    QCOMPARE(opensWith(diaries[0], u"OMBRIVO"_s), DiaryKey::Outcome::WrongPassword);
    QCOMPARE(opensWith(diaries[0], u"NUOVA PASSWORD"_s), DiaryKey::Outcome::Opened);
    QCOMPARE(opensWith(diaries[1], u"OMBRIVO"_s), DiaryKey::Outcome::Opened);
}

OMBRIVO_GUI_TEST_MAIN(TestCambiaPassword)
#include "tst_cambiapassword.moc"
