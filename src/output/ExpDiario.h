#pragma once

#include "widgets/GradientForm.h"

#include <QString>

#include <memory>

class ExportGridModel;

namespace Ui {
class TfrmExpDiario;
}

// The spreadsheet export window: every page of the diary as a row of a
// grid, whose author, title and note may be edited before the grid is
// written to "Diario.xls" in the program folder. Opened modally from the
// editor, one instance per opening; the archive is only read.
class TfrmExpDiario : public GradientDialog
{
    Q_OBJECT

public:
    TfrmExpDiario(const QString &archivePath, QWidget *parent = nullptr);
    ~TfrmExpDiario() override;

private:
    void FormShow() override;
    void cmdEsportaClick();
    void commitOpenEdit();

    std::unique_ptr<Ui::TfrmExpDiario> ui;
    ExportGridModel *m_grid;
    QString m_archivePath;
    bool m_filled = false;
};
