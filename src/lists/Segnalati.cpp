#include "lists/Segnalati.h"

#include "lists/PageSearch.h"
#include "lists/SummaryList.h"
#include "platform/ErrorReport.h"
#include "platform/IoError.h"
#include "platform/MessageDlg.h"
#include "storage/Archive.h"
#include "ui_Segnalati.h"

TfrmSegnalati::TfrmSegnalati(const QString &archivePath, QWidget *parent)
    : SummaryListDialog(archivePath, TitoloRiepilogoSegnalati, parent), ui(std::make_unique<Ui::TfrmSegnalati>())
{
    ui->setupUi(this);
    setUpList(ui->lstRecords, ui->txtTrova, ui->btnTrova, ui->btnStampa, ui->btnChiudi);
    setRecallsPages(true);
}

TfrmSegnalati::~TfrmSegnalati() = default;

void TfrmSegnalati::FormShow()
{
    SummaryListDialog::FormShow();
    SummaryLines lines;
    try {
        ListToComplete(archivePath(), lines);
    } catch (const ArchiveBlocked &blocked) {
        // An empty list would read as nothing left to complete: the user is
        // told that the diary could not be read, and why.
        MessageDlg::warning(blocked.description(), this);
    } catch (const IoError &) {
        // No message: the list keeps the pages read before the failure.
    } catch (const std::exception &e) {
        ReportError(e);
    }
    list()->setLines(std::move(lines));
    ui->txtTrova->setFocus();
}
