#pragma once

#include "storage/Page.h"
#include "widgets/GradientForm.h"

#include <memory>

namespace Ui {
class TfrmStampaPagina;
}

// The page print dialog: on Stampa it lays the page out on its A4 sheet
// and prints it through the print dialog, then closes, printed or not;
// Annulla closes it with nothing printed.
//
// It prints the page as the editor shows it, saved or not: the diary name,
// the page number text (empty for a new page) and the page's texts.
class TfrmStampaPagina : public GradientDialog
{
    Q_OBJECT

public:
    TfrmStampaPagina(const QString &diaryName, const QString &pageNumber, const Page &page, QWidget *parent = nullptr);
    ~TfrmStampaPagina() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void btnStampaClick();

    std::unique_ptr<Ui::TfrmStampaPagina> ui;
    QString m_diaryName;
    QString m_pageNumber;
    Page m_page;
};
