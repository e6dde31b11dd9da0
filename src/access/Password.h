#pragma once

#include "widgets/GradientForm.h"

#include <memory>

namespace Ui {
class TfrmPassword;
}

// The login screen, the program's main window: the access password leads to
// the hub; the screen also leads to the change of password and ends the
// program on request.
class TfrmPassword : public GradientForm
{
    Q_OBJECT

public:
    explicit TfrmPassword(QWidget *parent = nullptr);
    ~TfrmPassword() override;

    // Called when the change of password closes, before the screen is shown
    // again: the entry starts afresh.
    void ReturnFromChange();

    // Says, until the user goes on to the change of password, that the
    // password file was missing and the initial password applies again.
    void ShowPasswordFileRestored();

    // The text of that notice.
    static QString PasswordFileRestoredNotice();

signals:
    void loggedIn();
    void changeRequested();
    void exitRequested();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void FormShow() override;
    void cmdOKClick();
    void cmdEsciClick();

    std::unique_ptr<Ui::TfrmPassword> ui;
    // Only the screen's own buttons may close it.
    bool m_closing = false;
};
