/*
 * Runs the life of a list window: a derived form wires its widgets through setUpList, each showing
 * resets the filter, and a recall stores its pages before the window closes. FormShow, Lines and
 * done all use the list object, so setUpList has to run before any of them. Closing empties the
 * list but not the recalled pages, which the caller reads afterwards.
 */
#include "lists/SummaryListDialog.h"

#include "lists/SummaryList.h"
#include "platform/ErrorReport.h"
#include "platform/MessageDlg.h"
#include "storage/Archive.h"
#include "widgets/Colours.h"
#include "widgets/FormBehaviours.h"
#include "widgets/FormFonts.h"
#include "widgets/KeyboardCommands.h"

#include <QAbstractButton>

SummaryListDialog::SummaryListDialog(const QString &archivePath, const QString &title, QWidget *parent)
    : GradientDialog(Colours::SteelBlue, Colours::GradientEnd, parent), m_archivePath(archivePath), m_title(title)
{
}

SummaryListDialog::~SummaryListDialog() = default;

void SummaryListDialog::setUpList(QListView *lstRecords, QLineEdit *txtTrova, QAbstractButton *btnTrova,
                                  QAbstractButton *btnStampa, QAbstractButton *btnChiudi)
{
    ApplyFontPixelSizes(this);
    SetUpFixedWindow(this, 862, 560);

    m_list = new SummaryList(lstRecords, txtTrova, btnTrova, this);
    connect(btnChiudi, &QAbstractButton::clicked, this, &QDialog::reject);
    // The lines are gathered at the press, while the list is still filled.
    connect(btnStampa, &QAbstractButton::clicked, this, [this] { emit stampaRequested(Title(), Lines()); });
    connect(m_list, &SummaryList::recallAsked, this, &SummaryListDialog::lstRecordsDblClick);

    m_keys = new KeyboardCommands(this);
    m_keys->setShortcut(btnChiudi, Qt::Key_Escape);
}

QStringList SummaryListDialog::Lines() const
{
    return m_list->Lines();
}

void SummaryListDialog::FormShow()
{
    CentreWindow(this);
    m_list->resetFilter();
}

void SummaryListDialog::lstRecordsDblClick()
{
    // Without a selected line, or with recalls turned off, the window just closes.
    if (const std::optional<QString> line = m_list->selectedLine(); line && m_recallsPages) {
        // Read failures are handled by the recall itself; what is left
        // (memory refused) is reported here, never let into Qt's dispatch.
        try {
            m_recalled = RecallPages(m_archivePath, *line);
        } catch (const ArchiveBlocked &blocked) {
            // Nothing is recalled: the list stays open for another try once
            // the other copy lets the diary go.
            MessageDlg::warning(blocked.description(), this);
            return;
        } catch (const std::exception &error) {
            // Unlike a blocked archive, this failure still goes on to close the window.
            ReportError(error);
        }
    }
    accept();
}

void SummaryListDialog::done(int result)
{
    // accept and reject both end up here, so Lines() is empty once the window has closed.
    m_list->clear();
    GradientDialog::done(result);
}
