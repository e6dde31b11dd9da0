#include "app/Info.h"

#include "app/InfoLinks.h"
#include "ui_Info.h"
#include "widgets/Colours.h"
#include "widgets/FormBehaviours.h"
#include "widgets/FormFonts.h"
#include "widgets/LinkText.h"

TfrmInfo::TfrmInfo(QWidget *parent)
    : GradientDialog(Colours::SteelBlue, Colours::GradientEnd, parent), ui(std::make_unique<Ui::TfrmInfo>())
{
    ui->setupUi(this);
    ApplyFontPixelSizes(this);
    // The panel keeps its place at the top left; the link and the button lie
    // below it, on the window itself.
    SetUpFixedWindow(this, 473, 579);

    ui->lnkWeb->setText(InfoLinks::supportMailAddress());
    SetUpLinkWindow(this, ui->lnkWeb, ui->imgEmail, ui->btnChiudi, &InfoLinks::supportMailLink);
}

TfrmInfo::~TfrmInfo() = default;

void TfrmInfo::FormShow()
{
    CentreWindow(this);
}
