/*
 * Runs the change of the access password from a form with three edits. FormShow empties the form,
 * and cmdOKClick checks the old password, then the confirmation, and only then calls
 * PasswordChange::run, whose result decides which messages follow. A failed check or an exception
 * leaves the form open for another try, while a finished change closes it. Closing goes through
 * closeEvent, which empties the edits before it emits closed().
 */
#include "access/CambiaPassword.h"

#include "access/PasswordChange.h"
#include "access/PasswordFile.h"
#include "access/SessionPassword.h"
#include "platform/MessageDlg.h"
#include "platform/ProgramFolder.h"
#include "platform/Text.h"
#include "platform/WaitCursor.h"
#include "ui_CambiaPassword.h"
#include "widgets/Colours.h"
#include "widgets/FormBehaviours.h"
#include "widgets/FormFonts.h"
#include "widgets/KeyboardCommands.h"

#include <QCloseEvent>
#include <QProgressDialog>

TfrmCambiaPassword::TfrmCambiaPassword(QWidget *parent)
    : GradientForm(Colours::SteelBlue, Colours::GradientEnd, parent), ui(std::make_unique<Ui::TfrmCambiaPassword>())
{
    ui->setupUi(this);
    // The widgets exist only after setupUi, so the font, window and container steps have to follow
    // it.
    ApplyFontPixelSizes(this);
    SetUpFixedWindow(this, 411, 418);
    setContainer(ui->panContainer);

    auto *frames = new FocusFrames(this);
    frames->add(ui->txtPasswordOld, ui->effPasswordOld);
    frames->add(ui->txtPasswordNew, ui->effPasswordNew);
    frames->add(ui->txtConferma, ui->effConferma);
    // Enter only moves along the ring of the three edits; it never runs the
    // change.
    new EnterRing({ui->txtPasswordOld, ui->txtPasswordNew, ui->txtConferma}, this);
    // cmdOKClick has no check of its own for empty edits; it relies on the button staying disabled
    // until the three are filled.
    new EnableWhenFilled(ui->cmdOK, {ui->txtPasswordOld, ui->txtPasswordNew, ui->txtConferma}, this);
    connect(ui->cmdOK, &QPushButton::clicked, this, &TfrmCambiaPassword::cmdOKClick);
    connect(ui->cmdEsci, &QPushButton::clicked, this, &QWidget::close);
    // Enter on a focused button presses it, as Space does.
    (new KeyboardCommands(this))
        ->setTabOrder({ui->txtPasswordOld, ui->txtPasswordNew, ui->txtConferma, ui->cmdEsci, ui->cmdOK});
}

// Defined here because the header only forward-declares the Ui class, and the unique_ptr needs the
// complete type to delete it.
TfrmCambiaPassword::~TfrmCambiaPassword() = default;

void TfrmCambiaPassword::FormShow()
{
    CentreWindow(this);
    // The form object can be shown more than once, so nothing from an earlier showing may remain.
    clearEdits();
    ui->txtPasswordOld->setFocus();
}

void TfrmCambiaPassword::closeEvent(QCloseEvent *event)
{
    // The passwords typed here have no use once the screen is left.
    clearEdits();
    // The edits are already empty when closed() goes out, so a slot connected to it cannot read
    // the passwords from them.
    event->accept();
    emit closed();
}

void TfrmCambiaPassword::clearEdits()
{
    ui->txtPasswordOld->clear();
    ui->txtPasswordNew->clear();
    ui->txtConferma->clear();
    ui->lblMemory->clear();
}

QString TfrmCambiaPassword::doneMessage(const QStringList &oldStillOpens)
{
    // The base sentence stands alone when the list is empty; with two diaries a and b, the added
    // paragraph ends in "a, b.".
    QString done = QStringLiteral("Modifica della password completata con successo.");
    if (!oldStillOpens.isEmpty())
        done += QStringLiteral("\r\n\r\nLa vecchia password apre ancora questi diari cifrati finché non vengono "
                               "riaperti con la nuova: %1.")
                    .arg(oldStillOpens.join(QStringLiteral(", ")));
    return done;
}

