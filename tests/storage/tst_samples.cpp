/*
 * Checks a stored diary and its key file against known passwords and known contents. Before each
 * test function or data row, init() puts new copies of both files in a temporary folder that lasts
 * as long as the test object. unlock() turns a typed password into a data key, and both tests go
 * through it: one compares the outcome for several spellings, the other uses the key to open page
 * 1 and compare its text and fields.
 */
#include "access/DiaryKey.h"
#include "access/PasswordFile.h"
#include "storage/Page.h"
#include "storage/ReservedCipher.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// An encrypted diary of one page and its key file, written by
// tests/data/make_samples.py with libsodium alone: the program must keep
// opening what it wrote yesterday, whatever its own round trips say.
class TestSamples : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void keyFileOpens_data();
    void keyFileOpens();
    void sealedPageOpens();

private:
    QString archivePath() const { return m_dir.filePath(u"sample.dia"_s); }
    std::optional<DataKey> unlock(const QString &typed, DiaryKey::Outcome &outcome) const;

    QTemporaryDir m_dir;
};

// Copies, so that nothing the program leaves beside a diary lands in the
// source tree.
void TestSamples::init()
{
    QVERIFY(m_dir.isValid());
    for (const QString &name : {u"sample.dia"_s, u"sample.dia-key"_s}) {
        const QString copy = m_dir.filePath(name);
        // QFile::copy refuses to overwrite, and the folder still holds the copies of the previous
        // test or row.
        QFile::remove(copy);
        QVERIFY2(QFile::copy(QStringLiteral(OMBRIVO_SAMPLES) + u'/' + name, copy), qPrintable(name));
    }
}

// The outcome comes back beside the key, so a caller can tell a wrong password from a malformed
// key file; both leave no key.
std::optional<DataKey> TestSamples::unlock(const QString &typed, DiaryKey::Outcome &outcome) const
{
    std::optional<DataKey> key;
    outcome = DiaryKey::unwrap(DiaryKey::read(archivePath()), PasswordComparisonForm(typed), key);
    return key;
}

void TestSamples::keyFileOpens_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<DiaryKey::Outcome>("outcome");
    // Spaces around the password make no difference: this row opens the same key as "perché no"
    // below.
    QTest::newRow("as typed") << u"  perché no  "_s << DiaryKey::Outcome::Opened;
    QTest::newRow("plain letters in capitals") << u"PERCHé NO"_s << DiaryKey::Outcome::Opened;
    // É stays as typed and so differs from é, while the row above changes only plain letters.
    QTest::newRow("accented letter in capitals") << u"PERCHÉ NO"_s << DiaryKey::Outcome::WrongPassword;
    QTest::newRow("without the accent") << u"perche no"_s << DiaryKey::Outcome::WrongPassword;
    QTest::newRow("empty") << QString() << DiaryKey::Outcome::WrongPassword;
}

// The key is wrapped under the password's comparison form: only a-z fold.
void TestSamples::keyFileOpens()
{
    QFETCH(QString, typed);
    QFETCH(DiaryKey::Outcome, outcome);
    // No row expects Malformed, so this starting value cannot pass for a result.
    DiaryKey::Outcome got = DiaryKey::Outcome::Malformed;
    const std::optional<DataKey> key = unlock(typed, got);
    QCOMPARE(got, outcome);
    QCOMPARE(key.has_value(), outcome == DiaryKey::Outcome::Opened);
}

void TestSamples::sealedPageOpens()
{
    DiaryKey::Outcome outcome = DiaryKey::Outcome::Malformed;
    const std::optional<DataKey> key = unlock(u"perché no"_s, outcome);
    QVERIFY(key);

    const TScheda record = ReadPage(archivePath(), 1);
    QVERIFY(ReservedCipher::isSealed(record));
    const std::optional<QByteArray> text = ReservedCipher::open(record, 1, *key);
    QVERIFY(text);
    // The opened text is Windows-1252 bytes with CRLF line ends: F9 is ù, E8 is è and 80 is €.
    QCOMPARE(*text, QByteArray("Caro diario,\r\noggi il mare era calmo e l'acqua pi\xF9 calda del solito.\r\n"
                               "Il gelato \xE8 costato 3 \x80"));
    QCOMPARE(ReservedTextForEditing(*text),
             u"Caro diario,\noggi il mare era calmo e l'acqua più calda del solito.\nIl gelato è costato 3 €"_s);

    // These are read from the record as stored, without the key: only the page's text is sealed.
    const QList<std::pair<Field, QString>> fields = {
        {Field::Autore, u"Giulia Ferrè"_s},
        {Field::Titolo, u"Una giornata al mare"_s},
        {Field::Data, u"14/07/2023"_s},
        {Field::Luogo, u"Cesenatico"_s},
        {Field::Destinatario, u"a me stessa"_s},
        {Field::Note, u"Da rileggere l'estate prossima"_s},
        {Field::Completato, QString::fromUtf16(CompletedYes)},
    };
    for (const auto &[field, expected] : fields)
        QCOMPARE(FieldText(record, field), expected);
}

QTEST_GUILESS_MAIN(TestSamples)
#include "tst_samples.moc"
