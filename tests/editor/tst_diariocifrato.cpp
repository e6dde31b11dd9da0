#include "EditorFixture.h"
#include "support/StandIns.h"

#include "access/DiaryKey.h"
#include "access/PasswordFile.h"
#include "storage/ApriArchivio.h"
#include "storage/Page.h"
#include "storage/ReservedCipher.h"

#include <QListWidget>

using namespace fixtures;
using namespace Qt::StringLiterals;

namespace {

const QString Saved = u"Le modifiche apportate alla scheda corrente sono state salvate in archivio."_s;
const QString Added = u"La scheda corrente è stata inserita in archivio."_s;
const QString AnotherPassword = u"Attenzione: i testi riservati di questo diario sono stati cifrati con un'altra "
                                u"password, e con quella attuale non possono essere mostrati."_s;
constexpr int TestoAt = 234;

QByteArray fieldOf(const QByteArray &archive, int number)
{
    return archive.mid(qsizetype(number - 1) * RecordSize + TestoAt, 5001);
}

} // namespace

// The editor of an encrypted diary: the password panel unlocks the diary's
// key, a text never unlocked keeps its stored ciphertext, a typed one is
// sealed with its page's number, and a text that does not open is said and
// kept.
class TestDiarioCifrato : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        f = std::make_unique<EditorFixture>();
        WriteStoredPassword(u"segreta"_s);
    }
    void cleanup() { f.reset(); }

    void lockedUntilThePasswordThenShown();
    void savedLockedKeepsTheCiphertext();
    void typedTextIsSealedWithItsPage_data();
    void typedTextIsSealedWithItsPage();
    void newPageSavedLockedHasNoText();
    void textThatDoesNotOpenIsSaidAndKept();
    void keyOfAnotherPasswordIsSaid();
    void limitIsTheSealedSize();
    void keyGoesWithTheEditor_data();
    void keyGoesWithTheEditor();
    void missingKeyFileIsSaid();
    void interruptedConversionIsSaidAndMended();

private:
    const standins::CostsStandIn m_cheapCosts{Sodium::minimumCosts()};
    // A three-page diary whose texts are sealed under a key wrapped with
    // `keyPassword`; page 3's field is damaged when asked.
    QString openEncrypted(const QString &keyPassword = u"SEGRETA"_s, bool damageThird = false,
                          const QList<int> &inTheClear = {}, bool keyFile = true)
    {
        m_key.emplace(DataKey::random());
        const DataKey &key = *m_key;
        QByteArray bytes;
        for (int n = 1; n <= 3; ++n) {
            TScheda record;
            const QByteArray page = numberedPage(n);
            std::copy(page.begin(), page.end(), record.bytes.begin());
            if (!inTheClear.contains(n))
                ReservedCipher::seal(record, n, QByteArray("testo segreto ").append(QByteArray::number(n)), key);
            bytes.append(record.bytes.data(), RecordSize);
        }
        if (damageThird)
            bytes[2 * RecordSize + TestoAt + 100] = char(bytes[2 * RecordSize + TestoAt + 100] ^ 1);
        const QString path = f->seams.folder.file(u"Viaggi.dia"_s);
        writeFile(path, bytes);
        if (keyFile)
            DiaryKey::write(path, DiaryKey::wrap(key, keyPassword));
        f->show(path);
        return path;
    }
    void unlock()
    {
        QLineEdit *password = f->edit("txtPassword");
        password->setFocus();
        password->insert(u"segreta"_s);
        f->click("cmdOK");
    }
    QPlainTextEdit *testo() const { return f->find<QPlainTextEdit>("txtTesto"); }

    std::unique_ptr<EditorFixture> f;
    std::optional<DataKey> m_key;
};

void TestDiarioCifrato::lockedUntilThePasswordThenShown()
{
    openEncrypted();
    QVERIFY(f->editor()->Encrypted());
    f->click("cmdPrimo");
    QCOMPARE(f->label("lblPosizione"), u"1"_s);
    QVERIFY(f->editor()->ReservedTextHidden());
    QCOMPARE(testo()->toPlainText(), QString()); // nothing behind the panel
    unlock();
    QCOMPARE(messages(), QList<Message>());
    QVERIFY(!f->editor()->ReservedTextHidden());
    QCOMPARE(testo()->toPlainText(), u"testo segreto 1"_s);
    f->click("cmdAvanti");
    QCOMPARE(testo()->toPlainText(), u"testo segreto 2"_s);
    // Hidden again, the text stays unlocked behind the panel.
    f->click("btnNascondi");
    f->click("cmdAvanti");
    QVERIFY(f->editor()->ReservedTextHidden());
    QCOMPARE(testo()->toPlainText(), u"testo segreto 3"_s);
}

