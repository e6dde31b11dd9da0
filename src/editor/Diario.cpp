#include "editor/Diario.h"

#include "access/PasswordCheck.h"
#include "editor/EditorDefaults.h"
#include "help/Guida.h"
#include "lists/Segnalati.h"
#include "lists/TrovaPagina.h"
#include "output/AnteprimaPagina.h"
#include "output/ExpDiario.h"
#include "output/StampaPagina.h"
#include "output/StampaRiepilogo.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/MessageDlg.h"
#include "platform/ModalDialog.h"
#include "platform/Text.h"
#include "platform/WaitCursor.h"
#include "storage/Archive.h"
#include "ui_Diario.h"
#include "widgets/Colours.h"
#include "widgets/FormBehaviours.h"
#include "widgets/FormFonts.h"
#include "widgets/KeyboardCommands.h"
#include "widgets/StatusHints.h"

#include <QCloseEvent>

namespace {

const QString EmptyArchiveMessage = QStringLiteral("L'archivio non contiene nessuna scheda.");

// The focus highlight of the one-line page fields.
const QString FieldStyle = QStringLiteral("QLineEdit { background-color: %1; border: 1px solid %2; }"
                                          "QLineEdit:focus { background-color: %3; }")
                               .arg(Colours::RestFill.name(), Colours::FieldFrame.name(), Colours::FocusFill.name());

} // namespace

TfrmDiario::TfrmDiario(QWidget *parent)
    : GradientForm(Colours::WorkTop, Colours::GradientEnd, parent), ui(std::make_unique<Ui::TfrmDiario>())
{
    ui->setupUi(this);
    ApplyFontPixelSizes(this);
    setContainer(ui->panContainer);

    // Input limits equal the text bytes of each field of the page record.
    const std::pair<QLineEdit *, Field> fields[] = {
        {ui->txtAutore, Field::Autore},
        {ui->txtTitolo, Field::Titolo},
        {ui->txtData, Field::Data},
        {ui->txtLuogo, Field::Luogo},
        {ui->txtDestinatario, Field::Destinatario},
        {ui->txtNote, Field::Note},
    };
    for (const auto &[edit, field] : fields) {
        edit->setMaxLength(FieldLimit(field));
        edit->setStyleSheet(FieldStyle);
    }
    ui->txtTesto->setLimit(FieldLimit(Field::Testo), StoredReservedSize);

    new EnterRing({ui->txtAutore, ui->txtTitolo, ui->txtData, ui->txtLuogo, ui->txtDestinatario, ui->txtNote}, this);
    new EnableWhenFilled(ui->cmdOK, {ui->txtPassword}, this);
    new EnterRuns(
        ui->txtPassword, [this] { cmdOKClick(); }, this);

    connect(ui->cmdNuovo, &QAbstractButton::clicked, this, &TfrmDiario::PreparaNuovaScheda);
    connect(ui->cmdSalva, &QAbstractButton::clicked, this, &TfrmDiario::cmdSalvaClick);
    connect(ui->cmdPrimo, &QAbstractButton::clicked, this, [this] { browse(BrowseCommand::First); });
    connect(ui->cmdIndietro, &QAbstractButton::clicked, this, [this] { browse(BrowseCommand::Previous); });
    connect(ui->cmdAvanti, &QAbstractButton::clicked, this, [this] { browse(BrowseCommand::Next); });
    connect(ui->cmdUltimo, &QAbstractButton::clicked, this, [this] { browse(BrowseCommand::Last); });
    connect(ui->cmdTrova, &QAbstractButton::clicked, this, &TfrmDiario::cmdTrovaClick);
    connect(ui->cmdNonPagati, &QAbstractButton::clicked, this, &TfrmDiario::cmdNonPagatiClick);
    connect(ui->cmdExcel, &QAbstractButton::clicked, this, &TfrmDiario::cmdExcelClick);
    connect(ui->cmdGuida, &QAbstractButton::clicked, this, [this] { ShowHelp(HelpTopic::Diari, this); });
    connect(ui->cmdAnteprima, &QAbstractButton::clicked, this, &TfrmDiario::cmdAnteprimaClick);
    connect(ui->cmdStampa, &QAbstractButton::clicked, this, &TfrmDiario::cmdStampaClick);
    connect(ui->cmdEsci, &QAbstractButton::clicked, this, &QWidget::close);
    connect(ui->btnNascondi, &QAbstractButton::clicked, this, &TfrmDiario::btnNascondiClick);
    connect(ui->cmdOK, &QAbstractButton::clicked, this, &TfrmDiario::cmdOKClick);

    setupStatusHints();
    setupKeyboard();
    setReservedTextHidden(true);
}

