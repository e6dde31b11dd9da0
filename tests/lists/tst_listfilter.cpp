/*
 * Checks the list search one press at a time, as a pure step: lines, selected row, typed text and
 * remembered text go in, the new row and the text to remember come out. The caller carries both
 * results into the next press, which is how repeated presses walk through the matches. The
 * remaining tests cover the line container that the step searches and the list model that shows
 * the same lines.
 */
#include "lists/ListFilter.h"
#include "lists/SummaryListModel.h"

#include <QColor>
#include <QFont>
#include <QSignalSpy>
#include <QTest>

namespace {

SummaryLines linesOf(const QStringList &texts)
{
    SummaryLines lines;
    for (const QString &t : texts)
        lines.append(t);
    return lines;
}

} // namespace

class TestListFilter : public QObject
{
    Q_OBJECT

private slots:
    void step_data();
    void step();
    void repeatedPressesWalkAndWrap();
    void emptyList();
    void linesKeepTheirText();
    void modelRows();
};

// Each case gives the state before a press and the row and remembered text after it. The rule
// behind them: a text that differs from the remembered one searches from row 0, the same text
// searches from the row after the selected one.
void TestListFilter::step_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("remembered");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("rememberedAfter");

    const QStringList abc = {QStringLiteral("alfa uno"), QStringLiteral("beta"), QStringLiteral("alfa due")};
    QTest::newRow("new text starts from the top, first line tested first")
        << abc << 2 << QStringLiteral("alfa") << QString() << 0 << QStringLiteral("alfa");
    QTest::newRow("new text, first line not matching")
        << abc << 0 << QStringLiteral("due") << QStringLiteral("alfa") << 2 << QStringLiteral("due");
    // From row 0 the search starts at row 1, where "beta" fails, and stops at row 2.
    QTest::newRow("same text moves on") << abc << 0 << QStringLiteral("alfa") << QStringLiteral("alfa") << 2
                                        << QStringLiteral("alfa");
    QTest::newRow("same text wraps round the end")
        << abc << 2 << QStringLiteral("alfa") << QStringLiteral("alfa") << 0 << QStringLiteral("alfa");
    // Rows 2 and 0 fail, so the walk has to come back to the selected row itself before it ends.
    QTest::newRow("same text, only the selected line matches")
        << abc << 1 << QStringLiteral("beta") << QStringLiteral("beta") << 1 << QStringLiteral("beta");
    // The typed text is lowered before the comparison. Compared as typed, "ALFA" would count as
    // new, start from the top and give row 0 instead of 2.
    QTest::newRow("remembered text is compared lower-cased")
        << abc << 0 << QStringLiteral("ALFA") << QStringLiteral("alfa") << 2 << QStringLiteral("alfa");
    QTest::newRow("capitals in the line fold") << QStringList{QStringLiteral("x"), QStringLiteral("GAMMA")} << 0
                                               << QStringLiteral("Gamma") << QString() << 1 << QStringLiteral("gamma");
    // A failed search still replaces the remembered text.
    QTest::newRow("no match keeps the selection")
        << abc << 1 << QStringLiteral("zeta") << QString() << 1 << QStringLiteral("zeta");
    QTest::newRow("no match, none selected: the first line")
        << abc << -1 << QStringLiteral("zeta") << QString() << 0 << QStringLiteral("zeta");
    // With no selection the same text gives row 2, not 0: -1 counts as row 0, so the search begins
    // at row 1.
    QTest::newRow("same text, none selected: moves on from the first")
        << abc << -1 << QStringLiteral("alfa") << QStringLiteral("alfa") << 2 << QStringLiteral("alfa");
    // An empty string is contained in every string, so a plain substring test would select a row
    // here. The selection stays, and the remembered text becomes empty.
    QTest::newRow("empty text matches nothing") << abc << 1 << QString() << QStringLiteral("alfa") << 1 << QString();
    QTest::newRow("blanks as typed") << QStringList{QStringLiteral("alfa"), QStringLiteral("a b")} << 0
                                     << QStringLiteral(" b") << QString() << 1 << QStringLiteral(" b");
    QTest::newRow("capital \u00C8 does not find small \u00E8")
        << QStringList{QStringLiteral("perch\u00E8"), QStringLiteral("altro")} << 1 << QStringLiteral("PERCH\u00C8")
        << QString() << 1 << QStringLiteral("perch\u00C8");
    // A lossy conversion to the code page could turn this character into "?" and so match "a?b" in
    // row 0. The expected row 1 rules that out.
    QTest::newRow("character outside the code page")
        << QStringList{QStringLiteral("a?b"), QStringLiteral("c")} << 1 << QStringLiteral("\u4E2D") << QString() << 1
        << QStringLiteral("\u4E2D");
}

