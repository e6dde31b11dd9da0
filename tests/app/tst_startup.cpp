/*
 * Checks which top-level screen the user sees from launch until the program ends, and two
 * properties of the widgets: what screen readers hear for labels and how the focus frames are
 * drawn. init puts the test seams in place, stores a password, builds the screens and waits for
 * the login; cleanup takes them down again. The tests click real buttons and compare the list of
 * visible windows, and those that go past the login share logIn, which types the same password
 * init stored.
 */
#include "support/GuiTest.h"
#include "support/StandIns.h"

#include "access/CambiaPassword.h"
#include "access/Password.h"
#include "access/PasswordFile.h"
#include "app/Avvio.h"
#include "app/Screens.h"
#include "storage/CreaArchivio.h"

#include "editor/Diario.h"
#include "storage/ApriArchivio.h"
#include "widgets/Shape.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>

using namespace fixtures;
using namespace Qt::StringLiterals;

namespace {
// Counts the times a screen is shown.
class ShowCounter : public QObject
{
public:
    int shows = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Show)
            ++shows;
        // False lets the event go on to the watched screen, so counting changes nothing.
        return false;
    }
};

// Qt promises no order for its top-level widgets, so comparing this list directly works only
// against a single expected window, as the tests do.
QWidgetList visibleWindows()
{
    QWidgetList list;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            list << w;
    return list;
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // The seams outlive the screens: made before them here, released after them in cleanup.
        m_seams = std::make_unique<GuiSeams>();
        WriteStoredPassword(u"ombrivo"_s);
        Screens::createAll();
        Screens::showMainWindow();
        // Typing and the checks on focus need the login to be the active window, which the window
        // system may grant with a delay.
        QVERIFY(QTest::qWaitForWindowActive(Screens::password()));
    }
    void cleanup()
    {
        Screens::destroyAll();
        // Takes whatever messages a test left unread, so the next one counts only its own.
        MessageDlg::takeRecords();
        m_seams.reset();
    }

    void labelsHeardAsShown();
    void focusFramesShadeToWhite();

    void onlyLoginVisibleAtLaunch();
    void correctPasswordHandsOverToHub();
    void loginNeverShownAgain();
    void changeOfPasswordReturnsToLogin();

private:
    const standins::CostsStandIn m_cheapCosts{Sodium::minimumCosts()};
    void logIn();
    std::unique_ptr<GuiSeams> m_seams;
};

void TestStartup::logIn()
{
    auto *entry = Screens::password()->findChild<QLineEdit *>(u"txtPassword"_s);
    QTest::keyClicks(entry, u"ombrivo"_s);
    click(Screens::password(), "cmdOK");
}

void TestStartup::onlyLoginVisibleAtLaunch()
{
    QCOMPARE(visibleWindows(), QWidgetList{Screens::password()});
    QCOMPARE(QApplication::activeWindow(), Screens::password());
    QCOMPARE(QApplication::focusWidget()->objectName(), u"txtPassword"_s);
}

void TestStartup::correctPasswordHandsOverToHub()
{
    // The hub is shown before the login is hidden: at no moment is there
    // no screen at all.
    ShowHideLog log;
    log.watch(Screens::password());
    log.watch(Screens::avvio());
    logIn();
    QCOMPARE(log.events, (QStringList{u"show TfrmAvvio"_s, u"hide TfrmPassword"_s}));
    QCOMPARE(visibleWindows(), QWidgetList{Screens::avvio()});
    QCOMPARE(MessageDlg::takeRecords().size(), 0);
    QVERIFY(!Screens::programEnded());
}

void TestStartup::loginNeverShownAgain()
{
    logIn();
    ShowCounter counter;
    // Installed after the login has done its work, so only a later return of that screen counts;
    // Qt drops the filter when the counter is destroyed.
    Screens::password()->installEventFilter(&counter);
    // Round trips from the hub: to the create-diary screen and back.
    for (int i = 0; i < 2; ++i) {
        click(Screens::avvio(), "btnCrea");
        QCOMPARE(visibleWindows(), QWidgetList{Screens::creaArchivio()});
        Screens::creaArchivio()->close();
        QCOMPARE(visibleWindows(), QWidgetList{Screens::avvio()});
    }
    QCOMPARE(counter.shows, 0);
    QVERIFY(!Screens::programEnded());
    // Closing the hub ends the program, though the main window was only
    // hidden.
    Screens::avvio()->close();
    QVERIFY(Screens::programEnded());
    QCOMPARE(counter.shows, 0);
}

void TestStartup::changeOfPasswordReturnsToLogin()
{
    click(Screens::password(), "btnCambiaPassword");
    QCOMPARE(visibleWindows(), QWidgetList{Screens::cambiaPassword()});
    // Leaves without entering a new password; the login further down still works with the old one.
    click(Screens::cambiaPassword(), "cmdEsci");
    QCOMPARE(visibleWindows(), QWidgetList{Screens::password()});
    QVERIFY(!Screens::programEnded());
    logIn();
    QCOMPARE(visibleWindows(), QWidgetList{Screens::avvio()});
}

OMBRIVO_GUI_TEST_MAIN(TestStartup)
// What a label shows is what a screen reader hears: no accessible name
// hides a label's text, on any screen.
void TestStartup::labelsHeardAsShown()
{
    const QList<QWidget *> screens = {Screens::password(),     Screens::avvio(),        Screens::cambiaPassword(),
                                      Screens::creaArchivio(), Screens::apriArchivio(), Screens::diario()};
    for (QWidget *screen : screens) {
        for (QLabel *label : screen->findChildren<QLabel *>()) {
            // An empty text would be contained in any name, so blank labels get a sample to look
            // for.
            label->setText(label->text().isEmpty() ? u"12"_s : label->text());
            QAccessibleInterface *heard = QAccessible::queryAccessibleInterface(label);
            QVERIFY(heard);
            const QString name = heard->text(QAccessible::Name);
            QVERIFY2(name.contains(label->text()),
                     qPrintable(screen->objectName() + u'.' + label->objectName() + u": " + name));
        }
    }
}

// The focus frames are yellow with an outline that shades to white.
void TestStartup::focusFramesShadeToWhite()
{
    const QList<QWidget *> screens = {Screens::password(), Screens::cambiaPassword()};
    int frames = 0;
    for (QWidget *screen : screens) {
        for (Shape *frame : screen->findChildren<Shape *>()) {
            if (!frame->objectName().startsWith(u"eff"))
                continue;
            ++frames;
            const QImage image = frame->grab().toImage();
            const int x = image.width() / 2;
            // From yellow (255, 255, 0) to white (255, 255, 255) only blue changes, so blue alone
            // measures the shade: 0 at the top, above 200 at the foot.
            QCOMPARE(QColor(image.pixel(x, image.height() / 2)), QColor(255, 255, 0));
            QCOMPARE(QColor(image.pixel(x, 0)).blue(), 0);                    // the top of the outline is yellow
            QVERIFY2(QColor(image.pixel(x, image.height() - 1)).blue() > 200, // its foot nearly white
                     qPrintable(frame->objectName()));
        }
    }
    // Without this count a renamed frame would be skipped and the test would still pass.
    QCOMPARE(frames, 4);
}

#include "tst_startup.moc"
