#pragma once

#include "storage/Page.h"
#include "widgets/GradientForm.h"

#include <memory>

namespace Ui {
class TfrmAnteprimaPagina;
}

// The page preview dialog: on Mostra anteprima it lays the page out on its
// A4 sheet and shows it in the preview window (from which it can also be
// printed), then closes; Annulla closes it with nothing shown.
//
// It prints the page as the editor shows it, saved or not: the diary name,
// the page number text (empty for a new page) and the page's texts.
class TfrmAnteprimaPagina : public GradientDialog
{
    Q_OBJECT

public:
    TfrmAnteprimaPagina(const QString &diaryName, const QString &pageNumber, const Page &page,
                        QWidget *parent = nullptr);
    ~TfrmAnteprimaPagina() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void btnStampaClick();

    std::unique_ptr<Ui::TfrmAnteprimaPagina> ui;
    QString m_diaryName;
    QString m_pageNumber;
    Page m_page;
};
