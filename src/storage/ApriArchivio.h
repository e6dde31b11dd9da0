#pragma once

#include "platform/GradientForm.h"

// The catalogue of diaries: open or delete one.
class TfrmApriArchivio : public GradientForm
{
    Q_OBJECT

public:
    explicit TfrmApriArchivio(QWidget *parent = nullptr);

protected:
    void closeEvent(QCloseEvent *event) override;
};
