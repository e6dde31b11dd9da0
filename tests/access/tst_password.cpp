#include "AccessGui.h"
#include "support/StandIns.h"

#include "access/CambiaPassword.h"
#include "access/Crypt.h"
#include "access/Password.h"
#include "app/Avvio.h"
#include "app/Screens.h"

#include <QApplication>

using namespace fixtures;
using namespace accessgui;
using namespace Qt::StringLiterals;

namespace {
const QString WrongPassword = u"Attenzione: password errata."_s;
const QString ReadFailure = u"Attenzione: si è verificato un errore durante la procedura di lettura della "
                            u"password. Si consiglia di reinstallare il software."_s;
} // namespace

class TestPassword : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void window();
    void focusFrameFollowsFocus();
    void okEnabledOnlyOnNonBlankText_data();
    void okEnabledOnlyOnNonBlankText();
    void enterOnBlankDoesNothing();
    void correctPasswordLeadsToHub_data();
    void correctPasswordLeadsToHub();
    void wrongPasswordRefused_data();
    void wrongPasswordRefused();
    void unreadablePasswordKeepsEntry_data();
    void unreadablePasswordKeepsEntry();
    void legacyValueAcceptedAndUpgraded();
    void closeOnlyThroughOwnButtons();
    void esciEndsProgram();
    void cambiaPasswordHandsOver();
    void passwordFileRestoredNotice();
    void keysEqualClicks_data();
    void keysEqualClicks();

private:
    const standins::CostsStandIn m_cheapCosts{Sodium::minimumCosts()};
    TfrmPassword *login() const { return Screens::password(); }
    QLineEdit *txtPassword() const { return find<QLineEdit>(login(), "txtPassword"); }
    QAbstractButton *cmdOK() const { return find<QAbstractButton>(login(), "cmdOK"); }
    QLabel *lblMemory() const { return find<QLabel>(login(), "lblMemory"); }
    void submit(const QString &how);

    std::unique_ptr<GuiSeams> m_seams;
};

void TestPassword::init()
{
    m_seams = std::make_unique<GuiSeams>();
    Screens::createAll();
    WriteStoredPassword(u"ombrivo"_s);
    Screens::showMainWindow();
    QVERIFY(QTest::qWaitForWindowActive(login()));
}

void TestPassword::cleanup()
{
    Screens::destroyAll();
    MessageDlg::takeRecords();
    m_seams.reset();
}

void TestPassword::submit(const QString &how)
{
    if (how == u"Enter")
        QTest::keyClick(txtPassword(), Qt::Key_Return);
    else if (how == u"keypad Enter")
        QTest::keyClick(txtPassword(), Qt::Key_Enter, Qt::KeypadModifier);
    else
        click(login(), "cmdOK");
}

void TestPassword::window()
{
    QCOMPARE(login()->windowTitle(), u" Ombrivo - Autenticazione"_s);
    QCOMPARE(login()->size(), QSize(388, 405));
    QCOMPARE(login()->minimumSize(), login()->maximumSize());
    const Qt::WindowFlags flags = login()->windowFlags();
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(!flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    auto *container = find(login(), "panContainer");
    QCOMPARE(container->size(), QSize(360, 378));
    QCOMPARE(container->pos(), QPoint((388 - 360) / 2, (405 - 378) / 2));
    QCOMPARE(txtPassword()->echoMode(), QLineEdit::Password);
    QCOMPARE(find<QLabel>(login(), "lblRigo05")->text(), u"Immetti la password e premi OK."_s);
    QCOMPARE(find<QAbstractButton>(login(), "cmdEsci")->text(), u"Esci"_s);
    QCOMPARE(find<QAbstractButton>(login(), "btnCambiaPassword")->text(), u"Cambia password"_s);
    QVERIFY(!cmdOK()->isEnabled());
    QVERIFY(!lblMemory()->isVisible());
    // Shown: the focus is in the entry. Only the login is visible.
    QCOMPARE(QApplication::focusWidget(), txtPassword());
    QVERIFY(!Screens::avvio()->isVisible());
}

void TestPassword::focusFrameFollowsFocus()
{
    auto *frame = find(login(), "effPassword");
    QVERIFY(frame->isVisible());
    find(login(), "cmdEsci")->setFocus();
    QVERIFY(!frame->isVisible());
    txtPassword()->setFocus();
    QVERIFY(frame->isVisible());
}

void TestPassword::okEnabledOnlyOnNonBlankText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("blanks") << u"   "_s << false;
    QTest::newRow("one blank") << u" "_s << false;
    QTest::newRow("letter") << u"a"_s << true;
    QTest::newRow("blanks around") << u"  x  "_s << true;
}

