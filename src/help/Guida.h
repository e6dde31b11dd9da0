#pragma once

#include "help/HelpTopics.h"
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
    void FormShow() override;

private:
    std::unique_ptr<Ui::TfrmGuida> ui;
};

// What every help icon does, from the window that carries it: the help
// window on the icon's topic, modal over that window, gone when closed.
void ShowHelp(HelpTopic topic, QWidget *parent);
