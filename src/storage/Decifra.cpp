/*
 * A password prompt that is accepted only when CheckTypedPassword confirms the typed text; the OK
 * button and Enter both run btnOKClick, and each way of ending passes through done, which empties
 * the field.
 */
#include "storage/Decifra.h"

#include "access/PasswordCheck.h"
#include "platform/MessageDlg.h"
#include "ui_Decifra.h"
#include "widgets/Colours.h"
#include "widgets/FormBehaviours.h"
#include "widgets/FormFonts.h"

TfrmDecifra::TfrmDecifra(const QString &diaryName, QWidget *parent)
    : GradientDialog(Colours::SteelBlue, Colours::GradientEnd, parent), ui(std::make_unique<Ui::TfrmDecifra>())
{
    ui->setupUi(this);
    ApplyFontPixelSizes(this);
    SetUpFixedWindow(this, 460, 170);
    ui->lblMessaggio->setText(
        QStringLiteral("Per decifrare il diario \"%1\" digitare la password di accesso:").arg(diaryName));

    connect(ui->btnOK, &QAbstractButton::clicked, this, &TfrmDecifra::btnOKClick);
    connect(ui->btnAnnulla, &QAbstractButton::clicked, this, &QDialog::reject);
    new EnableWhenFilled(ui->btnOK, {ui->txtPassword}, this);
    new EnterRuns(
        ui->txtPassword, [this] { btnOKClick(); }, this);
    setTabOrder(ui->txtPassword, ui->btnOK);
    setTabOrder(ui->btnOK, ui->btnAnnulla);
}

TfrmDecifra::~TfrmDecifra() = default;

void TfrmDecifra::FormShow()
{
    CentreWindow(this, parentWidget());
    ui->txtPassword->setFocus();
}

void TfrmDecifra::btnOKClick()
{
    // Three answers: no value means the check could not be made and closes the window as a
    // refusal, true accepts, and false keeps the window open with an empty field for another try.
    const std::optional<bool> right = CheckTypedPassword(ui->txtPassword->text(), this);
    if (!right) {
        reject(); // the box has said why: nothing can be checked now
        return;
    }
    if (*right) {
        accept();
        return;
    }
    MessageDlg::warning(QStringLiteral("Attenzione: password errata."), this);
    ui->txtPassword->clear();
    ui->txtPassword->setFocus();
}

// accept and reject both end here in QDialog, so clearing the field in this one place covers
// success and cancellation alike.
void TfrmDecifra::done(int result)
{
    ui->txtPassword->clear();
    GradientDialog::done(result);
}