void TfrmDiario::setupKeyboard()
{
    // Tab leaves the reserved text like every other field.
    ui->txtTesto->setTabChangesFocus(true);
    auto *keys = new KeyboardCommands(this);
    // The fields in reading order, then the commands in reading order.
    keys->setTabOrder({ui->txtAutore,     ui->txtTitolo,    ui->txtData,     ui->txtLuogo,        ui->txtTesto,
                       ui->btnNascondi,   ui->txtPassword,  ui->cmdOK,       ui->txtDestinatario, ui->txtNote,
                       ui->chkCompletato, ui->cmdNuovo,     ui->cmdSalva,    ui->cmdTrova,        ui->cmdAnteprima,
                       ui->cmdStampa,     ui->cmdPrimo,     ui->cmdIndietro, ui->cmdAvanti,       ui->cmdUltimo,
                       ui->cmdExcel,      ui->cmdNonPagati, ui->cmdGuida,    ui->cmdEsci});
    // Browsing takes Alt with the keys of a long text (Home, PgUp, PgDn, End),
    // as the desktop's Alt+Left and Alt+Right go back and forward: the same
    // keys without Alt, or with Ctrl, move the cursor of the field in use.
    const std::pair<QAbstractButton *, QKeySequence> shortcuts[] = {
        {ui->cmdNuovo, Qt::CTRL | Qt::Key_N},        {ui->cmdSalva, Qt::CTRL | Qt::Key_S},
        {ui->cmdTrova, Qt::CTRL | Qt::Key_F},        {ui->cmdStampa, Qt::CTRL | Qt::Key_P},
        {ui->cmdPrimo, Qt::ALT | Qt::Key_Home},      {ui->cmdIndietro, Qt::ALT | Qt::Key_PageUp},
        {ui->cmdAvanti, Qt::ALT | Qt::Key_PageDown}, {ui->cmdUltimo, Qt::ALT | Qt::Key_End},
        {ui->cmdExcel, Qt::CTRL | Qt::Key_E},        {ui->cmdGuida, Qt::Key_F1},
    };
    for (const auto &[command, key] : shortcuts)
        keys->setShortcut(command, key);
}

TfrmDiario::~TfrmDiario() = default;

void TfrmDiario::setupStatusHints()
{
    auto *hints = new StatusHints(ui->panInfo, this);
    // The commands are the controls whose form gives them a hint.
    for (QWidget *command : ui->panContainer->findChildren<QWidget *>()) {
        if (!command->statusTip().isEmpty())
            hints->addCommand(command);
    }
    hints->addMarkedBackdrops(this);
}

