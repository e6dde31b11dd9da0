#include "access/CambiaPassword.h"

TfrmCambiaPassword::TfrmCambiaPassword(QWidget *parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral(" Cambia password"));
    setFixedSize(411, 418);
}
