#include "storage/ApriArchivio.h"

#include "access/InitialPassword.h"
#include "access/SessionPassword.h"
#include "help/Guida.h"
#include "platform/ErrorReport.h"
#include "platform/MessageDlg.h"
#include "platform/ModalDialog.h"
#include "platform/ProgramFolder.h"
#include "platform/WaitCursor.h"
#include "storage/Archive.h"
#include "storage/Catalogue.h"
#include "storage/Copie.h"
#include "storage/Decifra.h"
#include "storage/Diary.h"
#include "storage/DiaryConversion.h"
#include "storage/EncryptionNotices.h"
#include "ui_ApriArchivio.h"
#include "widgets/Colours.h"
#include "widgets/FormFonts.h"
#include "widgets/KeyboardCommands.h"

#include <QCloseEvent>
#include <QFile>
#include <QIcon>
#include <QListWidget>
#include <QPixmap>
#include <QProgressDialog>
#include <QStyle>
#include <QStyledItemDelegate>

namespace {

// What an entry adds after the diary's name, drawn beside it: the entry's
// text stays the name itself, which the commands take.
constexpr int NoteRole = Qt::UserRole + 1;

class NotedEntries : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QString note = index.data(NoteRole).toString();
        if (!note.isEmpty())
            option->text += QStringLiteral(" (%1)").arg(note);
    }
};

} // namespace

TfrmApriArchivio::TfrmApriArchivio(QWidget *parent)
    : GradientForm(Colours::WorkTop, Colours::GradientEnd, parent), ui(std::make_unique<Ui::TfrmApriArchivio>())
{
    ui->setupUi(this);
    ApplyFontPixelSizes(this);
    setContainer(ui->panContainer);
    ui->lstFiles->setItemDelegate(new NotedEntries(ui->lstFiles));

    connect(ui->btnApri, &QAbstractButton::clicked, this, &TfrmApriArchivio::btnApriClick);
    connect(ui->btnElimina, &QAbstractButton::clicked, this, &TfrmApriArchivio::btnEliminaClick);
    connect(ui->btnConverti, &QAbstractButton::clicked, this, &TfrmApriArchivio::btnConvertiClick);
    connect(ui->btnAnnulla, &QAbstractButton::clicked, this, &QWidget::close);
    connect(ui->btnCopie, &QAbstractButton::clicked, this, &TfrmApriArchivio::btnCopieClick);
    connect(ui->imgGuida, &QAbstractButton::clicked, this, [this] { ShowHelp(HelpTopic::Diari, this); });

    // The list first, then the commands in reading order.
    auto *keys = new KeyboardCommands(this);
    keys->setTabOrder(
        {ui->lstFiles, ui->btnElimina, ui->imgGuida, ui->btnCopie, ui->btnAnnulla, ui->btnConverti, ui->btnApri});
    keys->setShortcut(ui->imgGuida, Qt::Key_F1);
}

TfrmApriArchivio::~TfrmApriArchivio() = default;

void TfrmApriArchivio::FormShow()
{
    m_closeTo = CloseTo::Hub;
    m_chosenPath.clear();
    m_chosenEntry.clear();
    BuildList();
}

void TfrmApriArchivio::closeEvent(QCloseEvent *event)
{
    event->accept();
    if (m_closeTo == CloseTo::Editor && !m_chosenEntry.isEmpty()) {
        emit diaryChosen(m_chosenPath, Catalogue::diaryNameOf(m_chosenEntry));
        return;
    }
    emit closed();
}

// The list is drawn once, when it is complete; sorting is ours (the list's
// own sort follows the locale), so the entries go in already in order.
void TfrmApriArchivio::BuildList()
{
    QListWidget *list = ui->lstFiles;
    list->setUpdatesEnabled(false);
    list->clear();
    QFont font(QStringLiteral("Courier New"));
    font.setPixelSize(14);
    // Every entry has a picture's room, so that the names stay aligned
    // whether a padlock stands before them or not.
    const QIcon padlock(QStringLiteral(":/images/diario_cifrato.svg"));
    // A list in list mode has no icon size of its own until one is set, and
    // then gives each entry the room its picture asks for, which a blank
    // picture asks for in pixels of the device: one size for all.
    if (!list->iconSize().isValid()) {
        const int side = list->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, list);
        list->setIconSize(QSize(side, side));
    }
    QPixmap blank(list->iconSize());
    blank.fill(Qt::transparent);
    const QIcon none(blank);
    for (const QString &name : Catalogue::listArchives(ProgramFolder::path())) {
        auto *entry = new QListWidgetItem(name, list);
        entry->setFont(font);
        entry->setForeground(Qt::black);
        const Diary::Look look = Diary::look(ArchivePathOf(name));
        entry->setIcon(look.encrypted() ? padlock : none);
        // What the note says beside the name, the description says too.
        QString note;
        QString description = look.encrypted() ? QStringLiteral("Diario cifrato") : QString();
        if (look.keyMissing()) {
            note = QStringLiteral("manca il file della chiave");
            description += QStringLiteral(": ") + note;
        } else if (look.interrupted()) {
            note = QStringLiteral("conversione interrotta");
            description += QStringLiteral(": ") + note;
        }
        entry->setData(NoteRole, note);
        entry->setData(Qt::AccessibleDescriptionRole, description);
        entry->setToolTip(description);
    }
    list->setUpdatesEnabled(true);
    ui->lblCreati->setText(QStringLiteral("Sono stati creati %1 diari.").arg(list->count()));
}

