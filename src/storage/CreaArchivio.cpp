#include "storage/CreaArchivio.h"

#include "app/Avvio.h"
#include "app/Screens.h"
#include "platform/FormatSettings.h"

#include <QCloseEvent>

TfrmCreaArchivio::TfrmCreaArchivio(QWidget *parent) : GradientForm(QColor(0x42, 0x7A, 0xA8), Qt::white, parent)
{
    setWindowTitle(QStringLiteral(" Archivio Ombrivo - Creazione nuovo diario"));
    FormatSettings::apply();
}

void TfrmCreaArchivio::closeEvent(QCloseEvent *event)
{
    event->accept();
    Screens::HandOver(this, Screens::Avvio());
}
