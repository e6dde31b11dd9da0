#pragma once

#include "platform/GradientForm.h"

// Creates a new, empty diary.
class TfrmCreaArchivio : public GradientForm
{
    Q_OBJECT

public:
    explicit TfrmCreaArchivio(QWidget *parent = nullptr);

protected:
    void closeEvent(QCloseEvent *event) override;
};
