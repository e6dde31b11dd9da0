#pragma once

#include "lists/SummaryLines.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class QAbstractButton;
class QLineEdit;
class QListView;
class SummaryListModel;

// What the two lists of pages share: the list of summary lines, its filter
// (Trova moves the selection to the next line holding the typed text) and
// the recall of a line, by a double click or by Enter on the list.
class SummaryList : public QObject
{
    Q_OBJECT

public:
    // The list's item width: about twice the list, so that long notes can be
    // scrolled into view.
    static constexpr int ItemWidth = 1600;

    SummaryList(QListView *lstRecords, QLineEdit *txtTrova, QAbstractButton *btnTrova, QWidget *window);

    // Shows the lines, replacing any shown before.
    void setLines(SummaryLines lines);
    void clear();
    int count() const;
    QStringList Lines() const;
    std::optional<QString> selectedLine() const;

    // A fresh start of the filter: the remembered text is forgotten and the
    // filter edit emptied.
    void resetFilter();

signals:
    // A double click on the list, on a line or not, or Enter on the list
    // while a line is selected: the user asks for the selected line.
    void recallAsked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void btnTrovaClick();
    int selectedRow() const;

    QListView *m_view;
    QLineEdit *m_txtTrova;
    QWidget *m_window;
    SummaryListModel *m_model;
    QString m_remembered; // the filter text of the last Trova, lower-cased
};