void TfrmCambiaPassword::cmdOKClick()
{
    const QString failure = QStringLiteral("Attenzione: si è verificato un errore durante la procedura di modifica "
                                           "della password. Si consiglia di reinstallare il software.");
    bool oldCorrect = false;
    // An exception here means the check could not be made, which is kept apart from a wrong
    // password: the edits keep their text and the general failure message is shown.
    try {
        oldCorrect = CheckAccessPassword(ui->txtPasswordOld->text());
    } catch (const std::exception &) {
        MessageDlg::plain(failure, this);
        return;
    }
    if (!oldCorrect) {
        MessageDlg::plain(QStringLiteral("Attenzione: vecchia password errata."), this);
        ui->txtPasswordOld->clear();
        ui->txtPasswordOld->setFocus();
        return;
    }
    // The confirmation must match exactly, letter case included.
    if (Trim(ui->txtPasswordNew->text()) != Trim(ui->txtConferma->text())) {
        MessageDlg::plain(QStringLiteral("Attenzione: la nuova password non è stata confermata correttamente. "
                                         "E' necessario reinserire entrambi i valori."),
                          this);
        // The old password has passed its check and stays, so only the two new values are typed
        // again.
        ui->txtPasswordNew->clear();
        ui->txtConferma->clear();
        ui->txtPasswordNew->setFocus();
        return;
    }
    // The keys of the encrypted diaries follow the password.
    PasswordChange::Result result;
    // The wait cursor and the progress dialog live inside this block, so both are gone before any
    // of the messages below opens, on success and on an exception alike.
    try {
        WaitCursor wait;
        QProgressDialog progress(QStringLiteral("Aggiornamento delle chiavi dei diari cifrati..."), QString(), 0, 0,
                                 this);
        // A window-modal progress dialog handles pending events inside setValue, so it repaints
        // during the run while input to this form stays blocked.
        progress.setWindowModality(Qt::WindowModal);
        // A change that is expected to end within half a second shows no dialog.
        progress.setMinimumDuration(500);
        result = PasswordChange::run(ProgramFolder::path(), ui->txtPasswordOld->text(), ui->txtPasswordNew->text(),
                                     [&progress](PasswordChange::Step step, int done, int total) {
                                         // Only the NewSlots step has a count to show. Until its
                                         // first report the range is 0 to 0, which Qt draws as a
                                         // busy bar without a percentage.
                                         if (step != PasswordChange::Step::NewSlots)
                                             return;
                                         progress.setMaximum(total);
                                         progress.setValue(done);
                                     });
    } catch (const std::exception &) {
        MessageDlg::plain(failure, this);
        return;
    }
    MessageDlg::plain(doneMessage(result.oldStillOpens), this);
    // The length counts only when some diary key was rewrapped, as the warning speaks of encrypted
    // diaries alone. It is read after the run, from the session's password and not from the edit.
    if (result.rewrapped > 0 && PasswordLength(SessionPassword::comparisonForm()) < EncryptionMinimumLength)
        MessageDlg::warning(QStringLiteral("Attenzione: la nuova password ha meno di %1 caratteri. I diari cifrati "
                                           "sono protetti quanto la password che li apre: una password così corta li "
                                           "rende più facili da aprire per chi ne ha una copia.")
                                .arg(EncryptionMinimumLength),
                            this);
    if (!result.keptTheirOwn.isEmpty())
        MessageDlg::plain(QStringLiteral("I testi riservati di questi diari cifrati restano legati alla password "
                                         "con cui erano stati cifrati, che non è quella appena sostituita: %1.")
                              .arg(result.keptTheirOwn.join(QStringLiteral(", "))),
                          this);
    // Reached only after a completed change; closeEvent then clears the typed passwords.
    close();
}
