/*
 * Fixes the layout of the summary line and the lookup that leads from a line back to its pages.
 * The line is the only key the lookup has, so formatting and finding have to agree: the find tests
 * write pages, pass a line that may be altered at its ends or inside, and expect the numbers of
 * the pages whose own line equals it. One ordinary page, built by workedPage() and spelled out in
 * WorkedLine, serves both halves. The last tests cover an empty archive, an unreadable one and one
 * that shrinks during the lookup.
 */
#include "ListsFixture.h"

#include "lists/SummaryLine.h"
#include "platform/IoError.h"

#include <QFile>
#include <QTest>

using namespace fixtures;

namespace {

QString blanks(int n)
{
    return QString(n, u' ');
}

// The worked example: date, author, title and note of an ordinary page.
const QString WorkedLine = QStringLiteral("Data: 05/03/2014  Autore: Ufficio tecnico") + blanks(15) +
                           QStringLiteral("  Titolo: Gita al lago") + blanks(38) + QStringLiteral("  Note: pioggia");

// Place and flag can vary because neither shows in the line: whatever is passed for them, the page
// still formats to WorkedLine. The reserved text "segreto" must not show either.
QByteArray workedPage(const QByteArray &luogo = "Como", const QByteArray &flag = "No")
{
    return page({"Ufficio tecnico", "Gita al lago", "05/03/2014", luogo, "segreto", "Maria", "pioggia", flag});
}

} // namespace

class TestSummaryLine : public QObject
{
    Q_OBJECT

private slots:
    void format_data();
    void format();
    void workedLineColumns();
    void fromFieldBytesAgrees();

    void findsEveryEqualLineInFileOrder();
    void findTrimsBothSides_data();
    void findTrimsBothSides();
    void findIsExact_data();
    void findIsExact();
    void findInEmptyArchive();
    void findFailsOnUnreadableArchive();
    void findHandsOverPagesBeforeReadFailure();

private:
    QTemporaryDir m_dir;
    QString archive(const QList<QByteArray> &pages)
    {
        // One fixed name, so a later call in the same test would put its archive where the earlier
        // one was.
        const QString path = m_dir.filePath(QStringLiteral("diario.dia"));
        writeFile(path, archiveOf(pages));
        return path;
    }
};

void TestSummaryLine::format_data()
{
    QTest::addColumn<QByteArray>("pageBytes");
    QTest::addColumn<QString>("line");

    QTest::newRow("worked example, 131 characters") << workedPage() << WorkedLine;

    const QByteArray author40 = "Alessandro Manzoni e Giacomo Leopardi ok";
    // Guards the literal itself: a miscounted name would make the cut to 30 prove less than the
    // row says.
    QVERIFY(author40.size() == 40);
    QTest::newRow("author of 40 cut to 30")
        << page({author40, "T", "01/01/2020", {}, {}, {}, "n"})
        << QStringLiteral("Data: 01/01/2020  Autore: Alessandro Manzoni e Giacomo L  Titolo: T") + blanks(49) +
               QStringLiteral("  Note: n");

    // Trimming comes before padding: " 1/2/2020 " shrinks to 8 characters and gets 2 blanks to
    // fill its 10. The double blanks inside author, title and note stay as stored.
    QTest::newRow("outer blanks and controls trimmed, inner kept")
        << page({"  Mario  Rossi \t", "\x01 Titolo  con spazi \r\n", " 1/2/2020 ", {}, {}, {}, "  nota  finale  "})
        << QStringLiteral("Data: 1/2/2020    Autore: Mario  Rossi") + blanks(18) +
               QStringLiteral("  Titolo: Titolo  con spazi") + blanks(33) + QStringLiteral("  Note: nota  finale");

    // Labels and columns alone take 6 + 10 + 10 + 30 + 10 + 50 + 8 = 124 characters, and the line
    // ends in the blank of the note's label.
    QTest::newRow("empty page: blank columns, label of the note at the end")
        << page({})
        << QStringLiteral("Data: ") + blanks(10) + QStringLiteral("  Autore: ") + blanks(30) +
               QStringLiteral("  Titolo: ") + blanks(50) + QStringLiteral("  Note: ");

    const QByteArray title120(120, 't');
    const QByteArray note250(250, 'n');
    QTest::newRow("longest fields: title cut to 50, note whole")
        << page({QByteArray(50, 'a'), title120, "10/10/2010", {}, {}, {}, note250})
        << QStringLiteral("Data: 10/10/2010  Autore: ") + QString(30, u'a') + QStringLiteral("  Titolo: ") +
               QString(50, u't') + QStringLiteral("  Note: ") + QString(250, u'n');

    // Fields that fill their whole width hold no terminator and are read
    // whole: the date is still cut to its column, the note is kept.
    QByteArray full = page({{}, {}, "31/12/19999", {}, {}, {}, QByteArray(251, 'z')});
    // The eleven characters "31/12/19999" lose their last digit, while the note shows all 251.
    QTest::newRow("fields without terminator")
        << full
        << QStringLiteral("Data: 31/12/1999  Autore: ") + blanks(30) + QStringLiteral("  Titolo: ") + blanks(50) +
               QStringLiteral("  Note: ") + QString(251, u'z');

    // The date literal is written in two pieces because a hex escape takes in every hex digit that
    // follows: "\x962" would be read as one escape instead of the dash and a 2.
    QTest::newRow("Windows-1252 letters decoded, case kept")
        << page({"Nicol\xF2",
                 "Caff\xE8 \x80 PERCH\xC8",
                 "1\x96"
                 "2",
                 {},
                 {},
                 {},
                 "citt\xE0"})
        << QStringLiteral("Data: 1\u20132") + blanks(7) + QStringLiteral("  Autore: Nicol\u00F2") + blanks(24) +
               QStringLiteral("  Titolo: Caff\u00E8 \u20AC PERCH\u00C8") + blanks(36) +
               QStringLiteral("  Note: citt\u00E0");

    QTest::newRow("place, addressee, reserved text and flag never shown")
        << page({"A", "B", "C", "Luogo", "Testo", "Destinatario", {}, "S\xEC"})
        << QStringLiteral("Data: C") + blanks(9) + QStringLiteral("  Autore: A") + blanks(29) +
               QStringLiteral("  Titolo: B") + blanks(49) + QStringLiteral("  Note: ");
}