void TestDiarioCifrato::savedLockedKeepsTheCiphertext()
{
    const QString path = openEncrypted();
    const QByteArray before = readFile(path);
    f->click("cmdPrimo");
    f->click("cmdAvanti");
    f->edit("txtNote")->setText(u"nota nuova"_s);
    f->click("cmdSalva");
    QCOMPARE(messages(), QList<Message>{informationBox(Saved)});
    const QByteArray after = readFile(path);
    QCOMPARE(fieldOf(after, 2), fieldOf(before, 2));
    QCOMPARE(Page::FromRecord(ReadPage(path, 2)).Note, u"nota nuova"_s);
    QCOMPARE(ReservedCipher::open(ReadPage(path, 2), 2, *m_key).value(), QByteArray("testo segreto 2"));
}

void TestDiarioCifrato::typedTextIsSealedWithItsPage_data()
{
    QTest::addColumn<bool>("newPage");
    QTest::newRow("over page 2") << false;
    QTest::newRow("a page added") << true;
}

void TestDiarioCifrato::typedTextIsSealedWithItsPage()
{
    QFETCH(bool, newPage);
    const QString path = openEncrypted();
    if (newPage) {
        f->click("cmdNuovo");
        f->edit("txtAutore")->setText(u"Anna"_s);
        f->edit("txtTitolo")->setText(u"Nuova"_s);
    } else {
        f->click("cmdPrimo");
        f->click("cmdAvanti");
    }
    unlock();
    testo()->setPlainText(u"riga uno\nriga due"_s);
    f->click("cmdSalva");
    QCOMPARE(messages(), QList<Message>{informationBox(newPage ? Added : Saved)});
    const int number = newPage ? 4 : 2;
    const TScheda stored = ReadPage(path, number);
    QVERIFY(ReservedCipher::isSealed(stored));
    QCOMPARE(ReservedCipher::open(stored, number, *m_key).value(), QByteArray("riga uno\r\nriga due"));
    QVERIFY(!readFile(path).contains("riga uno"));
    // What the editor keeps is what is stored: saved again unedited, the
    // field does not change.
    f->click("cmdSalva");
    messages();
    QCOMPARE(fieldOf(readFile(path), number), ReservedCipher::fieldOf(stored).toByteArray());
}

void TestDiarioCifrato::newPageSavedLockedHasNoText()
{
    const QString path = openEncrypted();
    f->click("cmdNuovo");
    f->edit("txtAutore")->setText(u"Anna"_s);
    f->edit("txtTitolo")->setText(u"Nuova"_s);
    f->click("cmdSalva");
    QCOMPARE(messages(), QList<Message>{informationBox(Added)});
    QCOMPARE(fieldOf(readFile(path), 4), QByteArray(5001, '\0'));
}

void TestDiarioCifrato::textThatDoesNotOpenIsSaidAndKept()
{
    const QString path = openEncrypted(u"SEGRETA"_s, true);
    const QByteArray before = readFile(path);
    unlock();
    f->click("cmdUltimo");
    const QList<Message> said = messages();
    QCOMPARE(said.size(), 1);
    QCOMPARE(said[0].first, MessageDlg::Kind::Warning);
    QVERIFY(said[0].second.contains(u"non può essere decifrato"_s));
    QCOMPARE(testo()->toPlainText(), QString());
    f->edit("txtNote")->setText(u"nota"_s);
    f->click("cmdSalva");
    QCOMPARE(messages(), QList<Message>{informationBox(Saved)});
    QCOMPARE(fieldOf(readFile(path), 3), fieldOf(before, 3)); // never written over with an empty text
}

void TestDiarioCifrato::keyOfAnotherPasswordIsSaid()
{
    openEncrypted(u"ALTRA"_s);
    f->click("cmdPrimo");
    unlock();
    QCOMPARE(messages(), QList<Message>{warningBox(AnotherPassword)});
    QVERIFY(f->editor()->ReservedTextHidden());
    QCOMPARE(testo()->toPlainText(), QString());
}

// The editor's limit is what a sealed field holds, counted and refused as
// the plain limit is (CR LF counts two).
void TestDiarioCifrato::limitIsTheSealedSize()
{
    openEncrypted();
    f->click("cmdNuovo");
    unlock();
    testo()->setFocus();
    testo()->insertPlainText(QString(ReservedCipher::UsableSize - 1, u'x'));
    QTest::keyClick(testo(), Qt::Key_Return); // two stored bytes: refused
    QTest::keyClick(testo(), Qt::Key_A);
    QTest::keyClick(testo(), Qt::Key_B);
    QCOMPARE(testo()->toPlainText(), QString(ReservedCipher::UsableSize - 1, u'x') + u'a');
}

