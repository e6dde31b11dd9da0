#include "app/Avvio.h"

#include "app/OpenURL.h"
#include "app/Screens.h"
#include "platform/FormatSettings.h"
#include "storage/ApriArchivio.h"
#include "storage/CreaArchivio.h"
#include "ui_Avvio.h"

#include <BuildSettings.h>

#include <QCloseEvent>

TfrmAvvio::TfrmAvvio(QWidget *parent)
    : GradientForm(QColor(0x67, 0x92, 0xB7), Qt::white, parent), ui(std::make_unique<Ui::TfrmAvvio>())
{
    ui->setupUi(this);
    setContainer(ui->panContainer);
    FormatSettings::apply();

    connect(ui->imgCrea, &QAbstractButton::clicked, this, &TfrmAvvio::imgCreaClick);
    connect(ui->btnCrea, &QAbstractButton::clicked, this, &TfrmAvvio::imgCreaClick);
    connect(ui->imgApri, &QAbstractButton::clicked, this, &TfrmAvvio::imgApriClick);
    connect(ui->btnApri, &QAbstractButton::clicked, this, &TfrmAvvio::imgApriClick);
    connect(ui->imgInfo, &QAbstractButton::clicked, this, &TfrmAvvio::imgInfoClick);
    connect(ui->imgCopyright, &QAbstractButton::clicked, this, &TfrmAvvio::imgCopyrightClick);
    connect(ui->imgGuida, &QAbstractButton::clicked, this, &TfrmAvvio::imgGuidaClick);
    connect(ui->imgSito, &QAbstractButton::clicked, this, &TfrmAvvio::imgSitoClick);
    connect(ui->imgEsci, &QAbstractButton::clicked, this, &TfrmAvvio::imgEsciClick);
}

TfrmAvvio::~TfrmAvvio() = default;

void TfrmAvvio::closeEvent(QCloseEvent *event)
{
    event->accept();
    Screens::EndProgram();
}

void TfrmAvvio::imgCreaClick()
{
    Screens::HandOver(this, Screens::CreaArchivio());
}

void TfrmAvvio::imgApriClick()
{
    Screens::HandOver(this, Screens::ApriArchivio());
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

void TfrmAvvio::imgEsciClick()
{
    Screens::EndProgram();
}
