#include "support/GuiTest.h"

#include "app/Avvio.h"
#include "app/Screens.h"
#include "editor/Diario.h"
#include "platform/FormatSettings.h"
#include "storage/ApriArchivio.h"
#include "storage/CreaArchivio.h"

#include "storage/ApriArchivio.h"
#include "storage/CreaArchivio.h"
#include "widgets/Picture.h"
#include <QAccessible>
#include <QLabel>
#include <QPlainTextEdit>

#include <BuildSettings.h>

#include <QSvgRenderer>

using namespace fixtures;
using namespace Qt::StringLiterals;

class TestAvvio : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Must come before the screens, so that the seams are in place for whatever a screen does
        // while it is built or shown.
        seams = std::make_unique<GuiSeams>();
        Screens::createAll();
        hub = Screens::avvio();
        Screens::show(hub);
    }
    void cleanup()
    {
        // The screens go first, while the seams they may still use exist. The hub pointer is stale
        // from here until the next init().
        Screens::destroyAll();
        seams.reset();
    }

    void layout();
    void artwork();
    void leadsToCatalogueScreens_data();
    void leadsToCatalogueScreens();
    void webSite();
    void endsProgram_data();
    void endsProgram();
    void windowsOpenOverTheHub();
    void diaryScreensShareTheirHelp();
    void formatsApplied();
    void tabOrder();
    void keysEqualClicks_data();
    void keysEqualClicks();
    void f1OpensTheTopicInFront_data();
    void f1OpensTheTopicInFront();
    void escapeDoesNothing();
    void focusRing();

private:
    QStringList runCommand(const char *name, Press how);
    // Looks a control up by object name below the hub. A missing name or a wrong type ends the
    // program with that name, so callers can use the result without a null check.
    template <typename T = QWidget> T *find(const char *name)
    {
        T *w = hub->findChild<T *>(QString::fromLatin1(name));
        if (!w)
            qFatal("no control %s", name);
        return w;
    }
    std::unique_ptr<GuiSeams> seams;
    // Not owned: the screen belongs to Screens. It has to be fetched again after every
    // destroyAll(), as runCommand() does.
    TfrmAvvio *hub = nullptr;
};

void TestAvvio::layout()
{
    QCOMPARE(hub->windowTitle(), QStringLiteral(" Ombrivo"));
    QVERIFY(hub->isMaximized());
    QWidget *container = find("panContainer");
    // The container keeps this size whatever the window measures, so the maximised hub has free
    // space around it.
    QCOMPARE(container->size(), QSize(995, 692));
    hub->resize(1400, 900);
    // In a window of 1400 by 900 the centre is at 699, 449, which puts the container's top left
    // corner at 202, 104.
    QCOMPARE(container->geometry().center(), hub->rect().center());
}

// Every picture is drawn from artwork compiled into the program; the
// clickable ones carry a name for assistive technology, and the button
// faces the texts they show.
void TestAvvio::artwork()
{
    // A resource path that is misspelt or not compiled in gives an invalid renderer, so the
    // failure names the picture that would stay blank.
    for (auto *picture : hub->findChildren<Picture *>())
        QVERIFY2(QSvgRenderer(picture->source()).isValid(), qPrintable(picture->objectName()));
    const auto buttons = hub->findChildren<PictureButton *>();
    // The same nine commands that tabOrder() walks through. A new button has to be added there and
    // in keysEqualClicks_data() as well.
    QCOMPARE(buttons.size(), 9);
    for (auto *button : buttons) {
        QVERIFY2(QSvgRenderer(button->source()).isValid(), qPrintable(button->objectName()));
        QVERIFY2(!button->accessibleName().isEmpty(), qPrintable(button->objectName()));
        QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
    }
    // Reads the source of a button's picture as text. A file that cannot be opened gives an empty
    // string, so the searches below fail instead of passing.
    auto svgText = [this](const char *name) {
        QFile file(find<PictureButton>(name)->source());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    QVERIFY(svgText("btnCrea").contains(u"CREA NUOVO DIARIO"));
    QVERIFY(svgText("btnApri").contains(u"APRI DIARIO ESISTENTE"));
    // The address is drawn into the artwork but opened from the build settings. This keeps the one
    // shown and the one opened the same.
    QVERIFY(svgText("imgSito").contains(QString::fromUtf8(BuildSettings::WebSite)));
    QCOMPARE(find("btnCrea")->accessibleName(), QStringLiteral("CREA NUOVO DIARIO"));
    QCOMPARE(find("btnApri")->accessibleName(), QStringLiteral("APRI DIARIO ESISTENTE"));
}

void TestAvvio::leadsToCatalogueScreens_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("create");
    QTest::newRow("imgCrea") << "imgCrea" << true;
    QTest::newRow("btnCrea") << "btnCrea" << true;
    QTest::newRow("imgApri") << "imgApri" << false;
    QTest::newRow("btnApri") << "btnApri" << false;
}

