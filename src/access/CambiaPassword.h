#pragma once

#include "platform/GradientForm.h"

#include <memory>

class QLineEdit;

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

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    void txtChange();
    void cmdOKClick();
    void cmdEsciClick();
    void clearEdits();
    QWidget *frameOf(QObject *edit) const;
    QLineEdit *nextInRing(QObject *edit) const;

    std::unique_ptr<Ui::TfrmCambiaPassword> ui;
};
