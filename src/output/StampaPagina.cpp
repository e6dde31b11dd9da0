/*
 * Supplies the form and the destination for the page dialog: the base class lays the sheet out and
 * calls output(), which prints it with this dialog as parent.
 */
#include "output/StampaPagina.h"

#include "platform/Printing.h"
#include "ui_StampaPagina.h"

TfrmStampaPagina::TfrmStampaPagina(const QString &diaryName, const QString &pageNumber, const Page &page,
                                   QWidget *parent)
    : PageOutputDialog(diaryName, pageNumber, page, parent), ui(std::make_unique<Ui::TfrmStampaPagina>())
{
    ui->setupUi(this);
    setUpCommands(ui->panContainer, ui->btnStampa, ui->btnAnnulla);
}

// Defaulted here, where the Ui class is complete, as the unique_ptr needs that to delete it.
TfrmStampaPagina::~TfrmStampaPagina() = default;

void TfrmStampaPagina::output(const report::PreparedReport &prepared)
{
    Printing::print(prepared, this);
}
