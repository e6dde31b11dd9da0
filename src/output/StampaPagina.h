#pragma once

#include "output/PageOutputDialog.h"

#include <memory>

namespace Ui {
class TfrmStampaPagina;
}

// The page print dialog: on Stampa the page's A4 sheet goes to the print
// dialog.
class TfrmStampaPagina : public PageOutputDialog
{
    Q_OBJECT

public:
    TfrmStampaPagina(const QString &diaryName, const QString &pageNumber, const Page &page, QWidget *parent = nullptr);
    ~TfrmStampaPagina() override;

protected:
    void output(const report::PreparedReport &prepared) override;

private:
    std::unique_ptr<Ui::TfrmStampaPagina> ui;
};
