/*
 * Checks the information and credits windows as a user meets them: their layout and pictures, the
 * colour and effect of their links, where they appear, how they close and how the keyboard drives
 * them. Tests that need a modal showing go through Open, which runs a lambda on the dialog and
 * reports whether it was destroyed. What the lambda sets off is read afterwards from
 * TMisc::takeRecorded, messages and MessageDlg::takeRecords. A bool column named credits chooses
 * TfrmSplash or TfrmInfo in the tests that run on rows.
 */
#include "support/GuiTest.h"

#include "BuildSettings.h"
#include "app/Info.h"
#include "app/InfoLinks.h"
#include "app/Splash.h"
#include "widgets/LinkText.h"
#include "widgets/Picture.h"

#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSvgRenderer>

using namespace fixtures;
using namespace Qt::StringLiterals;

namespace {

const QString SupportMail = QString::fromUtf8(BuildSettings::SupportMail);
const QString WebSite = QString::fromUtf8(BuildSettings::WebSite);

// Written out here instead of being taken from InfoLinks, so that a change in the command shows as
// a failure. SupportMail must stay defined above this line: within one file such constants are
// initialised in order.
const QString MailLink = QStringLiteral("\"mailto:") + SupportMail +
                         QStringLiteral("?subject=Software Ombrivo&body=Salve, desidererei avere le seguenti "
                                        "informazioni sul software in oggetto:\"");

// Opens one of the two windows as the hub does, lets the test drive it
// while it is on view, and returns whether it was gone afterwards.
template <typename Window> bool Open(QWidget *hub, const std::function<void(QDialog &)> &drive)
{
    // QPointer turns null by itself when the dialog is destroyed, so it can be asked after the
    // window's scope has ended.
    QPointer<QDialog> seen;
    ModalDialog::setStandIn([&](QDialog &dialog) {
        seen = &dialog;
        drive(dialog);
    });
    {
        // The extra scope destroys the window before seen is read. Its destructor also takes it
        // off the hub's list of children, so a window on the stack may have a parent.
        Window window(hub);
        ModalDialog::open(window);
    }
    ModalDialog::setStandIn([](QDialog &) {});
    return seen.isNull();
}

QString SvgText(const QString &resource)
{
    QFile file(resource);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A failed check here returns from this function only; Qt Test records the failure and the calling
// test goes on.
void CheckArtwork(QWidget &window)
{
    for (auto *picture : window.findChildren<Picture *>())
        QVERIFY2(QSvgRenderer(picture->source()).isValid(), qPrintable(picture->objectName()));
    for (auto *button : window.findChildren<PictureButton *>()) {
        QVERIFY2(QSvgRenderer(button->source()).isValid(), qPrintable(button->objectName()));
        QVERIFY2(!button->accessibleName().isEmpty(), qPrintable(button->objectName()));
        QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
    }
    for (const char *name : {"lnkWeb", "btnChiudi"})
        QCOMPARE(find(&window, name)->cursor().shape(), Qt::PointingHandCursor);
}

} // namespace

// Qt Test runs the private slots in the order they are declared; a slot ending in _data fills the
// rows for the slot it is named after, which then runs once for each row.
class TestInfo : public QObject
{
    Q_OBJECT

private slots:
    void init() { seams = std::make_unique<GuiSeams>(); }
    // Qt Test calls this after each row. Destroying the seams here means none are alive when init
    // builds the next ones; assignment alone would build the new before dropping the old.
    void cleanup() { seams.reset(); }

