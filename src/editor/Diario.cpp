#include "editor/Diario.h"

#include "access/PasswordFile.h"
#include "app/Avvio.h"
#include "app/Screens.h"
#include "editor/EditorDefaults.h"
#include "platform/Clock.h"
#include "platform/FormatSettings.h"
#include "platform/IoError.h"
#include "platform/MessageDlg.h"
#include "platform/StatusHints.h"
#include "platform/Text.h"
#include "storage/Page.h"
#include "ui_Diario.h"

#include <QCloseEvent>
#include <QKeyEvent>

namespace {

const QString AccessMessage = QStringLiteral(
    "Attenzione: il sistema non permette di accedere all'archivio.\n\r\n\rAccertarsi di possedere i privilegi "
    "di scrittura nella cartella di installazione del programma.");
const QString EmptyArchiveMessage = QStringLiteral("L'archivio non contiene nessuna scheda.");
const QString WrongPasswordMessage = QStringLiteral("Attenzione: password errata.");
const QString PasswordReadMessage =
    QStringLiteral("Attenzione: si è verificato un errore durante la procedura di lettura della password. "
                   "Si consiglia di reinstallare il software.");

// The focus highlight of the one-line page fields.
const QString FieldStyle = QStringLiteral("QLineEdit { background-color: #F0F8FF; border: 1px solid #87CEEB; }"
                                          "QLineEdit:focus { background-color: #FFFF00; }");

bool isEnter(const QKeyEvent *key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

} // namespace

TfrmDiario::TfrmDiario(QWidget *parent)
    : GradientForm(QColor(0x42, 0x7A, 0xA8), Qt::white, parent), ui(std::make_unique<Ui::TfrmDiario>())
{
    ui->setupUi(this);
    setContainer(ui->panContainer);
    FormatSettings::apply();

    // Input limits equal the text bytes of each field of the page record.
    ui->txtAutore->setMaxLength(50);
    ui->txtTitolo->setMaxLength(120);
    ui->txtData->setMaxLength(10);
    ui->txtLuogo->setMaxLength(50);
    ui->txtDestinatario->setMaxLength(120);
    ui->txtNote->setMaxLength(250);

    m_ring = {ui->txtAutore, ui->txtTitolo, ui->txtData, ui->txtLuogo, ui->txtDestinatario, ui->txtNote};
    for (QLineEdit *edit : std::as_const(m_ring)) {
        edit->setStyleSheet(FieldStyle);
        edit->installEventFilter(this);
    }
    ui->txtPassword->installEventFilter(this);

    connect(ui->txtTesto, &QPlainTextEdit::textChanged, this, [this] {
        // The reserved text holds at most 5000 characters.
        constexpr int Limit = 5000;
        const QString text = ui->txtTesto->toPlainText();
        if (text.size() > Limit) {
            QTextCursor cursor = ui->txtTesto->textCursor();
            const int position = std::min(cursor.position(), Limit);
            ui->txtTesto->setPlainText(text.left(Limit));
            cursor = ui->txtTesto->textCursor();
            cursor.setPosition(position);
            ui->txtTesto->setTextCursor(cursor);
        }
    });

    connect(ui->cmdNuovo, &QAbstractButton::clicked, this, &TfrmDiario::cmdNuovoClick);
    connect(ui->cmdSalva, &QAbstractButton::clicked, this, &TfrmDiario::cmdSalvaClick);
    connect(ui->cmdPrimo, &QAbstractButton::clicked, this, [this] { browse(BrowseCommand::First); });
    connect(ui->cmdIndietro, &QAbstractButton::clicked, this, [this] { browse(BrowseCommand::Previous); });
    connect(ui->cmdAvanti, &QAbstractButton::clicked, this, [this] { browse(BrowseCommand::Next); });
    connect(ui->cmdUltimo, &QAbstractButton::clicked, this, [this] { browse(BrowseCommand::Last); });
    connect(ui->cmdAnteprima, &QAbstractButton::clicked, this, &TfrmDiario::cmdAnteprimaClick);
    connect(ui->cmdStampa, &QAbstractButton::clicked, this, &TfrmDiario::cmdStampaClick);
    connect(ui->cmdEsci, &QAbstractButton::clicked, this, &QWidget::close);
    connect(ui->btnNascondi, &QAbstractButton::clicked, this, &TfrmDiario::btnNascondiClick);
    connect(ui->cmdOK, &QAbstractButton::clicked, this, &TfrmDiario::cmdOKClick);
    connect(ui->txtPassword, &QLineEdit::textChanged, this, &TfrmDiario::updateOkButton);

    setupStatusHints();
    setReservedTextHidden(true);
}

TfrmDiario::~TfrmDiario() = default;

void TfrmDiario::setupStatusHints()
{
    auto *hints = new StatusHints(ui->panInfo, this);
    const std::pair<QWidget *, QString> commands[] = {
        {ui->cmdNuovo, QStringLiteral("Prepara la schermata per l'inserimento di una nuova scheda.")},
        {ui->cmdSalva, QStringLiteral("Salva la scheda corrente in archivio.")},
        {ui->cmdTrova, QStringLiteral("Trova una scheda in archivio.")},
        {ui->cmdAnteprima, QStringLiteral("Visualizza l'anteprima di stampa della scheda corrente.")},
        {ui->cmdStampa, QStringLiteral("Stampa la scheda corrente.")},
        {ui->cmdPrimo, QStringLiteral("Visualizza la prima scheda in archivio.")},
        {ui->cmdIndietro, QStringLiteral("Visualizza la scheda precedente in archivio.")},
        {ui->cmdAvanti, QStringLiteral("Visualizza la scheda successiva in archivio.")},
        {ui->cmdUltimo, QStringLiteral("Visualizza l'ultima scheda in archivio.")},
        {ui->cmdExcel, QStringLiteral("Esporta le schede in archivio in un file di Microsoft Excel.")},
        {ui->cmdNonPagati, QStringLiteral("Visualizza l'elenco delle pagine del diario da completare.")},
        {ui->cmdGuida, QStringLiteral("Visualizza la pagina della guida in linea sensibile al contesto.")},
        {ui->cmdEsci, QStringLiteral("Esci da questa schermata di lavoro.")},
        {ui->chkCompletato,
         QStringLiteral("Spunta questa casella per annotare che la pagina del diario è stata completata.")},
    };
    for (const auto &[command, hint] : commands)
        hints->addCommand(command, hint);

    const QList<QWidget *> backdrops = {
        this,
        ui->panContainer,
        ui->bkgTile01,
        ui->bkgTile02,
        ui->bkgTile03,
        ui->bkgTile04,
        ui->bkgTile05,
        ui->bkgTile06,
        ui->bkgTile07,
        ui->bkgArea,
        ui->bkgTitolo,
        ui->lblNome,
        ui->bkgCampi,
        ui->bkgTesto01,
        ui->bkgNote,
        ui->bkgStato,
        ui->panTesto,
        ui->bkgTesto,
        ui->bkgNascondi,
        ui->panPassword,
        ui->bkgPassword,
        ui->icoLogo,
        ui->icoIstruzioni,
        ui->shpTitolo,
        ui->icoCompletato,
    };
    for (QWidget *backdrop : backdrops)
        hints->addBackdrop(backdrop);
}

void TfrmDiario::ShowDiary(const QString &archivePath, const QString &diaryName)
{
    lblFile = archivePath;
    ui->lblNome->setText(diaryName);
    Screens::Show(this);
}

QString TfrmDiario::DiaryName() const
{
    return ui->lblNome->text();
}

QString TfrmDiario::RecordNumberText() const
{
    return ui->lblPosizione->text();
}

bool TfrmDiario::ReservedTextHidden() const
{
    return ui->panTesto->isHidden();
}

void TfrmDiario::showEvent(QShowEvent *event)
{
    GradientForm::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TfrmDiario::FormShow()
{
    const EditorDefaults defaults = ReadEditorDefaults();
    ui->txtAutore->setText(defaults.autore);
    ui->txtLuogo->setText(defaults.luogo);
    PreparaNuovaScheda();
}

void TfrmDiario::closeEvent(QCloseEvent *event)
{
    try {
        WriteEditorDefaults({Trim(ui->txtAutore->text()), Trim(ui->txtLuogo->text())});
    } catch (const std::exception &) {
        // The defaults are a convenience: losing them must not keep the user here.
    }
    event->accept();
    Screens::HandOver(this, Screens::Avvio());
}

void TfrmDiario::PreparaNuovaScheda()
{
    const QDate today = Clock::today();
    ui->txtTitolo->clear();
    ui->txtData->setText(today.toString(u"dd") + u'/' + today.toString(u"MM") + u'/' + today.toString(u"yyyy"));
    ui->txtTesto->clear();
    ui->txtDestinatario->clear();
    ui->txtNote->clear();
    ui->chkCompletato->setChecked(false);
    ui->lblPosizione->clear();
    setReservedTextHidden(true);
    ui->txtTitolo->setFocus();
}

void TfrmDiario::ShowPage(const TScheda &record, int recordNumber)
{
    const Page page = Page::FromRecord(record);
    ui->txtAutore->setText(page.Autore);
    ui->txtTitolo->setText(page.Titolo);
    ui->txtData->setText(page.Data);
    ui->txtLuogo->setText(page.Luogo);
    setReservedText(page.Testo);
    ui->txtDestinatario->setText(page.Destinatario);
    ui->txtNote->setText(page.Note);
    switch (CompletedStateOf(page.Completato)) {
    case CompletedState::Yes:
        ui->chkCompletato->setChecked(true);
        break;
    case CompletedState::No:
        ui->chkCompletato->setChecked(false);
        break;
    case CompletedState::Unknown:
        break;
    }
    ui->lblPosizione->setText(QString::number(recordNumber));
}

// The archive keeps line breaks as CR LF; the edit works with bare LF.
QString TfrmDiario::reservedText() const
{
    return ui->txtTesto->toPlainText().replace(u'\n', QStringLiteral("\r\n"));
}

void TfrmDiario::setReservedText(const QString &archiveText)
{
    QString text = archiveText;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    ui->txtTesto->setPlainText(text);
}

void TfrmDiario::cmdNuovoClick()
{
    PreparaNuovaScheda();
}

void TfrmDiario::browse(BrowseCommand command)
{
    try {
        Archive archive = Archive::OpenArchive(lblFile);
        const int count = archive.RecordCount();
        archive.CloseArchive();
        const BrowseStep step = Browse(command, ui->lblPosizione->text(), count);
        if (step.clearPosition)
            ui->lblPosizione->clear();
        if (step.emptyArchive)
            MessageDlg::information(EmptyArchiveMessage, this);
        if (step.page != 0)
            ShowPage(ReadPage(lblFile, step.page), step.page);
    } catch (const std::exception &) {
        MessageDlg::error(AccessMessage, this);
    }
}

void TfrmDiario::cmdSalvaClick()
{
    const std::pair<QLineEdit *, QString> mandatory[] = {
        {ui->txtAutore,
         QStringLiteral("Attenzione: per salvare la scheda è necessario indicare l'autore della pagina.")},
        {ui->txtTitolo,
         QStringLiteral("Attenzione: per salvare la scheda è necessario indicare il titolo della pagina.")},
        {ui->txtData, QStringLiteral("Attenzione: per salvare la scheda è necessario indicare la data di "
                                     "compilazione della pagina.")},
    };
    for (const auto &[field, warning] : mandatory) {
        if (Trim(field->text()).isEmpty()) {
            MessageDlg::warning(warning, this);
            field->setFocus();
            return;
        }
    }

    try {
        const TScheda record = shownPage().ToRecord(ui->chkCompletato->isChecked());
        const QString position = Trim(ui->lblPosizione->text());
        int number = 0; // a new page goes after the last one
        if (!position.isEmpty()) {
            bool ok = false;
            number = position.toInt(&ok);
            if (!ok || number < 1)
                throw IoError(QStringLiteral("La pagina %1 non esiste più nell'archivio.").arg(position));
        }
        const int saved = SavePage(lblFile, record, number);
        ui->lblPosizione->setText(QString::number(saved));
        MessageDlg::information(
            number != 0 ? QStringLiteral("Le modifiche apportate alla scheda corrente sono state salvate in archivio.")
                        : QStringLiteral("La scheda corrente è stata inserita in archivio."),
            this);
    } catch (const std::exception &) {
        MessageDlg::plain(AccessMessage, this);
    }
}

Page TfrmDiario::shownPage() const
{
    Page page;
    page.Autore = ui->txtAutore->text();
    page.Titolo = ui->txtTitolo->text();
    page.Data = ui->txtData->text();
    page.Luogo = ui->txtLuogo->text();
    page.Testo = reservedText();
    page.Destinatario = ui->txtDestinatario->text();
    page.Note = ui->txtNote->text();
    return page;
}

void TfrmDiario::cmdAnteprimaClick()
{
    if (ReservedTextHidden()) {
        MessageDlg::warning(QStringLiteral("Attenzione: rendere visibile il testo nascosto prima di visualizzare "
                                           "l'anteprima di stampa."),
                            this);
        return;
    }
    // The print preview comes with its own screen.
}

void TfrmDiario::cmdStampaClick()
{
    if (ReservedTextHidden()) {
        MessageDlg::warning(
            QStringLiteral("Attenzione: rendere visibile il testo nascosto prima di eseguire la stampa."), this);
        return;
    }
    // Printing comes with its own screen.
}

void TfrmDiario::setReservedTextHidden(bool hidden)
{
    ui->panTesto->setHidden(hidden);
    ui->panPassword->setHidden(!hidden);
    if (hidden)
        ui->txtPassword->clear();
}

void TfrmDiario::btnNascondiClick()
{
    setReservedTextHidden(true);
}

void TfrmDiario::updateOkButton()
{
    ui->cmdOK->setEnabled(!Trim(ui->txtPassword->text()).isEmpty());
}

void TfrmDiario::cmdOKClick()
{
    bool correct = false;
    try {
        correct = CheckAccessPassword(ui->txtPassword->text());
    } catch (const std::exception &) {
        MessageDlg::plain(PasswordReadMessage, this);
        return;
    }
    if (correct) {
        // The typed password is not kept once it has done its job.
        ui->txtPassword->clear();
        setReservedTextHidden(false);
        ui->txtTesto->setFocus();
    } else {
        MessageDlg::warning(WrongPasswordMessage, this);
        ui->txtPassword->clear();
        ui->txtPassword->setFocus();
    }
}

bool TfrmDiario::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyRelease && watched == ui->txtPassword)
        updateOkButton();
    if (event->type() != QEvent::KeyPress)
        return GradientForm::eventFilter(watched, event);

    const auto *key = static_cast<QKeyEvent *>(event);
    if (!isEnter(key))
        return GradientForm::eventFilter(watched, event);
    if (watched == ui->txtPassword) {
        if (!Trim(ui->txtPassword->text()).isEmpty())
            cmdOKClick();
        return true;
    }
    const qsizetype index = m_ring.indexOf(static_cast<QLineEdit *>(watched));
    if (index >= 0) {
        m_ring.at((index + 1) % m_ring.size())->setFocus();
        return true;
    }
    return GradientForm::eventFilter(watched, event);
}