void TestListFilter::step()
{
    QFETCH(QStringList, lines);
    QFETCH(int, selected);
    QFETCH(QString, text);
    QFETCH(QString, remembered);
    QFETCH(int, row);
    QFETCH(QString, rememberedAfter);

    const ListFilterStep s = StepListFilter(linesOf(lines), selected, text, remembered);
    QVERIFY(!s.emptyList);
    QCOMPARE(s.row, row);
    QCOMPARE(s.remembered, rememberedAfter);
}

// Every summary line holds "  Note: ": the first press selects the first
// line, each further press the next one, round the end.
void TestListFilter::repeatedPressesWalkAndWrap()
{
    const SummaryLines lines = linesOf(
        {QStringLiteral("Data: 1  Note: a"), QStringLiteral("Data: 2  Note: b"), QStringLiteral("Data: 3  Note: c")});
    int selected = -1;
    QString remembered;
    QList<int> rows;
    for (int press = 0; press < 5; ++press) {
        const ListFilterStep s = StepListFilter(lines, selected, QStringLiteral("note"), remembered);
        // Both results must be fed back. The empty remembered text makes the first press start
        // from the top; from the second on, "note" equals it and the search moves past the
        // selected row, reaching 0, 1, 2 and then 0 again.
        selected = s.row;
        remembered = s.remembered;
        rows << selected;
    }
    QCOMPARE(rows, (QList<int>{0, 1, 2, 0, 1}));
}

void TestListFilter::emptyList()
{
    // With no lines the old text stays remembered, unlike a search that fails among existing
    // lines, which stores the new one.
    const ListFilterStep s = StepListFilter(SummaryLines(), -1, QStringLiteral("nuovo"), QStringLiteral("vecchio"));
    QVERIFY(s.emptyList);
    QCOMPARE(s.remembered, QStringLiteral("vecchio"));
}

void TestListFilter::linesKeepTheirText()
{
    const QStringList texts = {QStringLiteral("Data: 05/03/2014  Note: citt\u00E0 \u20AC"), QString(),
                               QStringLiteral("  riga con blanks  ")};
    const SummaryLines lines = linesOf(texts);
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.toStringList(), texts);
    QCOMPARE(lines.at(1), QString());
    // The size counts characters alone, with nothing for separators or for the empty line: 31 + 0
    // + 19 = 50.
    QCOMPARE(lines.textSize(), texts[0].size() + texts[2].size());
}

void TestListFilter::modelRows()
{
    SummaryListModel model;
    QCOMPARE(model.rowCount(), 0);
    // The spy is attached before the first setLines, so the counts below cover both changes: one
    // reset for filling, a second for clearing.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    model.setLines(linesOf({QStringLiteral("prima"), QStringLiteral("seconda")}));
    QCOMPARE(resets.count(), 1);
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.Lines(), (QStringList{QStringLiteral("prima"), QStringLiteral("seconda")}));

    const QModelIndex second = model.index(1);
    QCOMPARE(second.data(Qt::DisplayRole).toString(), QStringLiteral("seconda"));
    const QFont font = second.data(Qt::FontRole).value<QFont>();
    QCOMPARE(font.family(), QStringLiteral("Courier New"));
    QCOMPARE(font.pixelSize(), 12);
    QCOMPARE(second.data(Qt::ForegroundRole).value<QColor>().rgba(), 0xFF000000u);
    QVERIFY(!model.index(2).isValid());
    // A row has no children; a list model that answered 2 here would look like a tree.
    QCOMPARE(model.rowCount(second), 0);

    model.clear();
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(resets.count(), 2);
}

QTEST_MAIN(TestListFilter)
#include "tst_listfilter.moc"
