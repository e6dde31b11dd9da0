#include "support/GuiTest.h"

#include "app/Avvio.h"
#include "app/Screens.h"
#include "editor/Diario.h"
#include "platform/FormatSettings.h"
#include "widgets/Picture.h"
#include "storage/ApriArchivio.h"
#include "storage/CreaArchivio.h"

#include <BuildSettings.h>

#include <QSvgRenderer>

using namespace fixtures;

class TestAvvio : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        seams = std::make_unique<GuiSeams>();
        Screens::CreateAll();
        hub = Screens::Avvio();
        Screens::Show(hub);
    }
    void cleanup()
    {
        Screens::DestroyAll();
        seams.reset();
    }

    void layout();
    void artwork();
    void leadsToCatalogueScreens_data();
    void leadsToCatalogueScreens();
    void webSite();
    void endsProgram_data();
    void endsProgram();
    void pendingDialogsDoNothing();
    void formatsApplied();

private:
    template <typename T = QWidget> T *find(const char *name)
    {
        T *w = hub->findChild<T *>(QString::fromLatin1(name));
        if (!w)
            qFatal("no control %s", name);
        return w;
    }
    std::unique_ptr<GuiSeams> seams;
    TfrmAvvio *hub = nullptr;
};

void TestAvvio::layout()
{
    QCOMPARE(hub->windowTitle(), QStringLiteral(" Ombrivo"));
    QVERIFY(hub->isMaximized());
    QWidget *container = find("panContainer");
    QCOMPARE(container->size(), QSize(995, 692));
    hub->resize(1400, 900);
    QCOMPARE(container->geometry().center(), hub->rect().center());
}

// Every picture is drawn from artwork compiled into the program; the
// clickable ones carry a name for assistive technology, and the button
// faces the texts they show.
void TestAvvio::artwork()
{
    for (auto *picture : hub->findChildren<Picture *>())
        QVERIFY2(QSvgRenderer(picture->source()).isValid(), qPrintable(picture->objectName()));
    const auto buttons = hub->findChildren<PictureButton *>();
    QCOMPARE(buttons.size(), 9);
    for (auto *button : buttons) {
        QVERIFY2(QSvgRenderer(button->source()).isValid(), qPrintable(button->objectName()));
        QVERIFY2(!button->accessibleName().isEmpty(), qPrintable(button->objectName()));
        QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
    }
    auto svgText = [this](const char *name) {
        QFile file(find<PictureButton>(name)->source());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    QVERIFY(svgText("btnCrea").contains(u"CREA NUOVO DIARIO"));
    QVERIFY(svgText("btnApri").contains(u"APRI DIARIO ESISTENTE"));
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
    QWidget *target = create ? static_cast<QWidget *>(Screens::CreaArchivio()) : Screens::ApriArchivio();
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
    QVERIFY(!Screens::ProgramEnded());
    QCOMPARE(find("panContainer")->size(), QSize(995, 692));
}

void TestAvvio::webSite()
{
    QTest::mouseClick(find<QAbstractButton>("imgSito"), Qt::LeftButton);
    QCOMPARE(TMisc::takeRecordedForTesting(), QStringList{QString::fromUtf8(BuildSettings::WebSite)});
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
    QVERIFY(!Screens::ProgramEnded());
    if (byIcon)
        QTest::mouseClick(find<QAbstractButton>("imgEsci"), Qt::LeftButton);
    else
        hub->close();
    QVERIFY(Screens::ProgramEnded());
    QVERIFY(MessageDlg::takeRecords().isEmpty());
}

void TestAvvio::pendingDialogsDoNothing()
{
    int dialogs = 0;
    ModalDialog::setTestHook([&](QDialog &) { ++dialogs; });
    for (const char *name : {"imgInfo", "imgCopyright", "imgGuida"})
        QTest::mouseClick(find<QAbstractButton>(name), Qt::LeftButton);
    QCOMPARE(dialogs, 0);
    QVERIFY(hub->isVisible());
    QVERIFY(!Screens::ProgramEnded());
    QVERIFY(MessageDlg::takeRecords().isEmpty());
    QVERIFY(TMisc::takeRecordedForTesting().isEmpty());
}

void TestAvvio::formatsApplied()
{
    QVERIFY(FormatSettings::isApplied());
    QCOMPARE(QLocale().toString(2.25), QStringLiteral("2,25"));
    QCOMPARE(FormatSettings::formatShortDate(QDate(2024, 3, 5)), QStringLiteral("05/03/2024"));
}

OMBRIVO_GUI_TEST_MAIN(TestAvvio)
#include "tst_avvio.moc"
