#include "app/Splash.h"

#include "app/HelpTopics.h"
#include "platform/OpenURL.h"
#include "ui_Splash.h"
#include "widgets/FormBehaviours.h"
#include "widgets/FormFonts.h"
#include "widgets/KeyboardCommands.h"

#include <QShowEvent>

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

    ui->lnkWeb->setText(InfoLinks::WebSiteHostName());
    ui->lnkWeb->adjustSize();
    ui->lnkWeb->followPressesOf(ui->imgWeb);
    connect(ui->lnkWeb, &QAbstractButton::clicked, this, &TfrmSplash::lnkWebClick);
    connect(ui->imgWeb, &QAbstractButton::clicked, this, &TfrmSplash::lnkWebClick);
    connect(ui->btnChiudi, &QPushButton::clicked, this, &QDialog::accept);

    // The link's picture, the link, then the button, as they lie.
    auto *keys = new KeyboardCommands(this);
    keys->setTabOrder({ui->imgWeb, ui->lnkWeb, ui->btnChiudi});
    keys->setShortcut(ui->btnChiudi, Qt::Key_Escape);
}

TfrmSplash::~TfrmSplash() = default;

void TfrmSplash::showEvent(QShowEvent *event)
{
    GradientDialog::showEvent(event);
    if (!event->spontaneous())
        CentreWindow(this, parentWidget() ? parentWidget()->window() : nullptr);
}

void TfrmSplash::lnkWebClick()
{
    ui->lnkWeb->setColour(LinkText::RestColour);
    TMisc::Open(InfoLinks::WebSiteAddress());
}
