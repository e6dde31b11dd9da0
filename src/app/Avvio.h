#pragma once

#include "platform/GradientForm.h"

#include <memory>

namespace Ui {
class TfrmAvvio;
}

// The hub: create or open a diary, information, credits, help, the maker's
// web site, and the end of the program.
class TfrmAvvio : public GradientForm
{
    Q_OBJECT

public:
    explicit TfrmAvvio(QWidget *parent = nullptr);
    ~TfrmAvvio() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void imgCreaClick();
    void imgApriClick();
    void imgInfoClick();
    void imgCopyrightClick();
    void imgGuidaClick();
    void imgSitoClick();
    void imgEsciClick();

    std::unique_ptr<Ui::TfrmAvvio> ui;
};
