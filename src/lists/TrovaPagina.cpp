#include "lists/TrovaPagina.h"

#include "lists/PageSearch.h"
#include "lists/Recall.h"
#include "lists/SummaryList.h"
#include "platform/ErrorReport.h"
#include "platform/IoError.h"
#include "platform/MessageDlg.h"
#include "platform/Text.h"
#include "ui_TrovaPagina.h"
#include "widgets/Colours.h"
#include "widgets/FormBehaviours.h"
#include "widgets/FormFonts.h"
#include "widgets/KeyboardCommands.h"

#include <QMouseEvent>
#include <QShowEvent>

TfrmTrovaPagina::TfrmTrovaPagina(const QString &archivePath, QWidget *parent)
    : GradientDialog(Colours::SteelBlue, Colours::GradientEnd, parent), ui(std::make_unique<Ui::TfrmTrovaPagina>()),
      m_archivePath(archivePath)
{
    ui->setupUi(this);
    ApplyFontPixelSizes(this);
    SetUpFixedWindow(this, 862, 560);

    auto *frames = new FocusFrames(this);
    frames->add(ui->txtAutore, ui->effAutore);
    frames->add(ui->txtTitolo, ui->effTitolo);
    frames->add(ui->txtData, ui->effData);
    frames->add(ui->txtLuogo, ui->effLuogo);
    frames->add(ui->txtDestinatario, ui->effDestinatario);
    frames->add(ui->txtNote, ui->effNote);
    // Enter only moves round the filters; the search runs on Cerca alone.
    new EnterRing({ui->txtAutore, ui->txtTitolo, ui->txtData, ui->txtLuogo, ui->txtDestinatario, ui->txtNote}, this);

    m_list = new SummaryList(ui->lstRecords, ui->txtTrova, ui->btnTrova, this);
    ui->btnCerca->installEventFilter(this);
    connect(ui->btnCerca, &QAbstractButton::clicked, this, &TfrmTrovaPagina::btnCercaClick);
    connect(ui->btnAnnulla, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(ui->btnChiudi, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(ui->btnStampa, &QAbstractButton::clicked, this, [this] { emit stampaRequested(Title(), Lines()); });
    connect(m_list, &SummaryList::doubleClicked, this, &TfrmTrovaPagina::lstRecordsDblClick);

    // Escape is the close button of the panel on view.
    auto *keys = new KeyboardCommands(this);
    keys->setShortcut(ui->btnAnnulla, Qt::Key_Escape);
    keys->setShortcut(ui->btnChiudi, Qt::Key_Escape);
}

TfrmTrovaPagina::~TfrmTrovaPagina() = default;

QStringList TfrmTrovaPagina::Lines() const
{
    return m_list->Lines();
}

void TfrmTrovaPagina::showEvent(QShowEvent *event)
{
    GradientDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TfrmTrovaPagina::FormShow()
{
    CentreWindow(this);
    m_list->resetFilter();
    ui->txtAutore->setFocus();
}

bool TfrmTrovaPagina::eventFilter(QObject *watched, QEvent *event)
{
    // The search holds the window until it ends: the wait label goes up as
    // soon as the button is pressed, before the click starts it.
    if (watched == ui->btnCerca && event->type() == QEvent::MouseButtonPress)
        ui->lblAttendere->show();
    return GradientDialog::eventFilter(watched, event);
}

void TfrmTrovaPagina::btnCercaClick()
{
    const SearchFilters filters{ui->txtAutore->text(), ui->txtTitolo->text(),       ui->txtData->text(),
                                ui->txtLuogo->text(),  ui->txtDestinatario->text(), ui->txtNote->text()};
    const PageSearch search(filters);
    SummaryLines lines;
    try {
        lines = SearchArchive(m_archivePath, search);
    } catch (const IoError &) {
        MessageDlg::plain(QStringLiteral("Attenzione: il sistema non permette di accedere all'archivio.\n\r\n\r"
                                         "Accertarsi di possedere i privilegi di scrittura nella cartella di "
                                         "installazione del programma."),
                          this);
        return;
    } catch (const std::exception &e) {
        ReportError(e);
        return;
    }
    const int count = lines.size();
    m_list->setLines(std::move(lines));
    ui->lblTrovate->setText(QStringLiteral("Il presente riepilogo contiene %1 schede.").arg(count));
    ui->panContainer->show();
    ui->panAvvio->hide();
    ui->txtTrova->clear();
    ui->txtTrova->setFocus();
}

void TfrmTrovaPagina::lstRecordsDblClick()
{
    if (const std::optional<QString> line = m_list->selectedLine()) {
        // Read failures are handled by the recall itself; what is left
        // (memory refused) is reported here, never let into Qt's dispatch.
        try {
            Recall recall = RecallPages(m_archivePath, *line);
            if (Trim(lblMemory) == u"diario") {
                m_found = std::move(recall.found);
                m_recalled = std::move(recall.pages);
            }
        } catch (const std::exception &error) {
            ReportError(error);
        }
    }
    accept();
}

void TfrmTrovaPagina::done(int result)
{
    m_list->clear();
    ui->lblAttendere->hide();
    GradientDialog::done(result);
}
