/*
 * Passes the prepared report of one page to the preview window, with this dialog as parent.
 */
#include "output/AnteprimaPagina.h"

#include "platform/Printing.h"
#include "ui_AnteprimaPagina.h"

TfrmAnteprimaPagina::TfrmAnteprimaPagina(const QString &diaryName, const QString &pageNumber, const Page &page,
                                         QWidget *parent)
    : PageOutputDialog(diaryName, pageNumber, page, parent), ui(std::make_unique<Ui::TfrmAnteprimaPagina>())
{
    // The widgets handed to setUpCommands exist only once setupUi has run, so it goes first.
    ui->setupUi(this);
    setUpCommands(ui->panContainer, ui->btnStampa, ui->btnAnnulla);
}

TfrmAnteprimaPagina::~TfrmAnteprimaPagina() = default;

void TfrmAnteprimaPagina::output(const report::PreparedReport &prepared)
{
    Printing::preview(prepared, this);
}
