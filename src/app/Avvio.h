#pragma once

#include "widgets/GradientForm.h"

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

signals:
    void createRequested();
    void openRequested();
    // The exit icon or the window's close: the program ends.
    void exitRequested();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void imgInfoClick();
    void imgCopyrightClick();
    void imgSitoClick();

    std::unique_ptr<Ui::TfrmAvvio> ui;
};
