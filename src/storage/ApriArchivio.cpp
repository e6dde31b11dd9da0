#include "storage/ApriArchivio.h"

#include "app/Avvio.h"
#include "app/Screens.h"
#include "editor/Diario.h"
#include "platform/FormatSettings.h"
#include "platform/MessageDlg.h"
#include "platform/ProgramFolder.h"
#include "platform/Text.h"
#include "storage/Catalogue.h"
#include "ui_ApriArchivio.h"

#include <QCloseEvent>
#include <QFile>
#include <QListWidget>

namespace {

// Close markers: back to the hub, or on to the editor with the selection.
const QString MarkerHub = QStringLiteral("avvio");
const QString MarkerEditor = QStringLiteral("password");

} // namespace

TfrmApriArchivio::TfrmApriArchivio(QWidget *parent)
    : GradientForm(QColor(0x42, 0x7A, 0xA8), Qt::white, parent), ui(std::make_unique<Ui::TfrmApriArchivio>())
{
    ui->setupUi(this);
    setContainer(ui->panContainer);
    FormatSettings::apply();

    connect(ui->btnApri, &QAbstractButton::clicked, this, &TfrmApriArchivio::btnApriClick);
    connect(ui->btnElimina, &QAbstractButton::clicked, this, &TfrmApriArchivio::btnEliminaClick);
    connect(ui->btnAnnulla, &QAbstractButton::clicked, this, &TfrmApriArchivio::btnAnnullaClick);
    connect(ui->imgGuida, &QAbstractButton::clicked, this, &TfrmApriArchivio::imgGuidaClick);
}

TfrmApriArchivio::~TfrmApriArchivio() = default;

void TfrmApriArchivio::showEvent(QShowEvent *event)
{
    GradientForm::showEvent(event);
    ui->lblMemory->setText(MarkerHub);
    ui->lblFile->clear();
    BuildList();
}

void TfrmApriArchivio::closeEvent(QCloseEvent *event)
{
    event->accept();
    const QListWidgetItem *entry = ui->lstFiles->selectedItems().value(0);
    if (Trim(ui->lblMemory->text()) == MarkerEditor && entry) {
        const QString path = ArchivePathOf(entry);
        ui->lblFile->setText(path);
        Screens::Diario()->ShowDiary(path, Catalogue::DiaryNameOf(entry->text()));
        hide();
        return;
    }
    Screens::HandOver(this, Screens::Avvio());
}

// The list is drawn once, when it is complete; sorting is ours (the list's
// own sort follows the locale), so the entries go in already in order.
void TfrmApriArchivio::BuildList()
{
    QListWidget *list = ui->lstFiles;
    list->setUpdatesEnabled(false);
    list->clear();
    QFont font(QStringLiteral("Courier New"), 14);
    for (const QString &name : Catalogue::ListArchives(ProgramFolder::path())) {
        auto *entry = new QListWidgetItem(name, list);
        entry->setFont(font);
        entry->setForeground(Qt::black);
    }
    list->setUpdatesEnabled(true);
    ui->lblCreati->setText(QStringLiteral("Sono stati creati %1 diari.").arg(list->count()));
}

// The path is built from the listed file name exactly as the folder gave it:
// trimming it would reach a different file when the name begins with blanks.
QString TfrmApriArchivio::ArchivePathOf(const QListWidgetItem *entry) const
{
    return ProgramFolder::path() + entry->text();
}

QListWidgetItem *TfrmApriArchivio::SelectedEntry(const QString &noSelectionWarning)
{
    if (ui->lstFiles->count() == 0) {
        MessageDlg::warning(QStringLiteral("Attenzione: l'elenco non contiene nessun diario."), this);
        return nullptr;
    }
    QListWidgetItem *entry = ui->lstFiles->selectedItems().value(0);
    if (!entry)
        MessageDlg::warning(noSelectionWarning, this);
    return entry;
}

void TfrmApriArchivio::btnApriClick()
{
    const QListWidgetItem *entry = SelectedEntry(
        QStringLiteral("Attenzione: selezionare il diario dall'elenco prima di premere il pulsante Apri archivio."));
    if (!entry)
        return;
    ui->lblFile->setText(ArchivePathOf(entry));
    ui->lblMemory->setText(MarkerEditor);
    close();
}

void TfrmApriArchivio::btnEliminaClick()
{
    const QListWidgetItem *entry = SelectedEntry(QStringLiteral(
        "Attenzione: selezionare dall'elenco il diario da eliminare prima di premere il pulsante del cestino."));
    if (!entry)
        return;
    if (!MessageDlg::confirm(QStringLiteral("Si sta per eliminare il diario selezionato. Si ricorda che il file "
                                            "eliminato non potrà essere recuperato.\r\n\r\nSi conferma "
                                            "l'eliminazione dell'archivio?"),
                             this))
        return;

    // Removes the directory entry itself: a link goes, never what it points to.
    const QString path = ArchivePathOf(entry);
    ui->lblFile->setText(path);
    if (QFile::remove(path))
        MessageDlg::information(QStringLiteral("Il diario è stato eliminato con successo."), this);

    ui->lblMemory->setText(MarkerHub);
    ui->lblFile->clear();
    BuildList();
}

void TfrmApriArchivio::btnAnnullaClick()
{
    close();
}

void TfrmApriArchivio::imgGuidaClick()
{
    // The help window comes with its own screen.
}
