/*
 * Drives the editor's reserved text through its widgets, then reads the archive file back, to pin
 * the 5000-byte limit and the exact bytes that Save writes. Each test opens a one-page archive
 * with openWithText(), which unlocks the text with the password stored by init(), and then types,
 * pastes or leaves the text alone. Results are compared either with the edit's plain text or with
 * the raw field from storedText(). The two count differently: a typed line break is one character
 * in the edit but two bytes (CR LF) in the file.
 */
#include "EditorFixture.h"
#include "support/StandIns.h"

#include "access/PasswordFile.h"

#include <QApplication>
#include <QClipboard>
#include <QTextCursor>

using namespace fixtures;

// The reserved text: its limit counts stored bytes and never removes text,
// and what is shown and saved comes back byte for byte.
class TestTestoRiservato : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // openWithText() types this same password, so the two literals must change together.
        f = std::make_unique<EditorFixture>();
        WriteStoredPassword(QStringLiteral("segreta"));
    }
    // Without this, the assignment in init() would build the next fixture while the previous one
    // still existed.
    void cleanup() { f.reset(); }

    void fullTextRefusesKeysAndKeepsItsTail();
    void pasteIsCutToWhatFits();
    void acceptedTextIsSavedWhole();
    void roundTrip_data();
    void roundTrip();
    void unusualBreaksSavedUnchanged_data();
    void unusualBreaksSavedUnchanged();

private:
    // Lives as long as the test object, so it is there before the first init() and outlasts the
    // last test.
    const standins::CostsStandIn m_cheapCosts{Sodium::minimumCosts()};
    // Opens a one-page diary whose reserved text is the given bytes, shows
    // the page and reveals the text.
    QString openWithText(const QByteArray &stored)
    {
        PageText p{"Anna", "Titolo", "05/03/2024", "Roma", stored, "", "", "No"};
        const QString path = f->open(page(p));
        f->click("cmdAvanti");
        QLineEdit *password = f->edit("txtPassword");
        password->setFocus();
        password->insert(QStringLiteral("segreta"));
        QTest::keyClick(password, Qt::Key_Return);
        // Focus moves only when the password has revealed the text; a test that relies on the
        // reveal checks ReservedTextHidden() itself.
        if (!f->editor()->ReservedTextHidden())
            testo()->setFocus();
        return path;
    }
    QPlainTextEdit *testo() const { return f->find<QPlainTextEdit>("txtTesto"); }
    // The position counts characters of toPlainText(), with a break as one: 0 is before the text,
    // its size() is after the end.
    void moveTo(int position)
    {
        QTextCursor cursor = testo()->textCursor();
        cursor.setPosition(position);
        testo()->setTextCursor(cursor);
    }
    QByteArray storedText(const QString &path) const
    {
        // The field starts at byte 234, and 5001 bytes take in 5000 of text plus the closing zero.
        // Whatever follows the first zero is not part of the text.
        const QByteArray field = readFile(path).mid(234, 5001);
        return field.left(field.indexOf('\0'));
    }
    std::unique_ptr<EditorFixture> f;
};

// 4995 bytes stored: 4895 letters and 50 line breaks of two bytes each.
static QByteArray nearlyFull()
{
    QByteArray text;
    for (int line = 0; line < 50; ++line)
        text += QByteArray(97, char('a' + line % 26)) + "\r\n";
    // Fifty lines of 99 bytes make 4950, so 45 'z' are added and five of the 5000 bytes stay free.
    text += QByteArray(4995 - text.size(), 'z');
    return text;
}

void TestTestoRiservato::fullTextRefusesKeysAndKeepsItsTail()
{
    openWithText(nearlyFull());
    QVERIFY(!f->editor()->ReservedTextHidden());
    const QString before = testo()->toPlainText();
    // Typing near the start shows that a full text refuses the new key; a limit that trimmed the
    // end instead would lose some of the final 'z'.
    moveTo(10);
    QTest::keyClicks(testo(), QStringLiteral("ABCDEFGH")); // five fit
    const QString after = testo()->toPlainText();
    QCOMPARE(after, before.left(10) + QStringLiteral("ABCDE") + before.mid(10));
    QTest::keyClick(testo(), Qt::Key_Return); // a break needs two bytes: none left
    QCOMPARE(testo()->toPlainText(), after);
    QVERIFY(testo()->document()->isUndoAvailable());
    // Only a shorter text is required, because keystrokes may be merged into one undo step or kept
    // as several. The tail has to survive the undo too.
    testo()->undo();
    QVERIFY(testo()->toPlainText().size() < after.size());
    QVERIFY(testo()->toPlainText().endsWith(before.right(100)));
}

