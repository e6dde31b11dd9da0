/*
 * Fills and sizes the credits window once, in the constructor, and centres it in FormShow. The
 * link shows the bare host name, while SetUpLinkWindow gets the function that returns the full
 * address.
 */
#include "app/Splash.h"

#include "app/InfoLinks.h"
#include "ui_Splash.h"
#include "widgets/FormBehaviours.h"
#include "widgets/FormFonts.h"
#include "widgets/LinkText.h"

namespace {
const QColor DarkBrown(0x35, 0x25, 0x25);
}

TfrmSplash::TfrmSplash(QWidget *parent)
    : GradientDialog(Qt::white, DarkBrown, parent), ui(std::make_unique<Ui::TfrmSplash>())
{
    ui->setupUi(this);
    ApplyFontPixelSizes(this);
    setWindowTitle(QStringLiteral(" Ombrivo - ") + QString::fromUtf8(InfoLinks::CopyrightNotice));
    SetUpFixedWindow(this, 661, 467);
    setContainer(ui->panContainer);

    ui->lnkWeb->setText(InfoLinks::webSiteHostName());
    SetUpLinkWindow(this, ui->lnkWeb, ui->imgWeb, ui->btnChiudi, &InfoLinks::webSiteAddress);
}

TfrmSplash::~TfrmSplash() = default;

void TfrmSplash::FormShow()
{
    // The parent may be a widget inside a window, so window() climbs to the top-level one.
    CentreWindow(this, parentWidget() ? parentWidget()->window() : nullptr);
}
