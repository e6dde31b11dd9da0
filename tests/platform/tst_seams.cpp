#include "support/GuiTest.h"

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

// Each opening creates its own dialog and destroys it when it closes.
void TestSeams::dialogPerOpening()
{
    QWidget owner;
    QList<QPointer<QDialog>> seen;
    ModalDialog::setTestHook([&](QDialog &dialog) {
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.parent(), &owner);
        seen.append(&dialog);
    });
    ModalDialog::open(new QDialog(&owner));
    ModalDialog::open(new QDialog(&owner));
    QCOMPARE(seen.size(), 2);
    QVERIFY(seen[0].isNull());
    QVERIFY(seen[1].isNull());
    QVERIFY(owner.findChildren<QDialog *>().isEmpty());
}

void TestSeams::generalErrorReport()
{
    QPushButton button;
    QObject::connect(&button, &QPushButton::clicked, [] { throw IoError(QStringLiteral("Disco pieno.")); });
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    const auto records = MessageDlg::takeRecords();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first().kind, MessageDlg::Kind::Error);
    QCOMPARE(records.first().text, QStringLiteral("Disco pieno."));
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
