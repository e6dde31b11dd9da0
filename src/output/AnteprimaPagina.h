#pragma once

#include "output/PageOutputDialog.h"

#include <memory>

namespace Ui {
class TfrmAnteprimaPagina;
}

// The page preview dialog: on Mostra anteprima the page's A4 sheet opens in
// the preview window, from which it can also be printed.
class TfrmAnteprimaPagina : public PageOutputDialog
{
    Q_OBJECT

public:
    TfrmAnteprimaPagina(const QString &diaryName, const QString &pageNumber, const Page &page,
                        QWidget *parent = nullptr);
    ~TfrmAnteprimaPagina() override;

protected:
    void output(const report::PreparedReport &prepared) override;

private:
    std::unique_ptr<Ui::TfrmAnteprimaPagina> ui;
};