void TestDiarioCifrato::keyGoesWithTheEditor_data()
{
    QTest::addColumn<bool>("throughTheList");
    // The same long-lived screen, brought back as it was left.
    QTest::newRow("editor shown again") << false;
    QTest::newRow("diary chosen again in the list") << true;
}

// Leaving the editor wipes the diary's key: back in it, a sealed text stays
// locked until the password is typed again.
void TestDiarioCifrato::keyGoesWithTheEditor()
{
    QFETCH(bool, throughTheList);
    openEncrypted();
    f->click("cmdPrimo");
    unlock();
    QCOMPARE(testo()->toPlainText(), u"testo segreto 1"_s);
    f->click("cmdEsci");
    QVERIFY(!f->editor()->isVisible());
    QVERIFY(Screens::avvio()->isVisible());
    // The text read goes with the key, undo history and all.
    QCOMPARE(testo()->toPlainText(), QString());
    QVERIFY(!testo()->document()->isUndoAvailable());
    if (throughTheList) {
        fixtures::click(Screens::avvio(), "btnApri");
        auto *files = fixtures::find<QListWidget>(Screens::apriArchivio(), "lstFiles");
        QCOMPARE(files->count(), 1);
        files->setCurrentRow(0);
        fixtures::click(Screens::apriArchivio(), "btnApri");
        QCOMPARE(f->editor()->DiaryName(), u"Viaggi"_s);
    } else {
        Screens::show(f->editor());
    }
    QVERIFY(f->editor()->isVisible());
    f->click("cmdPrimo");
    QCOMPARE(f->label("lblPosizione"), u"1"_s);
    QVERIFY(f->editor()->ReservedTextHidden());
    QCOMPARE(testo()->toPlainText(), QString());
    unlock();
    QCOMPARE(messages(), QList<Message>());
    QCOMPARE(testo()->toPlainText(), u"testo segreto 1"_s);
}

// Sealed texts whose key file did not come with the diary: said when the
// diary opens and when the password is typed, naming the key file; the other
// fields of a page still save, its sealed field kept byte for byte.
void TestDiarioCifrato::missingKeyFileIsSaid()
{
    const QString path = openEncrypted(u"SEGRETA"_s, false, {}, false);
    const QByteArray before = readFile(path);
    const auto saysKeyMissing = [](const QList<Message> &said) {
        return said.size() == 1 && said[0].first == MessageDlg::Kind::Warning &&
               said[0].second.contains(u"manca il file della sua chiave (Viaggi.dia-key)"_s);
    };
    QVERIFY(f->editor()->Encrypted());
    QVERIFY(saysKeyMissing(messages()));
    unlock();
    QVERIFY(saysKeyMissing(messages()));
    QVERIFY(f->editor()->ReservedTextHidden());
    f->click("cmdPrimo");
    f->click("cmdAvanti");
    f->edit("txtNote")->setText(u"nota nuova"_s);
    f->click("cmdSalva");
    QCOMPARE(messages(), QList<Message>{informationBox(Saved)});
    QCOMPARE(fieldOf(readFile(path), 2), fieldOf(before, 2));
    QCOMPARE(Page::FromRecord(ReadPage(path, 2)).Note, u"nota nuova"_s);
}

// A page in the clear beside the key file (a conversion that did not end) is
// said once, shown with its text once unlocked, and sealed when saved.
void TestDiarioCifrato::interruptedConversionIsSaidAndMended()
{
    const QString path = openEncrypted(u"SEGRETA"_s, false, {1, 2, 3});
    const QList<Message> said = messages();
    QCOMPARE(said.size(), 1);
    QCOMPARE(said[0].first, MessageDlg::Kind::Warning);
    QVERIFY2(said[0].second.contains(u"non si è conclusa"_s), qPrintable(said[0].second));
    f->click("cmdPrimo");
    f->click("cmdAvanti");
    unlock();
    QCOMPARE(messages(), QList<Message>());
    QCOMPARE(testo()->toPlainText(), u"Testo 2"_s);
    f->edit("txtNote")->setText(u"nota nuova"_s);
    f->click("cmdSalva");
    QCOMPARE(messages(), QList<Message>{informationBox(Saved)});
    const QByteArray field = fieldOf(readFile(path), 2);
    QCOMPARE(ReservedCipher::open(field, 2, *m_key).value(), QByteArray("Testo 2"));
    QVERIFY(!fieldOf(readFile(path), 2).contains("Testo 2"));
    QCOMPARE(testo()->toPlainText(), u"Testo 2"_s);
}

OMBRIVO_GUI_TEST_MAIN(TestDiarioCifrato)
#include "tst_diariocifrato.moc"
