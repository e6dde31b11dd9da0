#include "support/GuiTest.h"

#include "platform/ErrorReport.h"
#include "platform/IoError.h"

#include <QDialog>
#include <QPointer>
#include <QPushButton>

using namespace fixtures;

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
    void italianStandardButtons();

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
    ModalDialog::setTestHook([&](QDialog &dialog) {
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
    QCOMPARE(TMisc::takeRecordedForTesting(),
             QStringList({QStringLiteral("\"/percorso/Guida.pdf\""), QStringLiteral("https://www.ombrivo.example")}));
}

// Message boxes and Qt's own dialogs speak Italian.
void TestSeams::italianStandardButtons()
{
    static_cast<OmbrivoApplication *>(qApp)->loadItalianTranslations();
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Annulla"));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes").remove(u'&'), QStringLiteral("Sì"));
}

OMBRIVO_GUI_TEST_MAIN(TestSeams)
#include "tst_seams.moc"
