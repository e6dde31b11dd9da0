#pragma once

#include "widgets/GradientForm.h"

#include <QStringList>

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

    // What the screen says when the change is done: that it is, and, when
    // the old password's slot could not leave some key files, which diaries
    // it still opens (until they are next opened).
    static QString doneMessage(const QStringList &oldStillOpens);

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
