#include "editor/Diario.h"

#include "app/Screens.h"

TfrmDiario::TfrmDiario(QWidget *parent) : GradientForm(QColor(0x42, 0x7A, 0xA8), Qt::white, parent)
{
    setWindowTitle(QStringLiteral(" Ombrivo - Compilazione diario"));
}

void TfrmDiario::ShowDiary(const QString &, const QString &)
{
    Screens::Show(this);
}
