#pragma once

#include "storage/Archive.h"
#include "widgets/GradientForm.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>

namespace Ui {
class TfrmTrovaPagina;
}
class SummaryList;

// The page search: up to six filters over the pages of the open diary, the
// pages found listed one summary line each, a filter that moves through the
// list, and the recall of a listed page by a double click. Opened per
// search, on the caller's stack; the caller reads RecalledPages() after it
// closes.
class TfrmTrovaPagina : public GradientDialog
{
    Q_OBJECT

public:
    TfrmTrovaPagina(const QString &archivePath, QWidget *parent = nullptr);
    ~TfrmTrovaPagina() override;

    // The mark of the caller. A recall brings pages back only to the page
    // editor, which sets it to "diario".
    void setCallerMarker(const QString &marker) { lblMemory = marker; }

    // The pages a recall brought back, in file order, with their record
    // numbers: showing them one after the other leaves the editor as the
    // recall must. Empty when nothing was recalled.
    const QList<std::pair<int, TScheda>> &RecalledPages() const { return m_recalled; }
    // The record numbers of every page whose line was the chosen one.
    const QList<int> &FoundPages() const { return m_found; }

    // The lines of the list, in list order, and the title they print under.
    QStringList Lines() const;
    static QString Title() { return QStringLiteral("Riepilogo pagine diario"); }

signals:
    // Stampa was pressed: print these lines as a summary.
    void stampaRequested(const QString &title, const QStringList &lines);

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    void btnCercaClick();
    void lstRecordsDblClick();

    std::unique_ptr<Ui::TfrmTrovaPagina> ui;
    SummaryList *m_list;
    QString m_archivePath;
    QString lblMemory = QStringLiteral("lblMemory");
    QList<std::pair<int, TScheda>> m_recalled;
    QList<int> m_found;
};
