#pragma once

#include "lists/Recall.h"
#include "widgets/GradientForm.h"

#include <QList>
#include <QString>
#include <QStringList>

class KeyboardCommands;
class QAbstractButton;
class QLineEdit;
class QListView;
class SummaryList;

// What the page search and the list of pages to complete are both: a
// window around a list of summary lines (with its filter) whose Stampa
// hands the lines over for printing under the list's title, and whose
// double click on a line, or Enter on a selected line, recalls the pages
// behind it and closes the window (a diary that another copy holds, or
// that is gone, is said so instead, and the window stays).
// Opened per use, on the caller's stack; the caller reads RecalledPages()
// after it closes. A new list of pages derives from it, lays out its own
// form and calls setUpList() once the form is set up.
class SummaryListDialog : public GradientDialog
{
    Q_OBJECT

public:
    ~SummaryListDialog() override;

    // Whether a recall brings pages back to the caller or only closes
    // the window. Only the page editor, which can show them, asks for them.
    void setRecallsPages(bool recalls) { m_recallsPages = recalls; }

    // The pages a recall brought back, in file order: showing them one after
    // the other leaves the editor as the recall must. Empty when nothing was
    // recalled.
    const QList<RecalledPage> &RecalledPages() const { return m_recalled; }

    // The lines of the list, in list order, and the title they print under.
    QStringList Lines() const;
    const QString &Title() const { return m_title; }

signals:
    // Stampa was pressed: print these lines as a summary.
    void stampaRequested(const QString &title, const QStringList &lines);

public slots:
    // However the window closes, the list is emptied: a large one is not
    // kept in memory by a dialog the caller still holds.
    void done(int result) override;

protected:
    SummaryListDialog(const QString &archivePath, const QString &title, QWidget *parent);

    // Wires the list and its commands: the filter, Stampa, the recall (a
    // double click, or Enter on a selected line), and Chiudi (also on
    // Escape). The window takes its fixed size here.
    void setUpList(QListView *lstRecords, QLineEdit *txtTrova, QAbstractButton *btnTrova, QAbstractButton *btnStampa,
                   QAbstractButton *btnChiudi);

    // Centred, with a fresh filter; a list that derives adds its own.
    void FormShow() override;

    SummaryList *list() const { return m_list; }
    KeyboardCommands *keys() const { return m_keys; }
    const QString &archivePath() const { return m_archivePath; }

private:
    void lstRecordsDblClick();

    QString m_archivePath;
    QString m_title;
    SummaryList *m_list = nullptr;
    KeyboardCommands *m_keys = nullptr;
    bool m_recallsPages = false;
    QList<RecalledPage> m_recalled;
};