void TestSummaryLine::format()
{
    QFETCH(QByteArray, pageBytes);
    QFETCH(QString, line);
    QCOMPARE(FormatSummaryLine(recordOf(pageBytes)), line);
}

// Each column starts where the one before ends: the date at 7, its 10 characters bring the next
// label to 17, that label's 10 bring the author to 27, and 30 more reach 57. The note starts at
// 125, and its 7 letters end the line at 131.
void TestSummaryLine::workedLineColumns()
{
    const QString line = FormatSummaryLine(recordOf(workedPage()));
    QCOMPARE(line.size(), 131);
    // Columns counted from 1.
    QCOMPARE(line.indexOf(u"05/03/2014") + 1, 7);
    QCOMPARE(line.indexOf(u"  Autore: ") + 1, 17);
    QCOMPARE(line.indexOf(u"Ufficio") + 1, 27);
    QCOMPARE(line.indexOf(u"  Titolo: ") + 1, 57);
    QCOMPARE(line.indexOf(u"Gita") + 1, 67);
    QCOMPARE(line.indexOf(u"  Note: ") + 1, 117);
    QCOMPARE(line.indexOf(u"pioggia") + 1, 125);
}

void TestSummaryLine::fromFieldBytesAgrees()
{
    // This overload takes date, author, title and note, whereas page() starts with author, title
    // and date. It has to trim outer blanks and line ends just as formatting a record does.
    QCOMPARE(FormatSummaryLine("05/03/2014", " Ufficio tecnico ", "Gita al lago", "pioggia\r\n"), WorkedLine);
    const QString shortNote = FormatSummaryLine({}, {}, {}, "x");
    // With the other fields empty, only the one note character is added to the fixed part, which
    // ties the constant to the real layout.
    QCOMPARE(shortNote.size(), SummaryFixedLength + 1);
    QVERIFY(shortNote.endsWith(u"  Note: x"));
}

// Two pages share a line when they differ only where the line does not
// look (place, reserved text, flag) or beyond the author's 30 characters.
void TestSummaryLine::findsEveryEqualLineInFileOrder()
{
    // Both names begin with the same 30 characters, "Ufficio tecnico del comune di " with its
    // final blank, and part only after the cut.
    const QByteArray longAuthor1 = "Ufficio tecnico del comune di Lecco";
    const QByteArray longAuthor2 = "Ufficio tecnico del comune di Como";
    const QString path = archive({
        numberedPage(1),
        workedPage("Como", "No"),
        page({longAuthor1, "T", "D", {}, {}, {}, "N"}),
        workedPage("Lecco", "S\xEC"),
        numberedPage(5),
        page({longAuthor2, "T", "D", {}, {}, {}, "N"}),
    });
    QCOMPARE(FindSummaryLine(path, WorkedLine), (QList<int>{2, 4}));

    QList<int> numbers;
    QList<QString> places;
    // The callback form also gives access to the record, so the places confirm that pages 2 and 4
    // themselves were handed over and not merely counted.
    FindSummaryLine(path, WorkedLine, [&](int number, RecordView record) {
        numbers << number;
        places << record.fieldText(Field::Luogo);
    });
    QCOMPARE(numbers, (QList<int>{2, 4}));
    QCOMPARE(places, (QList<QString>{QStringLiteral("Como"), QStringLiteral("Lecco")}));

    // Pages 3 and 6 cannot be told apart by their line, so both numbers must come back.
    const QString cutLine = FormatSummaryLine(recordOf(page({longAuthor1, "T", "D", {}, {}, {}, "N"})));
    QCOMPARE(FindSummaryLine(path, cutLine), (QList<int>{3, 6}));
}

