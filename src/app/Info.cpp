#include "app/Info.h"

#include "app/HelpTopics.h"
#include "platform/OpenURL.h"
#include "ui_Info.h"
#include "widgets/Colours.h"
#include "widgets/FormBehaviours.h"
#include "widgets/FormFonts.h"
#include "widgets/KeyboardCommands.h"

#include <QShowEvent>

TfrmInfo::TfrmInfo(QWidget *parent)
    : GradientDialog(Colours::SteelBlue, Colours::GradientEnd, parent), ui(std::make_unique<Ui::TfrmInfo>())
{
    ui->setupUi(this);
    ApplyFontPixelSizes(this);
    // The panel keeps its place at the top left; the link and the button lie
    // below it, on the window itself.
    SetUpFixedWindow(this, 473, 579);

    ui->lnkWeb->setText(InfoLinks::SupportMailAddress());
    ui->lnkWeb->adjustSize();
    ui->lnkWeb->followPressesOf(ui->imgEmail);
    connect(ui->lnkWeb, &QAbstractButton::clicked, this, &TfrmInfo::lnkWebClick);
    connect(ui->imgEmail, &QAbstractButton::clicked, this, &TfrmInfo::lnkWebClick);
    connect(ui->btnChiudi, &QPushButton::clicked, this, &QDialog::accept);

    // The link's picture, the link, then the button, as they lie.
    auto *keys = new KeyboardCommands(this);
    keys->setTabOrder({ui->imgEmail, ui->lnkWeb, ui->btnChiudi});
    keys->setShortcut(ui->btnChiudi, Qt::Key_Escape);
}

TfrmInfo::~TfrmInfo() = default;

void TfrmInfo::showEvent(QShowEvent *event)
{
    GradientDialog::showEvent(event);
    if (!event->spontaneous())
        CentreWindow(this);
}

void TfrmInfo::lnkWebClick()
{
    ui->lnkWeb->setColour(LinkText::RestColour);
    TMisc::Open(InfoLinks::SupportMailLink());
}
