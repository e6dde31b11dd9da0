#include "storage/ApriArchivio.h"

#include "app/Avvio.h"
#include "app/Screens.h"
#include "platform/FormatSettings.h"

#include <QCloseEvent>

TfrmApriArchivio::TfrmApriArchivio(QWidget *parent) : GradientForm(QColor(0x42, 0x7A, 0xA8), Qt::white, parent)
{
    setWindowTitle(QStringLiteral(" Ombrivo - Apertura diario"));
    FormatSettings::apply();
}

void TfrmApriArchivio::closeEvent(QCloseEvent *event)
{
    event->accept();
    Screens::HandOver(this, Screens::Avvio());
}
