#pragma once

#include "widgets/GradientForm.h"

#include <memory>

namespace Ui {
class TfrmInfo;
}

// The information window: the program's title band and a link that starts
// a mail to the maker's support address. Created for each opening.
class TfrmInfo : public GradientDialog
{
    Q_OBJECT

public:
    explicit TfrmInfo(QWidget *parent = nullptr);
    ~TfrmInfo() override;

protected:
    void FormShow() override;

private:
    std::unique_ptr<Ui::TfrmInfo> ui;
};