void TestSummaryLine::findTrimsBothSides_data()
{
    QTest::addColumn<QByteArray>("pageBytes");
    QTest::addColumn<QString>("chosen");
    QTest::newRow("chosen with trailing blanks") << workedPage() << WorkedLine + QStringLiteral("   ");
    QTest::newRow("chosen with outer controls") << workedPage() << u'\t' + WorkedLine + QStringLiteral("\r\n");
    QTest::newRow("stored fields with outer blanks")
        << page({" Ufficio tecnico  ", "\tGita al lago", " 05/03/2014", {}, {}, {}, "pioggia   "}) << WorkedLine;
    // With an empty note the listed line ends in a blank. If only the chosen text were trimmed,
    // this page could never be found again, so the stored line has to be trimmed too.
    const QString noNote = FormatSummaryLine(recordOf(page({"A", "B", "C", {}, {}, {}, {}})));
    QTest::newRow("empty note, line as listed") << page({"A", "B", "C", {}, {}, {}, {}}) << noNote;
    QTest::newRow("empty note, final blank dropped") << page({"A", "B", "C", {}, {}, {}, {}}) << noNote.chopped(1);
}

void TestSummaryLine::findTrimsBothSides()
{
    QFETCH(QByteArray, pageBytes);
    QFETCH(QString, chosen);
    // The page sought comes second, so an answer of 1 or of both pages would show a match that is
    // too loose.
    QCOMPARE(FindSummaryLine(archive({numberedPage(1), pageBytes}), chosen), (QList<int>{2}));
}

void TestSummaryLine::findIsExact_data()
{
    QTest::addColumn<QString>("chosen");
    // The rows alter a copy, since replace() works in place and WorkedLine is shared by the other
    // tests.
    QTest::newRow("page changed since listing")
        << QString(WorkedLine).replace(QStringLiteral("pioggia"), QStringLiteral("sole"));
    QTest::newRow("other letter case")
        << QString(WorkedLine).replace(QStringLiteral("Ufficio"), QStringLiteral("ufficio"));
    // The chosen text has two blanks where the page has one. Blanks inside the line count, unlike
    // those at its ends.
    QTest::newRow("one blank less inside")
        << QString(WorkedLine).replace(QStringLiteral("Gita al"), QStringLiteral("Gita  al"));
    QTest::newRow("accent differs") << QString(WorkedLine).replace(QStringLiteral("lago"), QStringLiteral("lag\u00F2"));
    QTest::newRow("character outside the code page")
        << QString(WorkedLine).replace(QStringLiteral("lago"), QStringLiteral("lag\u4E2D"));
    // An empty choice must find nothing rather than match every page.
    QTest::newRow("empty") << QString();
}

void TestSummaryLine::findIsExact()
{
    QFETCH(QString, chosen);
    QCOMPARE(FindSummaryLine(archive({workedPage(), numberedPage(2)}), chosen), QList<int>());
}

void TestSummaryLine::findInEmptyArchive()
{
    QCOMPARE(FindSummaryLine(archive({}), WorkedLine), QList<int>());
}

void TestSummaryLine::findFailsOnUnreadableArchive()
{
    // A folder in place of the file can be neither opened nor created.
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("cartella.dia")));
    QVERIFY_THROWS_EXCEPTION(IoError, FindSummaryLine(m_dir.filePath(QStringLiteral("cartella.dia")), WorkedLine));
}

// The file shrinks under the lookup (another program writing it): the pages
// found before the failure have been handed over, the failure then ends it.
void TestSummaryLine::findHandsOverPagesBeforeReadFailure()
{
    QList<QByteArray> pages(300, numberedPage(7));
    pages[0] = workedPage();
    // Index 298 is page 299, beyond the point where the file is cut, so it must never be reported.
    pages[298] = workedPage();
    const QString path = archive(pages);
    QList<int> numbers;
    QVERIFY_THROWS_EXCEPTION(IoError, FindSummaryLine(path, WorkedLine, [&](int number, RecordView) {
                                 numbers << number;
                                 // Runs when page 1 is handed over and leaves 280 whole records
                                 // and 100 bytes. A failing QVERIFY here leaves only the lambda,
                                 // so the lookup would go on and the test would already be marked
                                 // as failed.
                                 QVERIFY(QFile::resize(path, qint64(RecordSize) * 280 + 100));
                             }));
    // The number was collected by the callback. The form that returns a list would have lost it,
    // since an exception leaves no return value.
    QCOMPARE(numbers, QList<int>{1});
}

QTEST_MAIN(TestSummaryLine)
#include "tst_summaryline.moc"
