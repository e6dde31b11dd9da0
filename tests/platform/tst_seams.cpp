#include "support/GuiTest.h"

#include "platform/ErrorReport.h"
#include "platform/FileOps.h"
#include "platform/IoError.h"
#include "platform/Printing.h"

#include "app/InfoLinks.h"

#include <QDesktopServices>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QUrlQuery>

using namespace fixtures;

namespace {

// Stands in for the desktop: receives what QDesktopServices would hand it.
class Desktop : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened << url; }
};

} // namespace

class TestSeams : public QObject
{
    Q_OBJECT

private slots:
    void init() { seams = std::make_unique<GuiSeams>(); }
    void cleanup() { seams.reset(); }

    void messageAnswers();
    void dialogPerOpening();
    void generalErrorReport();
    void shellOpenRecords();
    void shellOpenHandsTheDesktopAUrl_data();
    void shellOpenHandsTheDesktopAUrl();
    void shellOpenHandsTheMailLink();
    void italianStandardButtons();
    void printAndFileStandInsLastWhileTheyLive();

private:
    std::unique_ptr<GuiSeams> seams;
};

void TestSeams::messageAnswers()
{
    QVERIFY(MessageDlg::confirm(QStringLiteral("a")));
    MessageDlg::queueAnswer(MessageDlg::Answer::No);
    QVERIFY(!MessageDlg::confirm(QStringLiteral("b")));
    MessageDlg::queueAnswer(MessageDlg::Answer::Cancel);
    QVERIFY(MessageDlg::confirm(QStringLiteral("c"))); // only No stops
    const auto records = MessageDlg::takeRecords();
    QCOMPARE(records.size(), 3);
    QCOMPARE(records[1].kind, MessageDlg::Kind::Confirmation);
    QCOMPARE(records[1].text, QStringLiteral("b"));
}

// Each opening has its own dialog, owned by the caller: the hook gets it
// live and visible, the caller reads its result once it has closed, and
// it goes with the caller's block.
void TestSeams::dialogPerOpening()
{
    QWidget owner;
    QList<QPointer<QDialog>> seen;
    ModalDialog::setStandIn([&](QDialog &dialog) {
        QVERIFY(dialog.isVisible());
        QVERIFY(dialog.isModal());
        QCOMPARE(dialog.parent(), &owner);
        seen.append(&dialog);
        if (seen.size() == 2)
            dialog.accept();
    });
    for (int opening = 0; opening < 2; ++opening) {
        QDialog dialog(&owner);
        const int result = ModalDialog::open(dialog);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(result, opening == 0 ? int(QDialog::Rejected) : int(QDialog::Accepted));
        QCOMPARE(dialog.result(), result);
    }
    QCOMPARE(seen.size(), 2);
    QVERIFY(seen[0].isNull());
    QVERIFY(seen[1].isNull());
    QVERIFY(owner.findChildren<QDialog *>().isEmpty());
}

// The general error report shows an IoError's own text; notify() catches
// what escaped an event handler as a last resort.
void TestSeams::generalErrorReport()
{
    ReportError(IoError(QStringLiteral("Disco pieno.")));
    ReportError(std::bad_alloc());

    struct Throwing : QObject
    {
        bool event(QEvent *) override { throw IoError(QStringLiteral("Cartella non scrivibile.")); }
    } receiver;
    QEvent event(QEvent::User);
    QCoreApplication::sendEvent(&receiver, &event);

    const auto records = MessageDlg::takeRecords();
    QCOMPARE(records.size(), 3);
    for (const auto &record : records)
        QCOMPARE(record.kind, MessageDlg::Kind::Error);
    QCOMPARE(records[0].text, QStringLiteral("Disco pieno."));
    QCOMPARE(records[1].text, QStringLiteral("Memoria insufficiente per completare l'operazione."));
    QCOMPARE(records[2].text, QStringLiteral("Cartella non scrivibile."));
}

void TestSeams::shellOpenRecords()
{
    TMisc::Open(QStringLiteral("\"/percorso/Guida.pdf\""));
    TMisc::Open(QStringLiteral("https://www.ombrivo.example"));
    QCOMPARE(TMisc::takeRecorded(),
             QStringList({QStringLiteral("\"/percorso/Guida.pdf\""), QStringLiteral("https://www.ombrivo.example")}));
}

