#include "lists/TrovaPagina.h"

#include "lists/PageSearch.h"
#include "lists/SummaryList.h"
#include "platform/ErrorReport.h"
#include "platform/IoError.h"
#include "platform/MessageDlg.h"
#include "storage/Archive.h"
#include "ui_TrovaPagina.h"
#include "widgets/FormBehaviours.h"
#include "widgets/KeyboardCommands.h"

TfrmTrovaPagina::TfrmTrovaPagina(const QString &archivePath, QWidget *parent)
    : SummaryListDialog(archivePath, TitoloRiepilogoRicerca, parent), ui(std::make_unique<Ui::TfrmTrovaPagina>())
{
    ui->setupUi(this);
    setUpList(ui->lstRecords, ui->txtTrova, ui->btnTrova, ui->btnStampa, ui->btnChiudi);

    auto *frames = new FocusFrames(this);
    frames->add(ui->txtAutore, ui->effAutore);
    frames->add(ui->txtTitolo, ui->effTitolo);
    frames->add(ui->txtData, ui->effData);
    frames->add(ui->txtLuogo, ui->effLuogo);
    frames->add(ui->txtDestinatario, ui->effDestinatario);
    frames->add(ui->txtNote, ui->effNote);
    // Enter only moves round the filters; the search runs on Cerca alone.
    new EnterRing({ui->txtAutore, ui->txtTitolo, ui->txtData, ui->txtLuogo, ui->txtDestinatario, ui->txtNote}, this);

    // The search holds the window until it ends: the wait label goes up as
    // soon as Cerca is pressed, by the mouse, Space or Enter, before the
    // click starts the search.
    connect(ui->btnCerca, &QAbstractButton::pressed, this, [this] {
        ui->lblAttendere->show();
        ui->lblAttendere->repaint();
    });
    connect(ui->btnCerca, &QAbstractButton::clicked, this, &TfrmTrovaPagina::btnCercaClick);
    connect(ui->btnAnnulla, &QAbstractButton::clicked, this, &QDialog::reject);
    // Escape is the close button of the panel on view.
    keys()->setShortcut(ui->btnAnnulla, Qt::Key_Escape);
}

TfrmTrovaPagina::~TfrmTrovaPagina() = default;

void TfrmTrovaPagina::FormShow()
{
    SummaryListDialog::FormShow();
    ui->txtAutore->setFocus();
}

void TfrmTrovaPagina::btnCercaClick()
{
    const SearchFilters filters{ui->txtAutore->text(), ui->txtTitolo->text(),       ui->txtData->text(),
                                ui->txtLuogo->text(),  ui->txtDestinatario->text(), ui->txtNote->text()};
    const PageSearch search(filters);
    SummaryLines lines;
    try {
        lines = SearchArchive(archivePath(), search);
    } catch (const ArchiveBlocked &blocked) {
        MessageDlg::warning(blocked.description(), this);
        return;
    } catch (const IoError &) {
        MessageDlg::plain(ArchiveAccessMessage, this);
        return;
    } catch (const std::exception &e) {
        ReportError(e);
        return;
    }
    const int count = lines.size();
    list()->setLines(std::move(lines));
    ui->lblTrovate->setText(QStringLiteral("Il presente riepilogo contiene %1 schede.").arg(count));
    ui->panContainer->show();
    ui->panAvvio->hide();
    ui->txtTrova->clear();
    ui->txtTrova->setFocus();
}

void TfrmTrovaPagina::done(int result)
{
    ui->lblAttendere->hide();
    SummaryListDialog::done(result);
}