    void infoLayout();
    void splashLayout();
    void linkColours_data();
    void linkColours();
    void linksOpened_data();
    void linksOpened();
    void placement();
    void closeReturnsToHubUnchanged_data();
    void closeReturnsToHubUnchanged();
    void keyboard_data();
    void keyboard();

private:
    std::unique_ptr<GuiSeams> seams;
};

void TestInfo::infoLayout()
{
    TfrmInfo info;
    QCOMPARE(info.windowTitle(), QStringLiteral(" Informazioni su Ombrivo"));
    QCOMPARE(info.size(), QSize(473, 579));
    QCOMPARE(info.minimumSize(), info.maximumSize());
    QVERIFY(!(info.windowFlags() & Qt::WindowCloseButtonHint));
    QCOMPARE(find(&info, "panContainer")->geometry(), QRect(15, 15, 442, 490));
    QCOMPARE(find(&info, "shpSfondo")->geometry(), QRect(8, 8, 425, 72));
    QCOMPARE(find(&info, "imgLogo")->geometry(), QRect(24, 16, 392, 54));
    QCOMPARE(find(&info, "imgEmail")->geometry(), QRect(15, 531, 23, 16));
    auto *link = find<LinkText>(&info, "lnkWeb");
    QCOMPARE(link->parentWidget(), &info);
    QCOMPARE(link->pos(), QPoint(46, 528));
    QCOMPARE(link->text(), SupportMail);
    // The width depends on the font at hand, so the test asks only that the address fits, not for
    // a fixed number.
    QVERIFY(link->width() >= QFontMetrics(link->font()).horizontalAdvance(SupportMail));
    QVERIFY(link->font().underline());
    QCOMPARE(link->colour(), QColor(0xFF00008B));
    auto *close = find<QPushButton>(&info, "btnChiudi");
    QCOMPARE(close->text(), QStringLiteral("Chiudi"));
    QCOMPARE(close->size(), QSize(161, 41));
    QVERIFY(info.rect().contains(close->geometry()));
    CheckArtwork(info);
    QVERIFY(SvgText(find<Picture>(&info, "imgLogo")->source()).contains(QStringLiteral("Informazioni sul programma")));
}

void TestInfo::splashLayout()
{
    TfrmSplash splash;
    QCOMPARE(splash.windowTitle(), QStringLiteral(" Ombrivo - © Gli autori di Ombrivo"));
    QCOMPARE(splash.size(), QSize(661, 467));
    QCOMPARE(splash.minimumSize(), splash.maximumSize());
    QVERIFY(!(splash.windowFlags() & Qt::WindowCloseButtonHint));
    auto *container = find(&splash, "panContainer");
    QCOMPARE(container->size(), QSize(642, 448));
    // The container leaves 19 pixels in both directions (661 - 642 and 467 - 448), so the margins
    // cannot be equal. At an offset of 9 its centre is (329, 232) against (330, 233) for the
    // window: a distance of 1 + 1 = 2, which still passes.
    QVERIFY((container->geometry().center() - splash.rect().center()).manhattanLength() <= 2);
    QCOMPARE(find(&splash, "imgLogo")->geometry(), QRect(8, 8, 625, 380));
    QCOMPARE(find(&splash, "imgWeb")->geometry(), QRect(8, 400, 39, 36));
    QCOMPARE(find(&splash, "btnChiudi")->geometry(), QRect(473, 402, 160, 34));
    auto *link = find<LinkText>(&splash, "lnkWeb");
    QCOMPARE(link->pos(), QPoint(54, 409));
    QCOMPARE(link->text(), InfoLinks::hostName(WebSite));
    QVERIFY(!link->text().contains(QStringLiteral("://")));
    QVERIFY(link->width() >= QFontMetrics(link->font()).horizontalAdvance(link->text()));
    CheckArtwork(splash);
    // The credits picture names the maker's web address (escaped as XML text)
    // and, beneath it, the licence; it reserves no rights the licence grants.
    const QString credits = SvgText(find<Picture>(&splash, "imgLogo")->source());
    QVERIFY(credits.contains(WebSite.toHtmlEscaped()));
    // indexOf gives -1 for text that is not there, so a missing licence fails this comparison. An
    // empty picture text also stops here and cannot pass the check for absent wording below.
    QVERIFY(credits.indexOf(QStringLiteral("licenza GNU GPL, versione 3 o successiva")) >
            credits.indexOf(WebSite.toHtmlEscaped()));
    QVERIFY(!credits.contains(QStringLiteral("diritti riservati")));
}

void TestInfo::linkColours_data()
{
    QTest::addColumn<bool>("credits");
    QTest::addColumn<QString>("control");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("releaseOutside");
    for (bool credits : {false, true}) {
        const char *window = credits ? "credits" : "information";
        const char *picture = credits ? "imgWeb" : "imgEmail";
        for (const char *control : {"lnkWeb", picture}) {
            const QString name = QString::fromLatin1(control);
            QTest::addRow("%s %s left", window, control) << credits << name << Qt::LeftButton << false;
            QTest::addRow("%s %s middle", window, control) << credits << name << Qt::MiddleButton << false;
            QTest::addRow("%s %s released outside", window, control) << credits << name << Qt::LeftButton << true;
        }
    }
}

// Any mouse button held on the link or on its picture turns the link text
// orange; releasing it, inside or outside, turns it dark blue again.
void TestInfo::linkColours()
{
    QFETCH(bool, credits);
    QFETCH(QString, control);
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, releaseOutside);
    std::unique_ptr<QDialog> window;
    if (credits)
        window = std::make_unique<TfrmSplash>();
    else
        window = std::make_unique<TfrmInfo>();
    window->show();
    auto *link = find<LinkText>(window.get(), "lnkWeb");
    auto *target = find(window.get(), control.toLatin1().constData());
    QCOMPARE(link->colour(), LinkText::RestColour);
    QTest::mousePress(target, button, {}, target->rect().center());
    QCOMPARE(link->colour(), QColor(0xFFFFA500));
    // Left of and below the control: for the envelope, 16 pixels high, this is (-20, 46). QTest
    // still sends the release to the target itself, as happens when a pressed widget holds the
    // mouse.
    const QPoint at = releaseOutside ? QPoint(-20, target->height() + 30) : target->rect().center();
    QTest::mouseRelease(target, button, {}, at);
    QCOMPARE(link->colour(), QColor(0xFF00008B));
}