void TestAvvio::leadsToCatalogueScreens()
{
    QFETCH(QString, control);
    QFETCH(bool, create);
    // The two screens have different types. Casting one of them to QWidget gives the conditional
    // expression a common type.
    QWidget *target = create ? static_cast<QWidget *>(Screens::creaArchivio()) : Screens::apriArchivio();
    // Watches both windows from before the click, since the end state alone would not show which
    // event came first.
    ShowHideLog log;
    log.watch(hub);
    log.watch(target);
    QTest::mouseClick(find<QAbstractButton>(control.toLatin1().constData()), Qt::LeftButton);
    QVERIFY(target->isVisible());
    QVERIFY(!hub->isVisible());
    // The next screen is shown before the current one is hidden.
    QCOMPARE(log.events, QStringList({u"show " + target->objectName(), QStringLiteral("hide TfrmAvvio")}));
    // Closing the screen leads back to the hub, which is as it was.
    target->close();
    QVERIFY(hub->isVisible());
    QVERIFY(!target->isVisible());
    QVERIFY(!Screens::programEnded());
    QCOMPARE(find("panContainer")->size(), QSize(995, 692));
}

void TestAvvio::webSite()
{
    QTest::mouseClick(find<QAbstractButton>("imgSito"), Qt::LeftButton);
    // The address is recorded rather than handed to the desktop, so the test opens no browser.
    // Comparing the whole list also shows that one click opens one page.
    QCOMPARE(TMisc::takeRecorded(), QStringList{QString::fromUtf8(BuildSettings::WebSite)});
    QVERIFY(QString::fromUtf8(BuildSettings::WebSite).startsWith(u"https://"));
}

void TestAvvio::endsProgram_data()
{
    QTest::addColumn<bool>("byIcon");
    QTest::newRow("exit icon") << true;
    QTest::newRow("window closed") << false;
}

void TestAvvio::endsProgram()
{
    QFETCH(bool, byIcon);
    // Makes sure that the end seen below comes from this row and is not left over from an earlier
    // one.
    QVERIFY(!Screens::programEnded());
    if (byIcon)
        QTest::mouseClick(find<QAbstractButton>("imgEsci"), Qt::LeftButton);
    else
        hub->close();
    QVERIFY(Screens::programEnded());
    // Neither way out may ask for confirmation or show a message.
    QVERIFY(MessageDlg::takeRecords().isEmpty());
}

