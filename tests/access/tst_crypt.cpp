#include "access/Crypt.h"

#include <QRegularExpression>
#include <QTest>

class TestCrypt : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void everyLatin1CharacterRoundTrips();
    void highByteIsLost();
    void formIsUpperCaseHex_data();
    void formIsUpperCaseHex();
    void lowerCaseDigitsAccepted();
    void oddLengthIgnoresLastDigit_data();
    void oddLengthIgnoresLastDigit();
    void sharedPrefixSharedPairs();
    void keyRunsOverPreviousCharacters();
    void nonHexPairFails_data();
    void nonHexPairFails();
};

void TestCrypt::roundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("word") << QStringLiteral("OMBRIVO");
    QTest::newRow("accents") << QStringLiteral("è perché Ü ÿ");
    QTest::newRow("controls and blanks") << QStringLiteral(" \t\r\n\x01 ");
    QTest::newRow("nul inside") << QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b"));
    QTest::newRow("repeated") << QString(300, u'A');
}

void TestCrypt::roundTrip()
{
    QFETCH(QString, text);
    const QString form = ScrambleText(text);
    QCOMPARE(form.size(), text.size() * 2);
    QCOMPARE(UnscrambleText(form), text);
}

void TestCrypt::everyLatin1CharacterRoundTrips()
{
    // Every code 0-255 in every position of the running key.
    QString text;
    for (int round = 0; round < 3; ++round)
        for (char16_t c = 0; c <= 0xFF; ++c)
            text += QChar(char16_t((c * 7 + round * 31) & 0xFF));
    QCOMPARE(UnscrambleText(ScrambleText(text)), text);
}

void TestCrypt::highByteIsLost()
{
    QCOMPARE(UnscrambleText(ScrambleText(QStringLiteral("x€y"))), QStringLiteral("x\u00ACy"));
    QCOMPARE(ScrambleText(QStringLiteral("\u20AC")), ScrambleText(QStringLiteral("\u00AC")));
}

void TestCrypt::formIsUpperCaseHex_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("letters") << QStringLiteral("abcdefghijklmnopqrstuvwxyz");
    QTest::newRow("all bytes") << [] {
        QString t;
        for (char16_t c = 0; c <= 0xFF; ++c)
            t += QChar(c);
        return t;
    }();
}

void TestCrypt::formIsUpperCaseHex()
{
    QFETCH(QString, text);
    const QString form = ScrambleText(text);
    QCOMPARE(form.size(), 2 * text.size());
    static const QRegularExpression upperHex(QStringLiteral("^[0-9A-F]*$"));
    QVERIFY2(upperHex.match(form).hasMatch(), qPrintable(form));
}

void TestCrypt::lowerCaseDigitsAccepted()
{
    const QString text = QStringLiteral("Diario segreto è mio");
    const QString form = ScrambleText(text);
    QVERIFY(form != form.toLower()); // the form holds letter digits
    QCOMPARE(UnscrambleText(form.toLower()), text);
}

void TestCrypt::oddLengthIgnoresLastDigit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("lastDigit");
    QTest::newRow("empty + digit") << QString() << QStringLiteral("7");
    QTest::newRow("word + digit") << QStringLiteral("PAROLA") << QStringLiteral("F");
    QTest::newRow("word + non-hex") << QStringLiteral("PAROLA") << QStringLiteral("z");
}

void TestCrypt::oddLengthIgnoresLastDigit()
{
    QFETCH(QString, text);
    QFETCH(QString, lastDigit);
    QCOMPARE(UnscrambleText(ScrambleText(text) + lastDigit), text);
}

void TestCrypt::sharedPrefixSharedPairs()
{
    const QString a = ScrambleText(QStringLiteral("PASSWORD1"));
    const QString b = ScrambleText(QStringLiteral("PASSWORD2"));
    QCOMPARE(a.left(16), b.left(16));
    QVERIFY(a.mid(16) != b.mid(16));
    // Changing the first character leaves no earlier pair to share but
    // changes what follows, since the key is fed with each scrambled byte.
    const QString c = ScrambleText(QStringLiteral("QASSWORD1"));
    QVERIFY(a.left(2) != c.left(2));
    QVERIFY(a.mid(2) != c.mid(2));
}

void TestCrypt::keyRunsOverPreviousCharacters()
{
    // The same character gives different pairs in different positions, and
    // each call starts afresh from the same key.
    const QString form = ScrambleText(QStringLiteral("AAAA"));
    QVERIFY(form.mid(0, 2) != form.mid(2, 2) || form.mid(2, 2) != form.mid(4, 2));
    QCOMPARE(ScrambleText(QStringLiteral("AAAA")), form);
    QCOMPARE(ScrambleText(QStringLiteral("A")), form.left(2));
}

void TestCrypt::nonHexPairFails_data()
{
    QTest::addColumn<QString>("form");
    QTest::newRow("letter g") << QStringLiteral("0G");
    QTest::newRow("blank") << QStringLiteral(" 1");
    QTest::newRow("minus") << QStringLiteral("-1");
    QTest::newRow("late bad pair") << ScrambleText(QStringLiteral("OMBRIVO")) + QStringLiteral("X0");
    QTest::newRow("non-ASCII digit") << QStringLiteral("1\u0661");
    QTest::newRow("plain word") << QStringLiteral("ombrivo!");
}

void TestCrypt::nonHexPairFails()
{
    QFETCH(QString, form);
    QVERIFY_THROWS_EXCEPTION(UnscrambleError, UnscrambleText(form));
}

QTEST_APPLESS_MAIN(TestCrypt)
#include "tst_crypt.moc"
