#include "storage/CreaArchivio.h"

#include "access/InitialPassword.h"
#include "access/SessionPassword.h"
#include "help/Guida.h"
#include "platform/ErrorReport.h"
#include "platform/IoError.h"
#include "platform/MessageDlg.h"
#include "platform/ProgramFolder.h"
#include "platform/Text.h"
#include "storage/Catalogue.h"
#include "storage/EncryptionNotices.h"
#include "ui_CreaArchivio.h"
#include "widgets/Colours.h"
#include "widgets/FormFonts.h"
#include "widgets/KeyboardCommands.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QKeyEvent>

namespace {

QString EncryptedConfirmation()
{
    return QStringLiteral("Il nuovo diario sarà cifrato: i suoi testi riservati si potranno leggere solo con la "
                          "password di accesso. ") +
           EncryptionNotices::forgottenPassword() +
           QStringLiteral("\r\n\r\nSi conferma la creazione del diario cifrato?");
}

bool IsOneFilteredCharacter(const QString &text)
{
    return text.size() == 1 && TfrmCreaArchivio::IsFilteredCharacter(text.front());
}

} // namespace

TfrmCreaArchivio::TfrmCreaArchivio(QWidget *parent)
    : GradientForm(Colours::WorkTop, Colours::GradientEnd, parent), ui(std::make_unique<Ui::TfrmCreaArchivio>())
{
    ui->setupUi(this);
    ApplyFontPixelSizes(this);
    setContainer(ui->panContainer);
    ui->txtFile->setMaxLength(250);
    ui->txtFile->installEventFilter(this);

    connect(ui->btnApplica, &QAbstractButton::clicked, this, &TfrmCreaArchivio::btnApplicaClick);
    connect(ui->chkCifra, &QAbstractButton::clicked, this, &TfrmCreaArchivio::chkCifraClick);
    connect(ui->btnAnnulla, &QAbstractButton::clicked, this, &QWidget::close);
    connect(ui->imgGuida, &QAbstractButton::clicked, this, [this] { ShowHelp(HelpTopic::Diari, this); });

    // The name and its choice first, then the commands in reading order.
    auto *keys = new KeyboardCommands(this);
    keys->setTabOrder({ui->txtFile, ui->chkCifra, ui->imgGuida, ui->btnAnnulla, ui->btnApplica});
    keys->setShortcut(ui->imgGuida, Qt::Key_F1);
}

TfrmCreaArchivio::~TfrmCreaArchivio() = default;

bool TfrmCreaArchivio::IsFilteredCharacter(QChar c)
{
    static const QString filtered = QStringLiteral("\"*/:<>?\\\u00B0\u00C7\u00D1\u00E7\u00F1");
    return filtered.contains(c);
}

void TfrmCreaArchivio::FormShow()
{
    ui->txtFile->clear();
    ui->chkCifra->setChecked(false);
    ui->txtFile->setFocus();
}

// A diary encrypted under a password that anyone can read on the login
// screen would only look protected.
void TfrmCreaArchivio::chkCifraClick(bool checked)
{
    if (!checked)
        return;
    try {
        const EncryptionBar bar = EncryptionBarNow();
        if (bar == EncryptionBar::None)
            return;
        ui->chkCifra->setChecked(false);
        MessageDlg::warning(EncryptionNotices::refusalFor(bar), this);
    } catch (const std::exception &error) {
        ui->chkCifra->setChecked(false);
        ReportError(error);
    }
}

void TfrmCreaArchivio::closeEvent(QCloseEvent *event)
{
    event->accept();
    emit closed();
}

// Typing one of the filtered characters into the name field does nothing at
// all; pasted text is not looked at here (the name is checked before any
// file is created).
bool TfrmCreaArchivio::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->txtFile) {
        if (event->type() == QEvent::KeyPress && IsOneFilteredCharacter(static_cast<QKeyEvent *>(event)->text()))
            return true;
        if (event->type() == QEvent::InputMethod) {
            const auto *input = static_cast<QInputMethodEvent *>(event);
            if (input->preeditString().isEmpty() && IsOneFilteredCharacter(input->commitString()))
                return true;
        }
    }
    return GradientForm::eventFilter(watched, event);
}

void TfrmCreaArchivio::btnApplicaClick()
{
    // The screen has no message of its own for a name the file system
    // refuses: that goes to the general error report, and the screen stays
    // with the name as typed.
    try {
        CreaDiario();
    } catch (const std::exception &error) {
        ReportError(error);
    }
}

void TfrmCreaArchivio::CreaDiario()
{
    ui->lblFile->clear();
    const QString name = Trim(ui->txtFile->text());
    if (name.isEmpty()) {
        MessageDlg::warning(QStringLiteral("Attenzione: per creare il nuovo diario è necessario indicare il suo nome."),
                            this);
        ui->txtFile->setFocus();
        return;
    }

    const QString folder = ProgramFolder::path();
    const QString path = Catalogue::archivePathOf(folder, name);
    ui->lblFile->setText(path);

    // Checked before anything on disk is even looked at, so that a pasted
    // "../x" or "/tmp/x" can neither create nor probe a file outside the
    // program folder.
    const QString refusal = Catalogue::nameRefusal(folder, name);
    if (!refusal.isEmpty()) {
        ReportError(IoError(refusal));
        return;
    }

    if (QFileInfo::exists(path)) {
        MessageDlg::warning(
            QStringLiteral("Attenzione: il nome del diario indicato è già stato utilizzato in precedenza.\r\n\r\n"
                           "Inserire un nome diverso oppure, se si desidera aprire un diario già creato, premere il "
                           "pulsante Apri diario esistente."),
            this);
        return;
    }

    if (ui->chkCifra->isChecked()) {
        if (!MessageDlg::confirm(EncryptedConfirmation(), this))
            return;
        Catalogue::createEncryptedArchive(path, SessionPassword::comparisonForm());
    } else {
        Catalogue::createEmptyArchive(path);
    }
    MessageDlg::information(QStringLiteral("Il file di archivio relativo al nuovo diario è stato creato con "
                                           "successo.\r\n\r\nE' ora possibile visualizzarlo nell'elenco dei diari "
                                           "esistenti."),
                            this);
    close();
}
