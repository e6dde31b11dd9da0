#include "output/StampaPagina.h"

#include "output/ReportScheda.h"
#include "platform/ErrorReport.h"
#include "platform/Printing.h"
#include "ui_StampaPagina.h"
#include "widgets/Colours.h"
#include "widgets/FormBehaviours.h"
#include "widgets/FormFonts.h"
#include "widgets/KeyboardCommands.h"

#include <QShowEvent>

TfrmStampaPagina::TfrmStampaPagina(const QString &diaryName, const QString &pageNumber, const Page &page,
                                   QWidget *parent)
    : GradientDialog(Colours::SteelBlue, Colours::GradientEnd, parent), ui(std::make_unique<Ui::TfrmStampaPagina>()),
      m_diaryName(diaryName), m_pageNumber(pageNumber), m_page(page)
{
    ui->setupUi(this);
    ApplyFontPixelSizes(this);
    SetUpFixedWindow(this, 362, 287);
    setContainer(ui->panContainer);
    connect(ui->btnAnnulla, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->btnStampa, &QPushButton::clicked, this, &TfrmStampaPagina::btnStampaClick);
    (new KeyboardCommands(this))->setShortcut(ui->btnAnnulla, Qt::Key_Escape);
}

TfrmStampaPagina::~TfrmStampaPagina() = default;

void TfrmStampaPagina::showEvent(QShowEvent *event)
{
    GradientDialog::showEvent(event);
    if (!event->spontaneous())
        CentreWindow(this, parentWidget());
}

void TfrmStampaPagina::btnStampaClick()
{
    try {
        report::ReportTemplate rep = repScheda();
        FillScheda(rep, m_diaryName, m_pageNumber, m_page);
        const report::PreparedReport prepared = report::prepare(rep);
        Printing::print(prepared, this);
    } catch (const std::exception &error) {
        ReportError(error);
    }
    accept();
}