void TestPassword::okEnabledOnlyOnNonBlankText()
{
    QFETCH(QString, text);
    QFETCH(bool, enabled);
    type(txtPassword(), text);
    QCOMPARE(txtPassword()->text(), text);
    QCOMPARE(cmdOK()->isEnabled(), enabled);
    // Emptying by key disables it again.
    txtPassword()->selectAll();
    QTest::keyClick(txtPassword(), Qt::Key_Backspace);
    QVERIFY(!cmdOK()->isEnabled());
    // A change made without keys counts too.
    txtPassword()->setText(text);
    QCOMPARE(cmdOK()->isEnabled(), enabled);
}

void TestPassword::enterOnBlankDoesNothing()
{
    type(txtPassword(), u"  "_s);
    QTest::keyClick(txtPassword(), Qt::Key_Return);
    QTest::keyClick(txtPassword(), Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(messages(), QList<Message>());
    QVERIFY(login()->isVisible());
    QVERIFY(!Screens::avvio()->isVisible());
    QCOMPARE(txtPassword()->text(), u"  "_s);
}

void TestPassword::correctPasswordLeadsToHub_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("how");
    QTest::newRow("small, OK") << u"ombrivo"_s << u"OK"_s;
    QTest::newRow("capitals, Enter") << u"OMBRIVO"_s << u"Enter"_s;
    QTest::newRow("mixed, keypad Enter") << u"OmBrIvO"_s << u"keypad Enter"_s;
    QTest::newRow("blanks around, OK") << u"   ombrivo \t"_s << u"OK"_s;
}

void TestPassword::correctPasswordLeadsToHub()
{
    QFETCH(QString, typed);
    QFETCH(QString, how);
    type(txtPassword(), typed);
    submit(how);
    QCOMPARE(messages(), QList<Message>());
    QVERIFY(Screens::avvio()->isVisible());
    QVERIFY(!login()->isVisible());
    // Nothing keeps the password once it has been checked.
    QCOMPARE(txtPassword()->text(), QString());
    QCOMPARE(lblMemory()->text(), QString());
}

void TestPassword::wrongPasswordRefused_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("how");
    QTest::newRow("other word, OK") << u"ombrivo"_s << u"ombriva"_s << u"OK"_s;
    QTest::newRow("inner blank, Enter") << u"ombrivo"_s << u"omb rivo"_s << u"Enter"_s;
    QTest::newRow("accent in other case") << u"città"_s << u"CITTÀ"_s << u"OK"_s;
    QTest::newRow("no password file") << QString() << u"ombrivo"_s << u"Enter"_s;
}

void TestPassword::wrongPasswordRefused()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(QString, how);
    if (stored.isEmpty())
        QVERIFY(QFile::remove(passwordFile()));
    else
        WriteStoredPassword(stored);
    const QByteArray before = readFile(passwordFile());

    QString entryWhileShown = u"not seen"_s;
    MessageDlg::setOnShow([&](const MessageDlg::Record &) { entryWhileShown = txtPassword()->text(); });
    type(txtPassword(), typed);
    submit(how);
    MessageDlg::setOnShow({});

    QCOMPARE(messages(), QList<Message>{plainBox(WrongPassword)});
    // Emptied only after the message has been closed.
    QCOMPARE(entryWhileShown, typed);
    QCOMPARE(txtPassword()->text(), QString());
    QCOMPARE(QApplication::focusWidget(), txtPassword());
    QVERIFY(find(login(), "effPassword")->isVisible());
    QVERIFY(!cmdOK()->isEnabled());
    QVERIFY(login()->isVisible());
    QVERIFY(!Screens::avvio()->isVisible());
    QCOMPARE(lblMemory()->text(), QString());
    QCOMPARE(readFile(passwordFile()), before);
}

void TestPassword::unreadablePasswordKeepsEntry_data()
{
    QTest::addColumn<QString>("what"); // a value, or a kind of unreadable file
    QTest::newRow("not hexadecimal") << u"ZZ"_s;
    QTest::newRow("broken hash") << u"$argon2id$v=19$rotto"_s;
    for (const QString &kind : unreadablepassword::kinds())
        QTest::newRow(qPrintable(u"password file: "_s + kind)) << kind;
}

// Whatever keeps the stored password from being read, the read-error box
// says so, and no password, the right one included, is taken as wrong.
void TestPassword::unreadablePasswordKeepsEntry()
{
    QFETCH(QString, what);
    if (!unreadablepassword::kinds().contains(what))
        writeValue(what.toLatin1());
    else if (!unreadablepassword::make(what, passwordFile()))
        QSKIP("root reads every file");
    type(txtPassword(), u"ombrivo"_s);
    click(login(), "cmdOK");
    QCOMPARE(messages(), QList<Message>{plainBox(ReadFailure)});
    QCOMPARE(txtPassword()->text(), u"ombrivo"_s);
    QVERIFY(login()->isVisible());
    QVERIFY(!Screens::avvio()->isVisible());
    QCOMPARE(lblMemory()->text(), QString());
}

