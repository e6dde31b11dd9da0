#pragma once

#include "widgets/GradientForm.h"

#include <memory>

namespace Ui {
class TfrmDecifra;
}

// Asks for the access password before an encrypted diary is turned into a
// clear file, as the editor asks before it shows one text: whoever sits at
// a running program must not get every text out of it without typing
// anything. Accepted only once the typed password is the access password; a
// wrong one is said and may be typed again. The typed password goes with
// the window, kept nowhere.
class TfrmDecifra : public GradientDialog
{
    Q_OBJECT

public:
    explicit TfrmDecifra(const QString &diaryName, QWidget *parent = nullptr);
    ~TfrmDecifra() override;

    void done(int result) override;

protected:
    void FormShow() override;

private:
    void btnOKClick();

    std::unique_ptr<Ui::TfrmDecifra> ui;
};
