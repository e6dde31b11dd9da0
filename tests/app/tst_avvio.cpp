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
#include <QLabel>
#include <QPlainTextEdit>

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
    void windowsOpenOverTheHub();
    void diaryScreensShareTheirHelp();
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

// Information, credits and help each open their own window, modal over the
// hub; the hub is unchanged afterwards.
void TestAvvio::windowsOpenOverTheHub()
{
    QStringList opened;
    ModalDialog::setTestHook([&](QDialog &dialog) {
        QVERIFY(dialog.isModal());
        QCOMPARE(dialog.parentWidget(), hub);
        QString what = QString::fromLatin1(dialog.metaObject()->className());
        if (auto *title = dialog.findChild<QLabel *>(QStringLiteral("lblTitolo")))
            what += u' ' + title->text();
        opened << what;
    });
    for (const char *name : {"imgInfo", "imgCopyright", "imgGuida"})
        QTest::mouseClick(find<QAbstractButton>(name), Qt::LeftButton);
    QCOMPARE(opened, (QStringList{QStringLiteral("TfrmInfo"), QStringLiteral("TfrmSplash"),
                                  QStringLiteral("TfrmGuida Uno sguardo a Ombrivo")}));
    QVERIFY(hub->isVisible());
    QVERIFY(!Screens::ProgramEnded());
    QVERIFY(MessageDlg::takeRecords().isEmpty());
    QVERIFY(TMisc::takeRecordedForTesting().isEmpty());
}

// The three screens about diaries share one help topic, word for word.
void TestAvvio::diaryScreensShareTheirHelp()
{
    QStringList texts;
    ModalDialog::setTestHook([&](QDialog &dialog) {
        texts << fixtures::find<QLabel>(&dialog, "lblTitolo")->text() + u'|' +
                     fixtures::find<QPlainTextEdit>(&dialog, "txtGuida")->toPlainText();
    });
    fixtures::click(hub, "btnCrea");
    QTest::mouseClick(fixtures::find<QAbstractButton>(Screens::CreaArchivio(), "imgGuida"), Qt::LeftButton);
    Screens::CreaArchivio()->close();
    fixtures::click(hub, "btnApri");
    QTest::mouseClick(fixtures::find<QAbstractButton>(Screens::ApriArchivio(), "imgGuida"), Qt::LeftButton);
    QTest::mouseClick(fixtures::find<QAbstractButton>(Screens::Diario(), "cmdGuida"), Qt::LeftButton);
    QCOMPARE(texts.size(), 3);
    QVERIFY(texts[0].startsWith(QStringLiteral("Gestione dei diari|L'app Creazione nuovo diario")));
    QCOMPARE(texts[1], texts[0]);
    QCOMPARE(texts[2], texts[0]);
}

void TestAvvio::formatsApplied()
{
    QVERIFY(FormatSettings::isApplied());
    QCOMPARE(QLocale().toString(2.25), QStringLiteral("2,25"));
    QCOMPARE(FormatSettings::formatShortDate(QDate(2024, 3, 5)), QStringLiteral("05/03/2024"));
}

OMBRIVO_GUI_TEST_MAIN(TestAvvio)
#include "tst_avvio.moc"