void TestTestoRiservato::pasteIsCutToWhatFits()
{
    openWithText(nearlyFull());
    const QString before = testo()->toPlainText();
    moveTo(0);
    // Five bytes left: "12" + a break (two bytes) + "3" fit; the rest does not.
    QApplication::clipboard()->setText(QStringLiteral("12\r\n3456789"));
    testo()->paste();
    QCOMPARE(testo()->toPlainText(), QStringLiteral("12\n3") + before);
    // A single undo has to take back the whole shortened paste.
    testo()->undo();
    QCOMPARE(testo()->toPlainText(), before);
}

// What the edit accepted is what the archive holds: no silent cut at Save.
void TestTestoRiservato::acceptedTextIsSavedWhole()
{
    const QString path = openWithText(nearlyFull());
    moveTo(testo()->toPlainText().size());
    // "12345" brings 4995 bytes to 5000; "678" must be refused by the edit, not dropped later by
    // Save.
    QTest::keyClicks(testo(), QStringLiteral("12345678"));
    f->click("cmdSalva");
    const QByteArray stored = storedText(path);
    QCOMPARE(stored.size(), 5000);
    QCOMPARE(stored, nearlyFull() + "12345");
    QCOMPARE(MessageDlg::takeRecords().last().text,
             QStringLiteral("Le modifiche apportate alla scheda corrente sono state salvate in archivio."));
}

void TestTestoRiservato::roundTrip_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("saved");
    // The literal is split after \xA0 because 'b' is also a hex digit and would otherwise be read
    // as part of the escape.
    QTest::newRow("no-break space") << QByteArray("a\xA0"
                                                  "b")
                                    << QString()
                                    << QByteArray("a\xA0"
                                                  "b");
    QTest::newRow("no-break space, edited") << QByteArray("a\xA0"
                                                          "b")
                                            << QStringLiteral("!")
                                            << QByteArray("a\xA0"
                                                          "b!");
    QTest::newRow("tab") << QByteArray("a\tb") << QStringLiteral("c") << QByteArray("a\tbc");
    QTest::newRow("CR LF") << QByteArray("uno\r\ndue") << QStringLiteral("!") << QByteArray("uno\r\ndue!");
    QTest::newRow("accents") << QByteArray("citt\xE0 e perch\xE9") << QStringLiteral("\u00F2")
                             << QByteArray("citt\xE0 e perch\xE9\xF2");
    // A character with no place in the code page is stored as one '?'.
    QTest::newRow("outside the code page") << QByteArray("x") << QStringLiteral("\u4E2D") << QByteArray("x?");
}

void TestTestoRiservato::roundTrip()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, typed);
    QFETCH(QByteArray, saved);
    const QString path = openWithText(stored);
    moveTo(testo()->toPlainText().size());
    // A row with no typed text saves the page untouched.
    if (!typed.isEmpty())
        type(testo(), typed);
    f->click("cmdSalva");
    QCOMPARE(storedText(path), saved);
}

// Archives written by other programs may break lines with a bare LF or CR:
// saved without edits, the page keeps its bytes, even when CR LF breaks
// would no longer fit the field.
void TestTestoRiservato::unusualBreaksSavedUnchanged_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::newRow("LF") << QByteArray("uno\ndue\ntre");
    QTest::newRow("CR") << QByteArray("uno\rdue\rtre");
    QTest::newRow("mixed") << QByteArray("uno\r\ndue\ntre\r");
    // 4000 letters and 1000 LF fill the 5000 bytes exactly; as CR LF the same breaks would need
    // 6000.
    QTest::newRow("full with LF") << (QByteArray(4000, 'x') + QByteArray(1000, '\n'));
}

void TestTestoRiservato::unusualBreaksSavedUnchanged()
{
    QFETCH(QByteArray, stored);
    const QString path = openWithText(stored);
    const QByteArray before = readFile(path);
    // Only the note is edited, so Save handles a changed page whose reserved text must go back
    // just as it was read.
    f->edit("txtNote")->setText(QStringLiteral("nota"));
    f->click("cmdSalva");
    const QByteArray after = readFile(path);
    QCOMPARE(storedText(path), stored);
    QCOMPARE(after.left(5356), before.left(5356));
    // The explicit length of 5 keeps the closing zero in the comparison.
    QCOMPARE(after.mid(5356, 5), QByteArray("nota\0", 5));
}

OMBRIVO_GUI_TEST_MAIN(TestTestoRiservato)
#include "tst_testoriservato.moc"