// Information, credits and help each open their own window, modal over the
// hub; the hub is unchanged afterwards.
void TestAvvio::windowsOpenOverTheHub()
{
    QStringList opened;
    // Runs in place of each modal dialog, so a click returns without anyone closing a window. A
    // failed QVERIFY in here leaves only the lambda, but the test is still marked as failed.
    ModalDialog::setStandIn([&](QDialog &dialog) {
        QVERIFY(dialog.isModal());
        QCOMPARE(dialog.parentWidget(), hub);
        QString what = QString::fromLatin1(dialog.metaObject()->className());
        // The title is optional: windows without this label are recorded by class name alone, as
        // the expected list shows for the first two.
        if (auto *title = dialog.findChild<QLabel *>(QStringLiteral("lblTitolo")))
            what += u' ' + title->text();
        opened << what;
    });
    for (const char *name : {"imgInfo", "imgCopyright", "imgGuida"})
        QTest::mouseClick(find<QAbstractButton>(name), Qt::LeftButton);
    QCOMPARE(opened, (QStringList{QStringLiteral("TfrmInfo"), QStringLiteral("TfrmSplash"),
                                  QStringLiteral("TfrmGuida Uno sguardo a Ombrivo")}));
    QVERIFY(hub->isVisible());
    QVERIFY(!Screens::programEnded());
    QVERIFY(MessageDlg::takeRecords().isEmpty());
    QVERIFY(TMisc::takeRecorded().isEmpty());
}

// The three screens about diaries share one help topic, word for word, each
// opening it over itself.
void TestAvvio::diaryScreensShareTheirHelp()
{
    QStringList texts;
    QList<QWidget *> parents;
    ModalDialog::setStandIn([&](QDialog &dialog) {
        texts << fixtures::find<QLabel>(&dialog, "lblTitolo")->text() + u'|' +
                     fixtures::find<QPlainTextEdit>(&dialog, "txtGuida")->toPlainText();
        parents << dialog.parentWidget();
    });
    fixtures::click(hub, "btnCrea");
    QTest::mouseClick(fixtures::find<QAbstractButton>(Screens::creaArchivio(), "imgGuida"), Qt::LeftButton);
    // Leads back to the hub, so that the next click on it starts from a visible window.
    Screens::creaArchivio()->close();
    fixtures::click(hub, "btnApri");
    QTest::mouseClick(fixtures::find<QAbstractButton>(Screens::apriArchivio(), "imgGuida"), Qt::LeftButton);
    // The diary screen's button is clicked directly, without opening a diary first, as only its
    // help topic matters here.
    QTest::mouseClick(fixtures::find<QAbstractButton>(Screens::diario(), "cmdGuida"), Qt::LeftButton);
    QCOMPARE(texts.size(), 3);
    // Pins the start of the text. Without it, three empty or three equally wrong topics would pass
    // as the same.
    QVERIFY(texts[0].startsWith(QStringLiteral("Gestione dei diari|L'app Creazione nuovo diario")));
    QCOMPARE(texts[1], texts[0]);
    QCOMPARE(texts[2], texts[0]);
    QCOMPARE(parents, (QList<QWidget *>{Screens::creaArchivio(), Screens::apriArchivio(), Screens::diario()}));
}

void TestAvvio::formatsApplied()
{
    QVERIFY(FormatSettings::isApplied());
    // 2.25 is exact in binary, so only the decimal comma is tested and no rounding comes in.
    QCOMPARE(QLocale().toString(2.25), QStringLiteral("2,25"));
    // Day and month differ, so a swapped order would show as 03/05/2024. The leading zeros are
    // part of the format.
    QCOMPARE(FormatSettings::formatShortDate(QDate(2024, 3, 5)), QStringLiteral("05/03/2024"));
}

// The keyboard reaches the nine commands in reading order, row by row; the
// first has the focus when the hub comes up.
void TestAvvio::tabOrder()
{
    activate(hub);
    // A widget gets real keyboard focus only in the active window, so the test waits for that
    // before asking who has it.
    QVERIFY(QTest::qWaitForWindowActive(hub));
    QCOMPARE(hub->focusWidget(), find("imgInfo"));
    QCOMPARE(tabCycle(find("imgInfo")),
             (QStringList{u"imgInfo"_s, u"imgGuida"_s, u"imgCrea"_s, u"imgApri"_s, u"btnCrea"_s, u"btnApri"_s,
                          u"imgSito"_s, u"imgCopyright"_s, u"imgEsci"_s}));
}

