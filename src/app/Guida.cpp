/*
 * Shows one help topic in a fixed-size window with a link to the full guide. ShowHelp() builds the
 * window, fills it through ShowTopic() and then opens it, so the text is in place before it
 * appears.
 */
#include "app/Guida.h"

#include "platform/ModalDialog.h"
#include "platform/OpenURL.h"
#include "ui_Guida.h"
#include "widgets/Colours.h"
#include "widgets/FormBehaviours.h"
#include "widgets/FormFonts.h"
#include "widgets/KeyboardCommands.h"

#include <QShowEvent>

TfrmGuida::TfrmGuida(QWidget *parent)
    : GradientDialog(Colours::SteelBlue, Colours::GradientEnd, parent), ui(std::make_unique<Ui::TfrmGuida>())
{
    ui->setupUi(this);
    ApplyFontPixelSizes(this);
    SetUpFixedWindow(this, 670, 572);
    setContainer(ui->panContainer);

    ui->lnkWeb->adjustSize();
    ui->lnkWeb->followPressesOf(ui->imgPDF);
    connect(ui->lnkWeb, &QAbstractButton::clicked, this, &TfrmGuida::lnkWebClick);
    connect(ui->imgPDF, &QAbstractButton::clicked, this, &TfrmGuida::lnkWebClick);
    connect(ui->btnChiudi, &QPushButton::clicked, this, &QDialog::accept);

    auto *keys = new KeyboardCommands(this);
    keys->setTabOrder({ui->txtGuida, ui->imgPDF, ui->lnkWeb, ui->btnChiudi});
    keys->setShortcut(ui->btnChiudi, Qt::Key_Escape);
}

TfrmGuida::~TfrmGuida() = default;

void TfrmGuida::ShowTopic(const HelpTopicText &topic)
{
    ui->lblTitolo->setText(topic.title);
    // The label is resized after its text changes, as titles differ in length.
    ui->lblTitolo->adjustSize();
    ui->txtGuida->setPlainText(topic.text());
}

void TfrmGuida::showEvent(QShowEvent *event)
{
    GradientDialog::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored; centring then would move a window the user had placed.
    if (!event->spontaneous())
        CentreWindow(this);
}

void TfrmGuida::lnkWebClick()
{
    ui->lnkWeb->setColour(LinkText::RestColour);
    // Whether the guide is there, and whether anything can open it, is the
    // desktop's business: the window stays as it is either way.
    TMisc::Open(HelpTopics::GuideCommand());
}

void ShowHelp(HelpTopic topic, QWidget *parent)
{
    TfrmGuida guida(parent);
    // The dialog lives on the stack, so it is gone once open() returns and each request starts
    // with a new one.
    guida.ShowTopic(HelpTopics::Topic(topic));
    ModalDialog::open(guida);
}
