#pragma once

#include "platform/GradientForm.h"

// The page editor of one open diary.
class TfrmDiario : public GradientForm
{
    Q_OBJECT

public:
    explicit TfrmDiario(QWidget *parent = nullptr);

    // Shows the editor for a diary: its archive path and its name.
    void ShowDiary(const QString &archivePath, const QString &diaryName);
};
