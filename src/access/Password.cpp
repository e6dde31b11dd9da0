#include "access/Password.h"

TfrmPassword::TfrmPassword(QWidget *parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral(" Ombrivo - Autenticazione"));
    setFixedSize(388, 405);
}
