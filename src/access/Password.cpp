#include "access/Password.h"

#include "access/PasswordCheck.h"
#include "access/SessionPassword.h"
#include "platform/MessageDlg.h"
#include "ui_Password.h"
#include "widgets/Colours.h"
#include "widgets/FormBehaviours.h"
#include "widgets/FormFonts.h"
#include "widgets/KeyboardCommands.h"

#include <QCloseEvent>

TfrmPassword::TfrmPassword(QWidget *parent)
    : GradientForm(Colours::SteelBlue, Colours::GradientEnd, parent), ui(std::make_unique<Ui::TfrmPassword>())
{
    ui->setupUi(this);
    ApplyFontPixelSizes(this);
    SetUpFixedWindow(this, 388, 405);
    setContainer(ui->panContainer);

    (new FocusFrames(this))->add(ui->txtPassword, ui->effPassword);
    new EnableWhenFilled(ui->cmdOK, {ui->txtPassword}, this);
    new EnterRuns(
        ui->txtPassword, [this] { cmdOKClick(); }, this);
    connect(ui->cmdOK, &QPushButton::clicked, this, &TfrmPassword::cmdOKClick);
    connect(ui->cmdEsci, &QPushButton::clicked, this, &TfrmPassword::cmdEsciClick);
    connect(ui->btnCambiaPassword, &QPushButton::clicked, this, &TfrmPassword::changeRequested);
    // Enter on a focused button presses it, as Space does.
    (new KeyboardCommands(this))->setTabOrder({ui->txtPassword, ui->cmdOK, ui->cmdEsci, ui->btnCambiaPassword});
}

TfrmPassword::~TfrmPassword() = default;

void TfrmPassword::ReturnFromChange()
{
    ui->txtPassword->clear();
    ui->lblMemory->clear();
    // The change of password may have replaced the initial password: the
    // notice could now mislead.
    ui->lblAvviso->hide();
    ui->txtPassword->setFocus();
}

QString TfrmPassword::PasswordFileRestoredNotice()
{
    return QStringLiteral("Il file della password mancava ed è stato ricreato: vale di nuovo la password iniziale.");
}

void TfrmPassword::ShowPasswordFileRestored()
{
    ui->lblAvviso->setText(PasswordFileRestoredNotice());
    ui->lblAvviso->show();
}

void TfrmPassword::FormShow()
{
    CentreWindow(this);
    ui->txtPassword->setFocus();
}

void TfrmPassword::closeEvent(QCloseEvent *event)
{
    if (m_closing)
        event->accept();
    else
        event->ignore();
}

void TfrmPassword::cmdOKClick()
{
    // The password is checked against a hash read afresh from the password
    // file; neither the typed text nor the stored value passes through
    // lblMemory.
    const std::optional<bool> correct = CheckTypedPassword(ui->txtPassword->text(), this);
    if (!correct)
        return;
    if (*correct) {
        // The login is never shown again in this run. Only the password's
        // comparison form stays, in locked memory, for the keys of the
        // encrypted diaries; the edit keeps nothing.
        SessionPassword::set(ui->txtPassword->text());
        ui->txtPassword->clear();
        emit loggedIn();
        return;
    }
    MessageDlg::plain(QStringLiteral("Attenzione: password errata."), this);
    ui->txtPassword->clear();
    ui->txtPassword->setFocus();
}

void TfrmPassword::cmdEsciClick()
{
    m_closing = true;
    close();
    emit exitRequested();
}
