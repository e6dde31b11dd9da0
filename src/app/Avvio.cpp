#include "app/Avvio.h"

#include "platform/OpenURL.h"
#include "ui_Avvio.h"
#include "widgets/Colours.h"

#include <BuildSettings.h>

#include <QCloseEvent>

TfrmAvvio::TfrmAvvio(QWidget *parent)
    : GradientForm(Colours::HubTop, Colours::GradientEnd, parent), ui(std::make_unique<Ui::TfrmAvvio>())
{
    ui->setupUi(this);
    setContainer(ui->panContainer);

    connect(ui->imgCrea, &QAbstractButton::clicked, this, &TfrmAvvio::createRequested);
    connect(ui->btnCrea, &QAbstractButton::clicked, this, &TfrmAvvio::createRequested);
    connect(ui->imgApri, &QAbstractButton::clicked, this, &TfrmAvvio::openRequested);
    connect(ui->btnApri, &QAbstractButton::clicked, this, &TfrmAvvio::openRequested);
    connect(ui->imgInfo, &QAbstractButton::clicked, this, &TfrmAvvio::imgInfoClick);
    connect(ui->imgCopyright, &QAbstractButton::clicked, this, &TfrmAvvio::imgCopyrightClick);
    connect(ui->imgGuida, &QAbstractButton::clicked, this, &TfrmAvvio::imgGuidaClick);
    connect(ui->imgSito, &QAbstractButton::clicked, this, &TfrmAvvio::imgSitoClick);
    connect(ui->imgEsci, &QAbstractButton::clicked, this, &TfrmAvvio::exitRequested);
}

TfrmAvvio::~TfrmAvvio() = default;

void TfrmAvvio::closeEvent(QCloseEvent *event)
{
    event->accept();
    emit exitRequested();
}

void TfrmAvvio::imgInfoClick()
{
    // The information window comes with its own screen.
}

void TfrmAvvio::imgCopyrightClick()
{
    // The credits window comes with its own screen.
}

void TfrmAvvio::imgGuidaClick()
{
    // The help window comes with its own screen.
}

void TfrmAvvio::imgSitoClick()
{
    TMisc::Open(QString::fromUtf8(BuildSettings::WebSite));
}
