#pragma once

#include "app/HelpTopics.h"
#include "widgets/GradientForm.h"

#include <memory>

namespace Ui {
class TfrmGuida;
}

// The help window: one topic, title and text, and the way to the full user
// guide "Guida.pdf" beside the program. Created for each opening.
class TfrmGuida : public GradientDialog
{
    Q_OBJECT

public:
    explicit TfrmGuida(QWidget *parent = nullptr);
    ~TfrmGuida() override;

    void ShowTopic(const HelpTopicText &topic);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void lnkWebClick();

    std::unique_ptr<Ui::TfrmGuida> ui;
};

// What every help icon does: the help window on the icon's topic, modal over
// the screen that carries the icon, gone when closed.
void ShowHelp(HelpTopic topic, QWidget *parent);
