#pragma once

#include "widgets/GradientForm.h"

#include <memory>

namespace Ui {
class TfrmSplash;
}

// The credits window: the maker's credits picture and a link to the maker's
// web site, centred over the window that opens it. Created for each opening;
// no start-up splash.
class TfrmSplash : public GradientDialog
{
    Q_OBJECT

public:
    explicit TfrmSplash(QWidget *parent = nullptr);
    ~TfrmSplash() override;

protected:
    void FormShow() override;

private:
    std::unique_ptr<Ui::TfrmSplash> ui;
};
