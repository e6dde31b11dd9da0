/*
 * Shows one help topic in a modal window, with a link to the full guide that a shared helper wires
 * up.
 */
#include "help/Guida.h"

#include "platform/ModalDialog.h"
#include "ui_Guida.h"
#include "widgets/Colours.h"
#include "widgets/FormBehaviours.h"
#include "widgets/FormFonts.h"
#include "widgets/LinkText.h"

TfrmGuida::TfrmGuida(QWidget *parent)
    : GradientDialog(Colours::SteelBlue, Colours::GradientEnd, parent), ui(std::make_unique<Ui::TfrmGuida>())
{
    // Must come first, since the calls below take widgets it creates.
    ui->setupUi(this);
    ApplyFontPixelSizes(this);
    SetUpFixedWindow(this, 670, 572);
    setContainer(ui->panContainer);
    // Whether the guide is there is the desktop's business too.
    SetUpLinkWindow(this, ui->lnkWeb, ui->imgPDF, ui->btnChiudi, &HelpTopics::guideCommand, ui->txtGuida);
}

TfrmGuida::~TfrmGuida() = default;

void TfrmGuida::ShowTopic(const HelpTopicText &topic)
{
    ui->lblTitolo->setText(topic.title);
    ui->lblTitolo->adjustSize();
    ui->txtGuida->setPlainText(topic.text());
}

void TfrmGuida::FormShow()
{
    CentreWindow(this);
}

void ShowHelp(HelpTopic topic, QWidget *parent)
{
    TfrmGuida guida(parent);
    // Title and text go in before the window opens; it lives on this stack frame and is destroyed
    // on return.
    guida.ShowTopic(HelpTopics::topic(topic));
    ModalDialog::open(guida);
}