void TfrmDiario::ShowDiary(const QString &archivePath, const QString &diaryName)
{
    ui->lblNome->setText(diaryName);
    m_diary.open(archivePath);
    // What a look at the diary found is said once per opening.
    m_clearPagesTold = false;
    m_keyMissingTold = false;
    ui->txtTesto->setLimit(m_diary.reservedLimit(), StoredReservedSize);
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

void TfrmDiario::FormShow()
{
    // The page of the diary shown before must not survive into this one,
    // whatever happens below: a save would write it into this archive.
    ui->txtAutore->clear();
    ui->txtLuogo->clear();
    PreparaNuovaScheda();
    // The defaults are a convenience: an unreadable file proposes nothing.
    EditorDefaults defaults;
    try {
        defaults = ReadEditorDefaults();
    } catch (const std::exception &) {
    }
    ui->txtAutore->setText(defaults.autore);
    ui->txtLuogo->setText(defaults.luogo);
    tellDiaryState();
}

// A diary whose key file did not come with it, or that a conversion left
// half done, is said once per opening: when it opens, or at the first page
// that shows it.
void TfrmDiario::tellDiaryState()
{
    if (m_diary.keyMissing() && !m_keyMissingTold) {
        m_keyMissingTold = true;
        MessageDlg::warning(Diary::keyMissingMessage(m_diary.path()), this);
    } else if (m_diary.clearPagesSeen() && !m_clearPagesTold) {
        m_clearPagesTold = true;
        MessageDlg::warning(Diary::interruptedConversionMessage(), this);
    }
}

void TfrmDiario::closeEvent(QCloseEvent *event)
{
    try {
        WriteEditorDefaults({Trim(ui->txtAutore->text()), Trim(ui->txtLuogo->text())});
    } catch (const std::exception &) {
        // The defaults are a convenience: losing them must not keep the user here.
    }
    m_diary.lock(); // the key goes with the diary
    // And so does the reserved text shown, which would otherwise stay in the
    // hidden screen until the next opening.
    ui->txtTesto->clear();
    m_shownReservedText.clear();
    m_page.Testo.clear();
    event->accept();
    emit closed();
}

void TfrmDiario::PreparaNuovaScheda()
{
    const QDate today = Clock::today();
    ui->txtTitolo->clear();
    ui->txtData->setText(today.toString(u"dd") + u'/' + today.toString(u"MM") + u'/' + today.toString(u"yyyy"));
    setReservedText(Diary::blankPage());
    ui->txtDestinatario->clear();
    ui->txtNote->clear();
    ui->chkCompletato->setChecked(false);
    ui->lblPosizione->clear();
    setReservedTextHidden(true);
    ui->txtTitolo->setFocus();
}

void TfrmDiario::ShowPage(const Page &page, int recordNumber)
{
    ui->txtAutore->setText(page.Autore);
    ui->txtTitolo->setText(page.Titolo);
    ui->txtData->setText(page.Data);
    ui->txtLuogo->setText(page.Luogo);
    setReservedText(page);
    ui->txtDestinatario->setText(page.Destinatario);
    ui->txtNote->setText(page.Note);
    // A flag that says neither leaves the box as it was.
    if (const CompletedState completed = CompletedStateOf(page.Completato); completed != CompletedState::Unknown)
        ui->chkCompletato->setChecked(completed == CompletedState::Yes);
    ui->lblPosizione->setText(QString::number(recordNumber));
}

Page TfrmDiario::ShownPage() const
{
    Page page;
    page.Autore = ui->txtAutore->text();
    page.Titolo = ui->txtTitolo->text();
    page.Data = ui->txtData->text();
    page.Luogo = ui->txtLuogo->text();
    const bool edited = reservedTextEdited();
    page.Testo = edited ? ReservedTextToStore(ui->txtTesto->exactText()) : m_page.Testo;
    page.Destinatario = ui->txtDestinatario->text();
    page.Note = ui->txtNote->text();
    page.setCompleted(ui->chkCompletato->isChecked());
    if (!edited) {
        page.storedTesto = m_page.storedTesto;
        page.testoSealed = m_page.testoSealed;
    }
    return page;
}

bool TfrmDiario::reservedTextEdited() const
{
    return ui->txtTesto->exactText() != m_shownReservedText;
}

// Any line break (CR LF, or a bare CR or LF written by another program)
// shows as one; the stored field is kept for a save without edits. A sealed
// text that does not open once the diary is unlocked is said once, and kept
// as it is.
void TfrmDiario::setReservedText(const Page &page)
{
    m_page = page;
    if (page.testoSealed && m_diary.unlocked())
        MessageDlg::warning(
            QStringLiteral("Attenzione: il testo riservato di questa pagina non può essere decifrato: è "
                           "danneggiato, oppure è stato spostato qui da un'altra pagina. Il testo conservato "
                           "nell'archivio resta com'è, a meno che non se ne scriva uno nuovo."),
            this);
    ui->txtTesto->setPlainText(ReservedTextForEditing(CodePage::toCp1252(page.Testo)));
    m_shownReservedText = ui->txtTesto->exactText();
    tellDiaryState();
}

void TfrmDiario::browse(BrowseCommand command)
{
    try {
        const auto [step, page] = m_diary.browse(command, ui->lblPosizione->text());
        if (step.clearPosition)
            ui->lblPosizione->clear();
        if (step.emptyArchive)
            MessageDlg::information(EmptyArchiveMessage, this);
        if (step.page != 0)
            ShowPage(page, step.page);
    } catch (const ArchiveBlocked &blocked) {
        MessageDlg::warning(blocked.description(), this);
    } catch (const std::exception &) {
        MessageDlg::error(ArchiveAccessMessage, this);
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
        if (reservedTextEdited() && StoredReservedSize(ui->txtTesto->exactText()) > m_diary.reservedLimit()) {
            // Only a stored text that was already too long once its breaks
            // became CR LF gets here: nothing is cut without a word.
            MessageDlg::warning(QStringLiteral("Attenzione: il testo riservato supera i %1 caratteri ammessi "
                                               "(ogni ritorno a capo conta due caratteri). Accorciarlo prima di "
                                               "salvare la scheda.")
                                    .arg(m_diary.reservedLimit()),
                                this);
            return;
        }
        Page page = ShownPage();
        const int number = PageNumberOf(ui->lblPosizione->text()); // 0 adds a page; below, the save fails
        if (m_diary.needsKey(page) && m_diary.keyMissing()) {
            MessageDlg::warning(Diary::keyMissingMessage(m_diary.path()), this);
            return;
        }
        if (m_diary.needsKey(page)) {
            MessageDlg::warning(QStringLiteral("Attenzione: rendere visibile il testo nascosto prima di salvare "
                                               "un nuovo testo riservato in un diario cifrato."),
                                this);
            return;
        }
        const int saved = m_diary.save(page, number);
        ui->lblPosizione->setText(QString::number(saved));
        // What is on screen is now what is stored.
        m_page = page;
        m_shownReservedText = ui->txtTesto->exactText();
        MessageDlg::information(
            number != 0 ? QStringLiteral("Le modifiche apportate alla scheda corrente sono state salvate in archivio.")
                        : QStringLiteral("La scheda corrente è stata inserita in archivio."),
            this);
    } catch (const ArchiveBlocked &blocked) {
        MessageDlg::warning(blocked.description(), this);
    } catch (const Diary::Refused &refused) {
        MessageDlg::warning(refused.description(), this);
        tellDiaryState();
    } catch (const std::exception &) {
        MessageDlg::plain(ArchiveAccessMessage, this);
    }
}

// A page goes out whole or not at all: with its reserved text hidden, the
// user is asked to show it first.
bool TfrmDiario::reservedTextShownFor(const QString &what)
{
    if (ReservedTextHidden())
        MessageDlg::warning(QStringLiteral("Attenzione: rendere visibile il testo nascosto prima di ") + what, this);
    return !ReservedTextHidden();
}

void TfrmDiario::cmdAnteprimaClick()
{
    if (!reservedTextShownFor(QStringLiteral("visualizzare l'anteprima di stampa.")))
        return;
    TfrmAnteprimaPagina preview(DiaryName(), RecordNumberText(), ShownPage(), this);
    ModalDialog::open(preview);
}

void TfrmDiario::cmdStampaClick()
{
    if (!reservedTextShownFor(QStringLiteral("eseguire la stampa.")))
        return;
    TfrmStampaPagina print(DiaryName(), RecordNumberText(), ShownPage(), this);
    ModalDialog::open(print);
}

void TfrmDiario::cmdTrovaClick()
{
    TfrmTrovaPagina search(m_diary.path(), this);
    OpenList(search);
}

void TfrmDiario::cmdNonPagatiClick()
{
    TfrmSegnalati toComplete(m_diary.path(), this);
    OpenList(toComplete);
}

// A list of pages over the editor: its Stampa prints the summary, and the
// pages a double click recalls are shown in turn, so the last one stays;
// the reserved text keeps its state.
void TfrmDiario::OpenList(SummaryListDialog &list)
{
    list.setRecallsPages(true);
    connect(&list, &SummaryListDialog::stampaRequested, &list,
            [&list](const QString &title, const QStringList &lines) { PrintSummary(&list, title, lines); });
    ModalDialog::open(list);
    for (const auto &[number, record] : list.RecalledPages())
        ShowPage(m_diary.openText(record, number), number);
}

void TfrmDiario::cmdExcelClick()
{
    TfrmExpDiario exportWindow(m_diary.path(), this);
    ModalDialog::open(exportWindow);
}

void TfrmDiario::setReservedTextHidden(bool hidden)
{
    // Hiding the text must not hand the focus to the next field: it stays
    // with the form when the text had it.
    if (hidden && ui->panTesto->isAncestorOf(focusWidget()))
        ui->panContainer->setFocus();
    ui->panTesto->setHidden(hidden);
    ui->panPassword->setHidden(!hidden);
    if (hidden)
        ui->txtPassword->clear();
}

void TfrmDiario::btnNascondiClick()
{
    setReservedTextHidden(true);
}

// In an encrypted diary the password also opens the diary's key, which
// stays until the editor leaves the diary; the typed password is not kept
// once it has done its job.
void TfrmDiario::cmdOKClick()
{
    if (!unlock(ui->txtPassword->text()))
        return;
    ui->txtPassword->clear();
    setReservedTextHidden(false);
    ui->txtTesto->setFocus();
}

bool TfrmDiario::unlock(const QString &typed)
{
    const bool wasUnlocked = m_diary.unlocked();
    const Diary::Unlocking unlocking = [this, &typed] {
        WaitCursor wait;
        return m_diary.unlock(typed);
    }();
    QString refusal;
    switch (unlocking.outcome) {
    case Diary::Unlock::Opened:
        // The page shown was read while the diary was locked.
        if (m_diary.unlocked() && !wasUnlocked)
            setReservedText(m_diary.openText(m_page, std::max(PageNumberOf(ui->lblPosizione->text()), 0)));
        return true;
    case Diary::Unlock::PasswordUnreadable:
        MessageDlg::plain(PasswordReadErrorMessage(), this);
        return false;
    case Diary::Unlock::WrongPassword:
        refusal = QStringLiteral("Attenzione: password errata.");
        break;
    case Diary::Unlock::OtherPassword:
        refusal = QStringLiteral("Attenzione: i testi riservati di questo diario sono stati cifrati con un'altra "
                                 "password, e con quella attuale non possono essere mostrati.");
        break;
    case Diary::Unlock::KeyMissing:
        refusal = Diary::keyMissingMessage(m_diary.path());
        break;
    case Diary::Unlock::KeyUnreadable:
        refusal = unlocking.reason + QStringLiteral("\r\n\r\nI testi riservati non possono essere mostrati.");
        break;
    case Diary::Unlock::KeyDamaged:
        refusal = QStringLiteral("Attenzione: il file della chiave del diario è danneggiato: i testi riservati non "
                                 "possono essere mostrati.");
        break;
    }
    MessageDlg::warning(refusal, this);
    ui->txtPassword->clear();
    ui->txtPassword->setFocus();
    return false;
}