void TestSeams::shellOpenHandsTheDesktopAUrl_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QUrl>("url");
    QTest::newRow("quoted file path") << QStringLiteral("\"/percorso/Guida.pdf\"")
                                      << QUrl::fromLocalFile(QStringLiteral("/percorso/Guida.pdf"));
    QTest::newRow("path with blanks, hash, percent and accents")
        << QStringLiteral("\"/cartella con spazi/#1 100% città/Diario.xls\"")
        << QUrl::fromLocalFile(QStringLiteral("/cartella con spazi/#1 100% città/Diario.xls"));
    QTest::newRow("path not quoted") << QStringLiteral("/percorso/Guida.pdf")
                                     << QUrl::fromLocalFile(QStringLiteral("/percorso/Guida.pdf"));
    QTest::newRow("path that begins like a scheme")
        << QStringLiteral("\"/http:/Guida.pdf\"") << QUrl::fromLocalFile(QStringLiteral("/http:/Guida.pdf"));
    QTest::newRow("web site") << QStringLiteral("https://www.ombrivo.example/pagina?a=1")
                              << QUrl(QStringLiteral("https://www.ombrivo.example/pagina?a=1"));
    QTest::newRow("web site in capitals")
        << QStringLiteral("HTTP://WWW.OMBRIVO.EXAMPLE") << QUrl(QStringLiteral("http://www.ombrivo.example"));
}

// What reaches the desktop is a real URL of the right kind: a file URL for a
// path (quotes gone), the web address as it is.
void TestSeams::shellOpenHandsTheDesktopAUrl()
{
    QFETCH(QString, command);
    QFETCH(QUrl, url);
    TMisc::setStandIn(false);
    Desktop desktop;
    for (const char *scheme : {"file", "http", "https", "mailto"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &desktop, "open");
    TMisc::Open(command);
    for (const char *scheme : {"file", "http", "https", "mailto"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    QCOMPARE(desktop.opened, QList<QUrl>{url});
    if (url.isLocalFile())
        QCOMPARE(desktop.opened.first().toLocalFile(), url.toLocalFile());
}

// The support mail link reaches the desktop as a mailto URL whose address,
// subject and body read back as written.
void TestSeams::shellOpenHandsTheMailLink()
{
    TMisc::setStandIn(false);
    Desktop desktop;
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &desktop, "open");
    TMisc::Open(InfoLinks::mailLink(QStringLiteral("assistenza@ombrivo.example")));
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    QCOMPARE(desktop.opened.size(), 1);
    const QUrl mail = desktop.opened.first();
    QCOMPARE(mail.scheme(), QStringLiteral("mailto"));
    QCOMPARE(mail.path(), QStringLiteral("assistenza@ombrivo.example"));
    const QUrlQuery query(mail);
    QCOMPARE(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
             QString::fromUtf8(InfoLinks::MailSubject));
    QCOMPARE(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded), QString::fromUtf8(InfoLinks::MailBody));
}

// Message boxes and Qt's own dialogs speak Italian.
void TestSeams::italianStandardButtons()
{
    static_cast<OmbrivoApplication *>(qApp)->loadItalianTranslations();
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Annulla"));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes").remove(u'&'), QStringLiteral("Sì"));
}

OMBRIVO_GUI_TEST_MAIN(TestSeams)
// The print dialog's and the file operations' stand-ins are in force while
// they live; when they go, the real dialog and the system's operations are
// back.
void TestSeams::printAndFileStandInsLastWhileTheyLive()
{
    FileOps::Forwarding forwarding;
    {
        const standins::FileOpsStandIn standIn(forwarding);
        QCOMPARE(&FileOps::current(), static_cast<FileOps::Operations *>(&forwarding));
    }
    QCOMPARE(&FileOps::current(), &FileOps::system());

    QStringList dialogs;
    ModalDialog::setStandIn([&](QDialog &dialog) { dialogs << QString::fromLatin1(dialog.metaObject()->className()); });
    const report::PreparedReport report;
    int asked = 0;
    {
        const standins::PrintingStandIn standIn([&](QPrinter &) {
            ++asked;
            return false;
        });
        QVERIFY(!Printing::print(report, nullptr));
    }
    QCOMPARE(asked, 1);
    QCOMPARE(dialogs, QStringList());
    QVERIFY(!Printing::print(report, nullptr)); // the hook closes the dialog: cancelled
    QCOMPARE(asked, 1);
    QCOMPARE(dialogs, QStringList{QStringLiteral("QPrintDialog")});
}

#include "tst_seams.moc"
