#include "output/AnteprimaPagina.h"

#include "output/ReportScheda.h"
#include "platform/ErrorReport.h"
#include "platform/Printing.h"
#include "ui_AnteprimaPagina.h"
#include "widgets/Colours.h"
#include "widgets/FormBehaviours.h"
#include "widgets/FormFonts.h"
#include "widgets/KeyboardCommands.h"

#include <QShowEvent>

TfrmAnteprimaPagina::TfrmAnteprimaPagina(const QString &diaryName, const QString &pageNumber, const Page &page,
                                         QWidget *parent)
    : GradientDialog(Colours::SteelBlue, Colours::GradientEnd, parent), ui(std::make_unique<Ui::TfrmAnteprimaPagina>()),
      m_diaryName(diaryName), m_pageNumber(pageNumber), m_page(page)
{
    ui->setupUi(this);
    ApplyFontPixelSizes(this);
    SetUpFixedWindow(this, 362, 287);
    setContainer(ui->panContainer);
    connect(ui->btnAnnulla, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->btnStampa, &QPushButton::clicked, this, &TfrmAnteprimaPagina::btnStampaClick);
    (new KeyboardCommands(this))->setShortcut(ui->btnAnnulla, Qt::Key_Escape);
}

TfrmAnteprimaPagina::~TfrmAnteprimaPagina() = default;

void TfrmAnteprimaPagina::showEvent(QShowEvent *event)
{
    GradientDialog::showEvent(event);
    if (!event->spontaneous())
        CentreWindow(this, parentWidget());
}

void TfrmAnteprimaPagina::btnStampaClick()
{
    try {
        report::ReportTemplate rep = repScheda();
        FillScheda(rep, m_diaryName, m_pageNumber, m_page);
        const report::PreparedReport prepared = report::prepare(rep);
        Printing::preview(prepared, this);
    } catch (const std::exception &error) {
        ReportError(error);
    }
    accept();
}