// Everything a command leads to: the windows opened over the hub, the
// screens on view, what went to the desktop, the messages, the end.
QStringList TestAvvio::runCommand(const char *name, Press how)
{
    // Builds the screens anew for each run, because an earlier command may have hidden the hub or
    // ended the program. The hub pointer is renewed with them.
    Screens::destroyAll();
    Screens::createAll();
    hub = Screens::avvio();
    Screens::show(hub);
    QStringList outcome;
    // Dialogs report themselves while the command runs, so their lines come first. For "imgGuida"
    // the list starts with "TfrmGuida Uno sguardo a Ombrivo over TfrmAvvio", followed by the state
    // of the three screens.
    ModalDialog::setStandIn([&](QDialog &dialog) {
        QString what = QString::fromLatin1(dialog.metaObject()->className());
        if (auto *title = dialog.findChild<QLabel *>(QStringLiteral("lblTitolo")))
            what += u' ' + title->text();
        outcome << what + u" over " + dialog.parentWidget()->objectName();
    });
    press(find<QAbstractButton>(name), how);
    // Every screen adds a line, hidden ones too, so two outcomes are equal only if the same
    // windows are on view.
    for (QWidget *screen : QList<QWidget *>{Screens::avvio(), Screens::creaArchivio(), Screens::apriArchivio()})
        outcome << screen->objectName() + (screen->isVisible() ? u" shown"_s : u" hidden"_s);
    outcome << TMisc::takeRecorded();
    for (const Message &message : messages())
        outcome << message.second;
    if (Screens::programEnded())
        outcome << QStringLiteral("ended");
    return outcome;
}

void TestAvvio::keysEqualClicks_data()
{
    QTest::addColumn<QByteArray>("command");
    for (const char *name :
         {"imgInfo", "imgGuida", "imgCrea", "imgApri", "btnCrea", "btnApri", "imgSito", "imgCopyright", "imgEsci"})
        QTest::newRow(name) << QByteArray(name);
}

// Space and Enter on a focused command do what its click does.
void TestAvvio::keysEqualClicks()
{
    QFETCH(QByteArray, command);
    const QStringList clicked = runCommand(command.constData(), Press::Click);
    // The list is what an idle hub would give. Without this guard a command that did nothing would
    // pass, as its click and its keys would do nothing alike.
    QVERIFY(clicked != QStringList({u"TfrmAvvio shown"_s, u"TfrmCreaArchivio hidden"_s, u"TfrmApriArchivio hidden"_s}));
    QCOMPARE(runCommand(command.constData(), Press::Space), clicked);
    QCOMPARE(runCommand(command.constData(), Press::Enter), clicked);
}

void TestAvvio::f1OpensTheTopicInFront_data()
{
    // Names the hub command that leads to the screen to be tested. Left empty, the test stays on
    // the hub.
    QTest::addColumn<QByteArray>("screen");
    QTest::addColumn<QString>("topic");
    QTest::newRow("hub") << QByteArray() << QStringLiteral("Uno sguardo a Ombrivo");
    QTest::newRow("create") << QByteArray("btnCrea") << QStringLiteral("Gestione dei diari");
    QTest::newRow("open") << QByteArray("btnApri") << QStringLiteral("Gestione dei diari");
}

