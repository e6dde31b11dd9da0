#include "lists/Segnalati.h"

#include "lists/PageSearch.h"
#include "lists/Recall.h"
#include "lists/SummaryList.h"
#include "platform/ErrorReport.h"
#include "platform/IoError.h"
#include "ui_Segnalati.h"
#include "widgets/Colours.h"
#include "widgets/FormBehaviours.h"
#include "widgets/FormFonts.h"
#include "widgets/KeyboardCommands.h"

#include <QShowEvent>

TfrmSegnalati::TfrmSegnalati(const QString &archivePath, QWidget *parent)
    : GradientDialog(Colours::SteelBlue, Colours::GradientEnd, parent), ui(std::make_unique<Ui::TfrmSegnalati>()),
      m_archivePath(archivePath)
{
    ui->setupUi(this);
    ApplyFontPixelSizes(this);
    SetUpFixedWindow(this, 862, 560);

    m_list = new SummaryList(ui->lstRecords, ui->txtTrova, ui->btnTrova, this);
    connect(ui->btnChiudi, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(ui->btnStampa, &QAbstractButton::clicked, this, [this] { emit stampaRequested(Title(), Lines()); });
    connect(m_list, &SummaryList::doubleClicked, this, &TfrmSegnalati::lstRecordsDblClick);

    (new KeyboardCommands(this))->setShortcut(ui->btnChiudi, Qt::Key_Escape);
}

TfrmSegnalati::~TfrmSegnalati() = default;

QStringList TfrmSegnalati::Lines() const
{
    return m_list->Lines();
}

void TfrmSegnalati::showEvent(QShowEvent *event)
{
    GradientDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TfrmSegnalati::FormShow()
{
    CentreWindow(this);
    m_list->resetFilter();
    SummaryLines lines;
    try {
        ListToComplete(m_archivePath, lines);
    } catch (const IoError &) {
        // No message: the list keeps the pages read before the failure.
    } catch (const std::exception &e) {
        ReportError(e);
    }
    m_list->setLines(std::move(lines));
    ui->txtTrova->setFocus();
}

void TfrmSegnalati::lstRecordsDblClick()
{
    if (const std::optional<QString> line = m_list->selectedLine()) {
        // Read failures are handled by the recall itself; what is left
        // (memory refused) is reported here, never let into Qt's dispatch.
        try {
            Recall recall = RecallPages(m_archivePath, *line);
            m_found = std::move(recall.found);
            m_recalled = std::move(recall.pages);
        } catch (const std::exception &error) {
            ReportError(error);
        }
    }
    accept();
}

void TfrmSegnalati::done(int result)
{
    m_list->clear();
    GradientDialog::done(result);
}
