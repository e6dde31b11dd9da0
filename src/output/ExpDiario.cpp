#include "output/ExpDiario.h"

#include "help/Guida.h"
#include "output/ExportGrid.h"
#include "output/ExportWriter.h"
#include "platform/MessageDlg.h"
#include "platform/OpenURL.h"
#include "platform/SafeFile.h"
#include "platform/WaitCursor.h"
#include "storage/Archive.h"
#include "ui_ExpDiario.h"
#include "widgets/FormBehaviours.h"
#include "widgets/FormFonts.h"
#include "widgets/KeyboardCommands.h"
#include "widgets/StatusHints.h"

#include <QApplication>
#include <QFileInfo>
#include <QHeaderView>

namespace {

const QColor Background{0xEE, 0xED, 0xED};

} // namespace

TfrmExpDiario::TfrmExpDiario(const QString &archivePath, QWidget *parent)
    : GradientDialog(Background, Background, parent), ui(std::make_unique<Ui::TfrmExpDiario>()),
      m_grid(new ExportGridModel(this)), m_archivePath(archivePath)
{
    ui->setupUi(this);
    ApplyFontPixelSizes(this);
    SetUpFixedWindow(this, 862, 560);
    setContainer(ui->panContainer);

    QTableView *view = ui->grdRecords;
    view->setModel(m_grid);
    view->verticalHeader()->hide();
    // One fixed height for every row keeps a grid of many thousands of
    // pages as quick as a short one.
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(21);
    for (int column = 0; column < ExportGridModel::ColumnCount; ++column)
        view->setColumnWidth(column, ExportGridModel::columnInfo(column).width);

    auto *hints = new StatusHints(ui->panInfo, this);
    for (QWidget *command : {static_cast<QWidget *>(ui->cmdEsporta), static_cast<QWidget *>(ui->cmdGuida),
                             static_cast<QWidget *>(ui->cmdEsci)})
        hints->addCommand(command);
    for (QWidget *backdrop : {static_cast<QWidget *>(this), ui->panContainer, static_cast<QWidget *>(ui->shpInfo),
                              static_cast<QWidget *>(ui->shpSfondo)})
        hints->addBackdrop(backdrop);
    hints->addBackdropWithParts(view);

    connect(ui->cmdEsporta, &QAbstractButton::clicked, this, &TfrmExpDiario::cmdEsportaClick);
    connect(ui->cmdGuida, &QAbstractButton::clicked, this, [this] { ShowHelp(HelpTopic::Esportazione, this); });
    connect(ui->cmdEsci, &QAbstractButton::clicked, this, &QWidget::close);

    // The commands above the grid, then the grid; Tab leaves the grid
    // (the arrow keys move between its cells).
    view->setTabKeyNavigation(false);
    auto *keys = new KeyboardCommands(this);
    keys->setTabOrder({ui->cmdEsporta, ui->cmdGuida, ui->cmdEsci, view});
    keys->setShortcut(ui->cmdGuida, Qt::Key_F1);
    keys->setShortcut(ui->cmdEsci, Qt::Key_Escape);
}

TfrmExpDiario::~TfrmExpDiario() = default;

void TfrmExpDiario::FormShow()
{
    if (m_filled)
        return;
    m_filled = true;
    CentreWindow(this);
    try {
        WaitCursor wait;
        m_grid->fill(m_archivePath);
    } catch (const ArchiveBlocked &blocked) {
        // An empty grid exported would replace the last export with nothing
        // and call it a success: the user is told why, and cannot export.
        MessageDlg::warning(blocked.description(), this);
        ui->cmdEsporta->setEnabled(false);
    }
}

// A text still being typed in the grid belongs to what the user exports.
void TfrmExpDiario::commitOpenEdit()
{
    QWidget *editor = QApplication::focusWidget();
    QTableView *view = ui->grdRecords;
    if (!editor || editor == view || editor == view->viewport() || !view->isAncestorOf(editor))
        return;
    emit view->itemDelegate()->commitData(editor);
    emit view->itemDelegate()->closeEditor(editor);
}

void TfrmExpDiario::cmdEsportaClick()
{
    commitOpenEdit();
    if (!MessageDlg::confirm(QStringLiteral("L'esportazione dei dati in Excel può richiedere diversi minuti a seconda "
                                            "del numero di schede presenti in archivio.\r\n\r\nSi vuole esportare "
                                            "i dati adesso?"),
                             this))
        return;
    const QString path = ExportFilePath();
    try {
        WaitCursor wait;
        ExportToFile(path, *m_grid);
    } catch (const SafeFile::LinkRefused &) {
        // Nothing of the spreadsheet program is at fault here: closing it
        // would not help, taking the link away does.
        MessageDlg::warning(QStringLiteral("Attenzione: il file %1 nella cartella del programma è un collegamento "
                                           "simbolico ad altro file: per sicurezza i dati non vengono esportati "
                                           "attraverso di esso.\r\n\r\nEliminare il collegamento, quindi "
                                           "esportare di nuovo.")
                                .arg(QFileInfo(path).fileName()),
                            this);
        return;
    } catch (const std::exception &) {
        MessageDlg::plain(QStringLiteral("Attenzione: il sistema non permette di esportare i dati.\n\r\n\rAccertarsi "
                                         "che il file di Excel non sia già aperto."),
                          this);
        return;
    }
    if (MessageDlg::confirm(QStringLiteral("Le schede in archivio sono state esportate con successo.\r\n\r\nSi vuole "
                                           "aprire il file di Excel?"),
                            this))
        TMisc::Open(u'"' + path + u'"');
}
