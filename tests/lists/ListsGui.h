/*
 * Reads and drives a window's record list from outside. The helpers look the view up afresh
 * through listOf, take texts and selection from its models, and aim mouse events at its viewport.
 * The rest prepare expected values: the summary line of a raw page, and page numbers in the order
 * given.
 */
#pragma once

// Helpers of the screen tests of the two lists.

#include "ListsFixture.h"
#include "support/GuiTest.h"

#include "lists/SummaryLine.h"

#include <QAbstractItemModel>
#include <QListView>
#include <QTest>

namespace listsgui {

inline QListView *listOf(const QWidget *window)
{
    return fixtures::find<QListView>(window, "lstRecords");
}

inline QStringList rows(const QWidget *window)
{
    QStringList texts;
    const QAbstractItemModel *model = listOf(window)->model();
    for (int row = 0; row < model->rowCount(); ++row)
        texts << model->index(row, 0).data().toString();
    return texts;
}

// The row selected in the list, -1 for none.
inline int selectedRow(const QWidget *window)
{
    const QModelIndexList selected = listOf(window)->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

// Turns the row into viewport coordinates, since the click goes to the viewport. Nothing scrolls
// here, so the row must already be in view.
inline void clickRow(const QWidget *window, int row)
{
    QListView *list = listOf(window);
    const QRect rect = list->visualRect(list->model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(40, rect.center().y()));
}

inline void doubleClickRow(const QWidget *window, int row)
{
    QListView *list = listOf(window);
    const QRect rect = list->visualRect(list->model()->index(row, 0));
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, QPoint(40, rect.center().y()));
}

// The point lies 4 pixels above the viewport's bottom edge, so it misses the lines only while they
// leave that strip empty.
inline void doubleClickBelowLines(const QWidget *window)
{
    QListView *list = listOf(window);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, QPoint(40, list->viewport()->height() - 4));
}

inline QString lineOf(const QByteArray &pageBytes)
{
    return FormatSummaryLine(fixtures::recordOf(pageBytes));
}

inline QList<int> numbersOf(const QList<std::pair<int, TScheda>> &pages)
{
    QList<int> numbers;
    for (const auto &p : pages)
        numbers << p.first;
    return numbers;
}

inline const QString EmptyListMessage = QStringLiteral("Ricerca non applicabile: la lista non contiene nessuna voce.");

} // namespace listsgui
