#pragma once

#include "lists/SummaryListDialog.h"

#include <QString>

#include <memory>

// The title of the window and of its printed summary.
inline const QString TitoloRiepilogoRicerca = QStringLiteral("Riepilogo pagine diario");

namespace Ui {
class TfrmTrovaPagina;
}

// The page search: up to six filters over the pages of the open diary, then
// the pages found, listed one summary line each (see SummaryListDialog).
// Cerca runs the search; Trova moves through the list.
class TfrmTrovaPagina : public SummaryListDialog
{
    Q_OBJECT

public:
    TfrmTrovaPagina(const QString &archivePath, QWidget *parent = nullptr);
    ~TfrmTrovaPagina() override;

public slots:
    void done(int result) override;

protected:
    void FormShow() override;

private:
    void btnCercaClick();

    std::unique_ptr<Ui::TfrmTrovaPagina> ui;
};
