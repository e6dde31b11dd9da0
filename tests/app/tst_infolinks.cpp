/*
 * Checks the text functions of InfoLinks without any window: the mail command built round an
 * address, and the host name cut from a web address. The support address is compared with
 * BuildSettings, so a build with another address still passes.
 */
#include "BuildSettings.h"
#include "app/InfoLinks.h"

#include <QTest>

class TestInfoLinks : public QObject
{
    Q_OBJECT

private slots:
    void mailLink();
    void supportMailLinkUsesBuildAddress();
    void hostName_data();
    void hostName();
};

void TestInfoLinks::mailLink()
{
    QCOMPARE(InfoLinks::mailLink(QStringLiteral("aiuto@esempio.it")),
             QStringLiteral("\"mailto:aiuto@esempio.it?subject=Software Ombrivo&body=Salve, desidererei avere le "
                            "seguenti informazioni sul software in oggetto:\""));
}

void TestInfoLinks::supportMailLinkUsesBuildAddress()
{
    const QString link = InfoLinks::supportMailLink();
    QVERIFY(link.startsWith(QStringLiteral("\"mailto:") + QString::fromUtf8(BuildSettings::SupportMail) +
                            QStringLiteral("?subject=")));
    QVERIFY(link.endsWith(QStringLiteral(" in oggetto:\"")));
    // A percent sign would mean encoded blanks, such as "Software%20Ombrivo"; the command must
    // keep them plain.
    QVERIFY(!link.contains(u'%'));
    QCOMPARE(InfoLinks::supportMailAddress(), QString::fromUtf8(BuildSettings::SupportMail));
}

void TestInfoLinks::hostName_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("host");
    QTest::newRow("secure") << QStringLiteral("https://www.ombrivo.example") << QStringLiteral("www.ombrivo.example");
    QTest::newRow("trailing slash") << QStringLiteral("https://www.esempio.it/") << QStringLiteral("www.esempio.it");
    QTest::newRow("path and query") << QStringLiteral("http://esempio.it/chi/siamo?x=1")
                                    << QStringLiteral("esempio.it");
    // QUrl::host would be empty for this address and would put the next one in lower case;
    // hostName must do neither.
    QTest::newRow("no scheme") << QStringLiteral("www.esempio.it") << QStringLiteral("www.esempio.it");
    QTest::newRow("case kept") << QStringLiteral("https://www.Esempio.IT") << QStringLiteral("www.Esempio.IT");
}

void TestInfoLinks::hostName()
{
    QFETCH(QString, address);
    QFETCH(QString, host);
    QCOMPARE(InfoLinks::hostName(address), host);
}

// Only strings are handled, so a core application without a display is enough.
QTEST_GUILESS_MAIN(TestInfoLinks)
#include "tst_infolinks.moc"