// The path is built from the listed file name exactly as the folder gave it:
// trimming it would reach a different file when the name begins with blanks.
QString TfrmApriArchivio::ArchivePathOf(const QString &entry) const
{
    return ProgramFolder::path() + entry;
}

QString TfrmApriArchivio::SelectedEntry(const QString &noSelectionWarning)
{
    if (ui->lstFiles->count() == 0) {
        MessageDlg::warning(QStringLiteral("Attenzione: l'elenco non contiene nessun diario."), this);
        return {};
    }
    const QListWidgetItem *entry = ui->lstFiles->selectedItems().value(0);
    if (!entry) {
        MessageDlg::warning(noSelectionWarning, this);
        return {};
    }
    return entry->text();
}

// Said before the editor opens or a conversion is confirmed, not at the
// first page read: the list may be older than the diary's deletion in
// another copy, and a link is listed where the installed program does not
// follow it, so that its user learns why it does not open.
bool TfrmApriArchivio::Refused(const QString &archivePath)
{
    const QString refusal = ArchiveRefusal(archivePath);
    if (refusal.isEmpty())
        return false;
    MessageDlg::warning(refusal, this);
    BuildList();
    return true;
}

void TfrmApriArchivio::btnApriClick()
{
    const QString entry = SelectedEntry(
        QStringLiteral("Attenzione: selezionare il diario dall'elenco prima di premere il pulsante Apri archivio."));
    if (entry.isEmpty() || Refused(ArchivePathOf(entry)))
        return;
    m_chosenEntry = entry;
    m_chosenPath = ArchivePathOf(entry);
    m_closeTo = CloseTo::Editor;
    close();
}

void TfrmApriArchivio::btnEliminaClick()
{
    // The name is taken before asking: the list may be rebuilt while the
    // question is on screen, and no list entry outlives that.
    const QString entry = SelectedEntry(QStringLiteral(
        "Attenzione: selezionare dall'elenco il diario da eliminare prima di premere il pulsante del cestino."));
    if (entry.isEmpty())
        return;
    if (!MessageDlg::confirm(QStringLiteral("Si sta per eliminare il diario selezionato. Si ricorda che il file "
                                            "eliminato non potrà essere recuperato.\r\n\r\nSi conferma "
                                            "l'eliminazione dell'archivio?"),
                             this))
        return;

    // Removes the directory entry itself: a link goes, never what it points to.
    m_chosenPath = ArchivePathOf(entry);
    try {
        if (Catalogue::deleteArchive(m_chosenPath))
            MessageDlg::information(QStringLiteral("Il diario è stato eliminato con successo."), this);
    } catch (const ArchiveBlocked &busy) {
        MessageDlg::warning(busy.description(), this);
    }

    m_closeTo = CloseTo::Hub;
    m_chosenPath.clear();
    BuildList();
}

namespace {

QString EncryptConfirmation(const QString &entry)
{
    return QStringLiteral("Il diario %1 sarà cifrato: i suoi testi riservati si potranno leggere solo con la password "
                          "di accesso. ")
               .arg(entry) +
           EncryptionNotices::forgottenPassword() + QStringLiteral("\r\n\r\nSi conferma la cifratura del diario?");
}

QString DecryptConfirmation(const QString &entry)
{
    return QStringLiteral("Il diario %1 sarà decifrato: i suoi testi riservati torneranno in chiaro nel file, e "
                          "chiunque abbia il file potrà leggerli.\r\n\r\nSi conferma la decifratura del diario?")
        .arg(entry);
}

// An encrypted diary with texts in the clear: a conversion that stopped
// before its end, which only an encryption finishes without losing a text.
QString FinishConfirmation(const QString &entry)
{
    return QStringLiteral("La conversione precedente del diario %1 è stata interrotta prima della fine: alcuni "
                          "suoi testi riservati sono ancora in chiaro nel file. La cifratura ora sarà completata con "
                          "la chiave del diario.\r\n\r\nSi conferma il completamento della cifratura?")
        .arg(entry);
}

} // namespace

