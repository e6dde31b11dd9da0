#pragma once

#include "storage/Archive.h"
#include "widgets/GradientForm.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>

namespace Ui {
class TfrmSegnalati;
}
class SummaryList;

// The pages of the open diary still to complete, one summary line each,
// built when the window shows; a filter moves through the list and a double
// click recalls a page. Opened on the caller's stack; the caller reads
// RecalledPages() after it closes.
class TfrmSegnalati : public GradientDialog
{
    Q_OBJECT

public:
    TfrmSegnalati(const QString &archivePath, QWidget *parent = nullptr);
    ~TfrmSegnalati() override;

    // The pages a recall brought back, in file order, with their record
    // numbers: showing them one after the other leaves the editor as the
    // recall must. Empty when nothing was recalled.
    const QList<std::pair<int, TScheda>> &RecalledPages() const { return m_recalled; }
    // The record numbers of every page whose line was the chosen one.
    const QList<int> &FoundPages() const { return m_found; }

    QStringList Lines() const;
    static QString Title() { return QStringLiteral("Elenco pagine da completare"); }

signals:
    // Stampa was pressed: print these lines as a summary.
    void stampaRequested(const QString &title, const QStringList &lines);

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void lstRecordsDblClick();

    std::unique_ptr<Ui::TfrmSegnalati> ui;
    SummaryList *m_list;
    QString m_archivePath;
    QList<std::pair<int, TScheda>> m_recalled;
    QList<int> m_found;
};
