#pragma once

#include "storage/Page.h"
#include "widgets/GradientForm.h"

class QAbstractButton;

namespace report {
struct PreparedReport;
}

// What the page preview and the page print dialogs are both: on their one
// command the page is laid out on its A4 sheet and handed on, then the
// window closes, whatever came of it; Annulla (or Escape) closes it with
// nothing done. Where the sheet goes is their only difference.
//
// The page is printed as the editor shows it, saved or not: the diary name,
// the page number text (empty for a new page) and the page's texts.
class PageOutputDialog : public GradientDialog
{
    Q_OBJECT

protected:
    PageOutputDialog(const QString &diaryName, const QString &pageNumber, const Page &page, QWidget *parent);

    // Called by the dialog once its form is set up.
    void setUpCommands(QWidget *container, QAbstractButton *btnStampa, QAbstractButton *btnAnnulla);
    void FormShow() override;

    // Hands the laid-out sheet on: to the preview window, or to the print
    // dialog.
    virtual void output(const report::PreparedReport &prepared) = 0;

private:
    void btnStampaClick();

    QString m_diaryName;
    QString m_pageNumber;
    Page m_page;
};