// F1 opens the help topic of the screen in front, over that screen, as its
// help icon does; whatever control has the focus.
void TestAvvio::f1OpensTheTopicInFront()
{
    QFETCH(QByteArray, screen);
    QFETCH(QString, topic);
    if (!screen.isEmpty())
        fixtures::click(hub, screen.constData());
    // Takes the catalogue screen that is visible, or else the hub. The casts give the nested
    // conditions one common type.
    QWidget *front = Screens::creaArchivio()->isVisible()   ? static_cast<QWidget *>(Screens::creaArchivio())
                     : Screens::apriArchivio()->isVisible() ? static_cast<QWidget *>(Screens::apriArchivio())
                                                            : static_cast<QWidget *>(hub);
    activate(front);
    QVERIFY(QTest::qWaitForWindowActive(front));
    QStringList opened;
    ModalDialog::setStandIn([&](QDialog &dialog) {
        opened << fixtures::find<QLabel>(&dialog, "lblTitolo")->text() + u" over " +
                      dialog.parentWidget()->objectName();
    });
    shortcut(front, Qt::Key_F1);
    // One entry is expected, so a second dialog, or one opened over another window, fails as well.
    QCOMPARE(opened, QStringList{topic + u" over " + front->objectName()});
    // The key belongs to the help button itself, so F1 and a click on the icon take the same way.
    QCOMPARE(fixtures::find<QAbstractButton>(front, "imgGuida")->shortcut(), QKeySequence(Qt::Key_F1));
    QCOMPARE(fixtures::find<QAbstractButton>(front, "imgGuida")->toolTip(), QStringLiteral("Guida (F1)"));
    QVERIFY(messages().isEmpty());
}

void TestAvvio::escapeDoesNothing()
{
    activate(hub);
    QVERIFY(QTest::qWaitForWindowActive(hub));
    // Any dialog at all is a failure here, reported with its class name.
    ModalDialog::setStandIn([](QDialog &dialog) { QFAIL(dialog.metaObject()->className()); });
    // Tried with an ordinary command and with the exit command in focus, as Escape must not
    // trigger either of them.
    for (const char *name : {"imgInfo", "imgEsci"}) {
        find(name)->setFocus();
        shortcut(hub, Qt::Key_Escape);
    }
    QVERIFY(hub->isVisible());
    QVERIFY(!Screens::programEnded());
    QVERIFY(messages().isEmpty());
    QVERIFY(TMisc::takeRecorded().isEmpty());
}

// A focused picture shows a ring in the frame colours, and only while it
// has the focus; a click does not take the focus.
void TestAvvio::focusRing()
{
    activate(hub);
    QVERIFY(QTest::qWaitForWindowActive(hub));
    auto *guida = find<QAbstractButton>("imgGuida");
    auto *sito = find<QAbstractButton>("imgSito");
    guida->setFocus(Qt::TabFocusReason);
    QImage focused = guida->grab().toImage();
    // The outermost pixel has the darker frame colour. The two pixels next to it, at half height,
    // have the lighter one.
    QCOMPARE(focused.pixelColor(0, 0), QColor(0x46, 0x82, 0xB4));
    QCOMPARE(focused.pixelColor(1, guida->height() / 2), QColor(0x87, 0xCE, 0xEB));
    QCOMPARE(focused.pixelColor(2, guida->height() / 2), QColor(0x87, 0xCE, 0xEB));
    // The focus leaves by a real Tab key, after which the lighter colour must be gone from the
    // same spot.
    QTest::keyClick(guida, Qt::Key_Tab);
    QVERIFY(!guida->hasFocus());
    QVERIFY(guida->grab().toImage().pixelColor(1, guida->height() / 2) != QColor(0x87, 0xCE, 0xEB));
    // Swallows any dialog, so that nothing can block the test while it looks at the focus.
    ModalDialog::setStandIn([](QDialog &) {});
    QTest::mouseClick(sito, Qt::LeftButton);
    QVERIFY(!sito->hasFocus());
    // This policy is why the click above leaves the focus alone: the button accepts it from the
    // Tab key but not from the mouse.
    QCOMPARE(sito->focusPolicy(), Qt::TabFocus);
    // Screen readers hear a push button by its visible meaning.
    QAccessibleInterface *button = QAccessible::queryAccessibleInterface(guida);
    QCOMPARE(button->role(), QAccessible::Button);
    QCOMPARE(button->text(QAccessible::Name), QStringLiteral("Guida"));
}

OMBRIVO_GUI_TEST_MAIN(TestAvvio)
#include "tst_avvio.moc"