void TestPassword::legacyValueAcceptedAndUpgraded()
{
    writeValue(ScrambleText(u"OMBRIVO"_s).toLatin1());
    type(txtPassword(), u" Ombrivo"_s);
    QTest::keyClick(txtPassword(), Qt::Key_Return);
    QCOMPARE(messages(), QList<Message>());
    QVERIFY(Screens::avvio()->isVisible());
    QVERIFY(storedValue().startsWith(u"$argon2id$"));
    QVERIFY(CheckAccessPassword(u"ombrivo"_s));
}

void TestPassword::closeOnlyThroughOwnButtons()
{
    QVERIFY(!login()->close());
    QVERIFY(login()->isVisible());
    QVERIFY(!Screens::programEnded());
}

void TestPassword::esciEndsProgram()
{
    type(txtPassword(), u"ombrivo"_s);
    const QByteArray before = readFile(passwordFile());
    click(login(), "cmdEsci");
    QVERIFY(Screens::programEnded());
    QVERIFY(!login()->isVisible());
    QVERIFY(!Screens::avvio()->isVisible());
    QCOMPARE(messages(), QList<Message>());
    QCOMPARE(readFile(passwordFile()), before);
}

void TestPassword::cambiaPasswordHandsOver()
{
    click(login(), "btnCambiaPassword");
    QVERIFY(find(static_cast<QWidget *>(Screens::cambiaPassword()), "txtPasswordOld"));
    QVERIFY(QTest::qWaitForWindowActive(static_cast<QWidget *>(Screens::cambiaPassword())));
    QVERIFY(!login()->isVisible());
    QVERIFY(!Screens::avvio()->isVisible());
    QVERIFY(!Screens::programEnded());
}

// A password file written again at start-up is said on the login screen, in
// one sentence that fits its place, until the user goes on to the change of
// password, after which it could mislead.
void TestPassword::passwordFileRestoredNotice()
{
    auto *notice = find<QLabel>(login(), "lblAvviso");
    QVERIFY(!notice->isVisible());
    login()->ShowPasswordFileRestored();
    QVERIFY(notice->isVisible());
    QCOMPARE(notice->text(),
             u"Il file della password mancava ed è stato ricreato: vale di nuovo la password iniziale."_s);
    QVERIFY(notice->wordWrap());
    QVERIFY2(notice->heightForWidth(notice->width()) <= notice->height(),
             qPrintable(QString::number(notice->heightForWidth(notice->width()))));
    QVERIFY(notice->geometry().top() > find(login(), "shpSfondo")->geometry().bottom());
    QVERIFY(notice->geometry().bottom() < find(login(), "cmdEsci")->geometry().top());
    QCOMPARE(QApplication::focusWidget(), txtPassword());

    click(login(), "btnCambiaPassword");
    QVERIFY(QTest::qWaitForWindowActive(static_cast<QWidget *>(Screens::cambiaPassword())));
    click(Screens::cambiaPassword(), "cmdEsci");
    QVERIFY(login()->isVisible());
    QVERIFY(!notice->isVisible());
}

void TestPassword::keysEqualClicks_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QString>("typed");
    QTest::newRow("right password") << QByteArray("cmdOK") << u"ombrivo"_s;
    QTest::newRow("wrong password") << QByteArray("cmdOK") << u"sbagliata"_s;
    QTest::newRow("exit") << QByteArray("cmdEsci") << QString();
    QTest::newRow("change") << QByteArray("btnCambiaPassword") << QString();
}

// The edit and the three buttons in order; Space and Enter on a focused
// button do what its click does.
void TestPassword::keysEqualClicks()
{
    QFETCH(QByteArray, command);
    QFETCH(QString, typed);
    QList<QStringList> outcomes;
    for (const Press how : {Press::Click, Press::Space, Press::Enter}) {
        cleanup();
        init();
        type(txtPassword(), u"x"_s);
        QCOMPARE(tabCycle(txtPassword()),
                 (QStringList{u"txtPassword"_s, u"cmdOK"_s, u"cmdEsci"_s, u"btnCambiaPassword"_s}));
        txtPassword()->setText(typed);
        press(find<QAbstractButton>(login(), command.constData()), how);
        QStringList seen;
        for (const auto &[kind, text] : messages())
            seen << u"box %1: %2"_s.arg(int(kind)).arg(text);
        for (QWidget *screen : QList<QWidget *>{login(), Screens::avvio(), Screens::cambiaPassword()})
            seen << screen->objectName() + (screen->isVisible() ? u" shown"_s : u" hidden"_s);
        seen << txtPassword()->text() << (Screens::programEnded() ? u"ended"_s : u"running"_s);
        outcomes << seen;
    }
    QCOMPARE(outcomes[1], outcomes[0]);
    QCOMPARE(outcomes[2], outcomes[0]);
}

OMBRIVO_GUI_TEST_MAIN(TestPassword)
#include "tst_password.moc"