void TfrmApriArchivio::btnConvertiClick()
{
    const QString entry = SelectedEntry(QStringLiteral("Attenzione: selezionare dall'elenco il diario da cifrare o "
                                                       "decifrare prima di premere il pulsante Cifra o decifra."));
    if (entry.isEmpty() || Refused(ArchivePathOf(entry)))
        return;
    const QString path = ArchivePathOf(entry);
    const bool encrypted = Diary::isEncrypted(path);
    try {
        bool finishing = false;
        if (encrypted) {
            if (const Diary::Look look = Diary::look(path); look.keyMissing()) {
                MessageDlg::warning(Diary::keyMissingMessage(path), this);
                return;
            }
            // Every page is read: a moment on a large diary.
            WaitCursor busy;
            finishing = DiaryConversion::hasPagesInTheClear(path);
        }
        const bool encrypt = !encrypted || finishing;
        if (const EncryptionBar bar = encrypt ? EncryptionBarNow() : EncryptionBar::None; bar != EncryptionBar::None) {
            MessageDlg::warning(EncryptionNotices::refusalFor(bar), this);
            return;
        }
        const QString question = finishing ? FinishConfirmation(entry)
                                 : encrypt ? EncryptConfirmation(entry)
                                           : DecryptConfirmation(entry);
        if (!MessageDlg::confirm(question, this))
            return;
        if (!encrypt) {
            TfrmDecifra asking(Catalogue::diaryNameOf(entry), this);
            if (ModalDialog::open(asking) != QDialog::Accepted)
                return;
        }
        if (RunConversion(path, encrypt))
            MessageDlg::information(finishing ? QStringLiteral("La cifratura del diario è stata completata con "
                                                               "successo.")
                                    : encrypt ? QStringLiteral("Il diario è stato cifrato con successo.")
                                              : QStringLiteral("Il diario è stato decifrato con successo."),
                                    this);
        else
            MessageDlg::information(QStringLiteral("La conversione è stata annullata: il diario non è stato "
                                                   "modificato."),
                                    this);
    } catch (const ArchiveBlocked &busy) {
        MessageDlg::warning(busy.description(), this);
    } catch (const DiaryConversion::Refused &refused) {
        MessageDlg::warning(refused.description(), this);
    } catch (const std::exception &error) {
        ReportError(error);
    }
    BuildList();
}

// The pages go in batches, the window answering between them; the user may
// stop until the converted diary takes the old one's place.
bool TfrmApriArchivio::RunConversion(const QString &archivePath, bool encrypt)
{
    const auto direction = encrypt ? DiaryConversion::Direction::Encrypt : DiaryConversion::Direction::Decrypt;
    std::optional<DiaryConversion::Conversion> conversion;
    {
        // Taking the lock and deriving the key take a moment.
        WaitCursor busy;
        conversion.emplace(archivePath, direction, SessionPassword::comparisonForm());
    }
    QProgressDialog progress(encrypt ? QStringLiteral("Cifratura del diario in corso...")
                                     : QStringLiteral("Decifratura del diario in corso..."),
                             QStringLiteral("Annulla"), 0, std::max(1, conversion->pageCount()), this);
    progress.setObjectName(QStringLiteral("dlgConversione"));
    progress.setWindowTitle(encrypt ? QStringLiteral(" Ombrivo - Cifratura diario")
                                    : QStringLiteral(" Ombrivo - Decifratura diario"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setValue(0);
    while (!conversion->atEnd()) {
        conversion->convertBatch();
        progress.setValue(conversion->pagesDone());
        QCoreApplication::processEvents();
        if (progress.wasCanceled())
            return false; // the conversion goes, and its new file with it
    }
    QCoreApplication::processEvents();
    if (progress.wasCanceled())
        return false;
    progress.setCancelButton(nullptr);
    progress.setLabelText(QStringLiteral("Sostituzione del diario in corso..."));
    QCoreApplication::processEvents();
    conversion->finish();
    return true;
}

void TfrmApriArchivio::btnCopieClick()
{
    TfrmCopie copies(this);
    ModalDialog::open(copies);
    if (copies.Restored())
        BuildList();
}
