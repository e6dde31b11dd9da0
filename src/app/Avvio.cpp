/*
 * Shows the hub window and turns its clicks into either signals or dialogs. Creating, opening and
 * leaving are only announced, for whoever is connected to carry out; information, credits, help
 * and the web site are handled here.
 */
#include "app/Avvio.h"

#include "app/Info.h"
#include "app/Splash.h"
#include "help/Guida.h"
#include "platform/ModalDialog.h"
#include "platform/OpenURL.h"
#include "ui_Avvio.h"
#include "widgets/Colours.h"
#include "widgets/FormFonts.h"
#include "widgets/KeyboardCommands.h"

#include <BuildSettings.h>

#include <QCloseEvent>

TfrmAvvio::TfrmAvvio(QWidget *parent)
    : GradientForm(Colours::HubTop, Colours::GradientEnd, parent), ui(std::make_unique<Ui::TfrmAvvio>())
{
    // Must come first: it creates the widgets that the container, connections and keys below refer
    // to.
    ui->setupUi(this);
    ApplyFontPixelSizes(this);
    setContainer(ui->panContainer);

    // Picture and button emit the same signal, so a listener cannot tell them apart.
    connect(ui->imgCrea, &QAbstractButton::clicked, this, &TfrmAvvio::createRequested);
    connect(ui->btnCrea, &QAbstractButton::clicked, this, &TfrmAvvio::createRequested);
    connect(ui->imgApri, &QAbstractButton::clicked, this, &TfrmAvvio::openRequested);
    connect(ui->btnApri, &QAbstractButton::clicked, this, &TfrmAvvio::openRequested);
    connect(ui->imgInfo, &QAbstractButton::clicked, this, &TfrmAvvio::imgInfoClick);
    connect(ui->imgCopyright, &QAbstractButton::clicked, this, &TfrmAvvio::imgCopyrightClick);
    connect(ui->imgGuida, &QAbstractButton::clicked, this, [this] { ShowHelp(HelpTopic::Avvio, this); });
    connect(ui->imgSito, &QAbstractButton::clicked, this, &TfrmAvvio::imgSitoClick);
    connect(ui->imgEsci, &QAbstractButton::clicked, this, &TfrmAvvio::exitRequested);

    // In reading order, row by row.
    auto *keys = new KeyboardCommands(this);
    keys->setTabOrder({ui->imgInfo, ui->imgGuida, ui->imgCrea, ui->imgApri, ui->btnCrea, ui->btnApri, ui->imgSito,
                       ui->imgCopyright, ui->imgEsci});
    keys->setShortcut(ui->imgGuida, Qt::Key_F1);
}

TfrmAvvio::~TfrmAvvio() = default;

// Closing the window does not end the program by itself, since the application turns off quitting
// on the last window closed. The signal makes the close equal to the exit icon.
void TfrmAvvio::closeEvent(QCloseEvent *event)
{
    event->accept();
    emit exitRequested();
}

void TfrmAvvio::imgInfoClick()
{
    TfrmInfo info(this);
    ModalDialog::open(info);
}

void TfrmAvvio::imgCopyrightClick()
{
    TfrmSplash credits(this);
    ModalDialog::open(credits);
}

void TfrmAvvio::imgSitoClick()
{
    TMisc::Open(QString::fromUtf8(BuildSettings::WebSite));
}
