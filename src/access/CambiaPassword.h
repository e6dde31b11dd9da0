#pragma once

#include "widgets/GradientForm.h"

#include <memory>

namespace Ui {
class TfrmCambiaPassword;
}

// The change of the access password: the current password, the new one and
// the new one again. Every way out leads back to the login screen.
class TfrmCambiaPassword : public GradientForm
{
    Q_OBJECT

public:
    explicit TfrmCambiaPassword(QWidget *parent = nullptr);
    ~TfrmCambiaPassword() override;

signals:
    // The screen has closed, whether the password was changed or not.
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void FormShow() override;
    void cmdOKClick();
    void clearEdits();

    std::unique_ptr<Ui::TfrmCambiaPassword> ui;
};
