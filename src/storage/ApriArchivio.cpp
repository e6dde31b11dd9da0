#include "storage/ApriArchivio.h"

#include "help/Guida.h"
#include "platform/MessageDlg.h"
#include "platform/ProgramFolder.h"
#include "storage/Catalogue.h"
#include "storage/Journal.h"
#include "ui_ApriArchivio.h"
#include "widgets/Colours.h"
#include "widgets/FormFonts.h"
#include "widgets/KeyboardCommands.h"

#include <QCloseEvent>
#include <QFile>
#include <QListWidget>

TfrmApriArchivio::TfrmApriArchivio(QWidget *parent)
    : GradientForm(Colours::WorkTop, Colours::GradientEnd, parent), ui(std::make_unique<Ui::TfrmApriArchivio>())
{
    ui->setupUi(this);
    ApplyFontPixelSizes(this);
    setContainer(ui->panContainer);

    connect(ui->btnApri, &QAbstractButton::clicked, this, &TfrmApriArchivio::btnApriClick);
    connect(ui->btnElimina, &QAbstractButton::clicked, this, &TfrmApriArchivio::btnEliminaClick);
    connect(ui->btnAnnulla, &QAbstractButton::clicked, this, &QWidget::close);
    connect(ui->imgGuida, &QAbstractButton::clicked, this, [this] { ShowHelp(HelpTopic::Diari, this); });

    // The list first, then the commands in reading order.
    auto *keys = new KeyboardCommands(this);
    keys->setTabOrder({ui->lstFiles, ui->btnElimina, ui->imgGuida, ui->btnAnnulla, ui->btnApri});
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
    for (const QString &name : Catalogue::listArchives(ProgramFolder::path())) {
        auto *entry = new QListWidgetItem(name, list);
        entry->setFont(font);
        entry->setForeground(Qt::black);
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

void TfrmApriArchivio::btnApriClick()
{
    const QString entry = SelectedEntry(
        QStringLiteral("Attenzione: selezionare il diario dall'elenco prima di premere il pulsante Apri archivio."));
    if (entry.isEmpty())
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