void TestInfo::linksOpened_data()
{
    QTest::addColumn<bool>("credits");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("command");
    QTest::newRow("mail address") << false << QStringLiteral("lnkWeb") << MailLink;
    QTest::newRow("envelope") << false << QStringLiteral("imgEmail") << MailLink;
    QTest::newRow("web address") << true << QStringLiteral("lnkWeb") << WebSite;
    QTest::newRow("globe") << true << QStringLiteral("imgWeb") << WebSite;
}

// The mail link goes quoted, subject and body with their blanks as they
// are; the web address goes as it is. The window stays open, unchanged, and
// nothing is said whatever the desktop makes of it.
void TestInfo::linksOpened()
{
    QFETCH(bool, credits);
    QFETCH(QString, control);
    QFETCH(QString, command);
    QWidget hub;
    auto drive = [&](QDialog &dialog) {
        click(&dialog, control.toLatin1().constData());
        // The second click shows that following a link leaves it usable; the two commands are
        // counted after the window has gone.
        click(&dialog, control.toLatin1().constData());
        QVERIFY(dialog.isVisible());
        QCOMPARE(find<LinkText>(&dialog, "lnkWeb")->colour(), LinkText::RestColour);
    };
    credits ? Open<TfrmSplash>(&hub, drive) : Open<TfrmInfo>(&hub, drive);
    // The parentheses round the list keep its comma from splitting the macro's arguments.
    QCOMPARE(TMisc::takeRecorded(), (QStringList{command, command}));
    QCOMPARE(messages(), QList<Message>{});
}

// The information window sits in the middle of the screen, the credits
// window in the middle of the hub.
void TestInfo::placement()
{
    QWidget hub;
    hub.setGeometry(260, 180, 1016, 713);
    hub.show();
    const QPoint hubCentre = hub.frameGeometry().center();
    const QPoint screenCentre = hub.screen()->availableGeometry().center();
    // Guards the test itself: with the centres more than 100 apart, a window within 4 of one is
    // over 96 from the other, so the two placements cannot be confused.
    QVERIFY((hubCentre - screenCentre).manhattanLength() > 100);

    QPoint splashCentre;
    // The centre is taken while the window is on view, because it no longer exists once Open
    // returns.
    Open<TfrmSplash>(&hub, [&](QDialog &dialog) { splashCentre = dialog.frameGeometry().center(); });
    QVERIFY2((splashCentre - hubCentre).manhattanLength() <= 4,
             qPrintable(QStringLiteral("%1,%2").arg(splashCentre.x()).arg(splashCentre.y())));
    QPoint infoCentre;
    Open<TfrmInfo>(&hub, [&](QDialog &dialog) { infoCentre = dialog.frameGeometry().center(); });
    QVERIFY2((infoCentre - screenCentre).manhattanLength() <= 4,
             qPrintable(QStringLiteral("%1,%2").arg(infoCentre.x()).arg(infoCentre.y())));
}

void TestInfo::closeReturnsToHubUnchanged_data()
{
    QTest::addColumn<bool>("credits");
    QTest::newRow("information") << false;
    QTest::newRow("credits") << true;
}

// btnChiudi ends the modal showing; the window is destroyed and the hub is
// as it was; a second opening is a new window in its first state.
void TestInfo::closeReturnsToHubUnchanged()
{
    QFETCH(bool, credits);
    QWidget hub;
    hub.show();
    const auto children = hub.children();
    // Accepted is 1, so this start value makes the comparison below fail if closeIt stops at an
    // earlier check and never stores the result.
    int result = -1;
    auto closeIt = [&](QDialog &dialog) {
        QCOMPARE(dialog.parentWidget(), &hub);
        QVERIFY(dialog.isModal());
        // The button is pressed and not released, so the window closes away from its first state;
        // freshLink would then see a colour carried over into the second window.
        QTest::mousePress(find(&dialog, "lnkWeb"), Qt::RightButton);
        click(&dialog, "btnChiudi");
        QVERIFY(!dialog.isVisible());
        result = dialog.result();
    };
    QVERIFY(credits ? Open<TfrmSplash>(&hub, closeIt) : Open<TfrmInfo>(&hub, closeIt));
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(hub.children(), children);
    QVERIFY(hub.isVisible());
    auto freshLink = [&](QDialog &dialog) {
        QCOMPARE(find<LinkText>(&dialog, "lnkWeb")->colour(), LinkText::RestColour);
    };
    credits ? Open<TfrmSplash>(&hub, freshLink) : Open<TfrmInfo>(&hub, freshLink);
    QVERIFY(TMisc::takeRecorded().isEmpty());
}

void TestInfo::keyboard_data()
{
    QTest::addColumn<bool>("credits");
    QTest::newRow("information") << false;
    QTest::newRow("credits") << true;
}

// The link's picture, the link and the close button, as they lie; Space
// and Enter follow the link as a click does; a focused link is marked in
// the frame colours; Escape closes the window as Chiudi does.
void TestInfo::keyboard()
{
    QFETCH(bool, credits);
    const char *picture = credits ? "imgWeb" : "imgEmail";
    QWidget hub;
    hub.show();
    int result = -1;
    auto drive = [&](QDialog &dialog) {
        QCOMPARE(tabCycle(find(&dialog, picture)),
                 (QStringList{QString::fromLatin1(picture), u"lnkWeb"_s, u"btnChiudi"_s}));
        for (const char *name : {picture, "lnkWeb"}) {
            // Two controls with two keys each make the four commands counted at the end.
            for (const Press how : {Press::Space, Press::Enter})
                press(find<QAbstractButton>(&dialog, name), how);
        }
        // Keyboard focus takes effect only in the active window, so the wait has to come before
        // setFocus and Escape.
        activate(&dialog);
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        auto *link = find<LinkText>(&dialog, "lnkWeb");
        link->setFocus(Qt::TabFocusReason);
        const QImage marked = link->grab().toImage();
        QCOMPARE(marked.pixelColor(0, 0), QColor(0x46, 0x82, 0xB4));
        // One pixel in from the corner the second colour must follow: (70, 130, 180) outside,
        // (135, 206, 235) inside.
        QCOMPARE(marked.pixelColor(1, 1), QColor(0x87, 0xCE, 0xEB));
        QCOMPARE(link->colour(), LinkText::RestColour);
        shortcut(&dialog, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
        result = dialog.result();
    };
    QVERIFY(credits ? Open<TfrmSplash>(&hub, drive) : Open<TfrmInfo>(&hub, drive));
    QCOMPARE(TMisc::takeRecorded(), QStringList(4, credits ? WebSite : MailLink));
    // QDialog by itself answers Escape with Rejected; Accepted shows that the key gives the same
    // result as btnChiudi.
    QCOMPARE(result, int(QDialog::Accepted));
    QVERIFY(MessageDlg::takeRecords().isEmpty());
}

OMBRIVO_GUI_TEST_MAIN(TestInfo)
#include "tst_info.moc"
