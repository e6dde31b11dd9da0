/*
 * Runs what the page dialogs share: it wires two buttons and, on the print button, builds the
 * sheet's template, fills it from the copies kept since construction, lays it out and passes it to
 * the subclass's output(). The subclass has to call setUpCommands() once its widgets exist, or
 * neither button gets its connection.
 */
#include "output/PageOutputDialog.h"

#include "output/ReportScheda.h"
#include "platform/ErrorReport.h"
#include "platform/report/Report.h"
#include "widgets/Colours.h"
#include "widgets/FormBehaviours.h"
#include "widgets/FormFonts.h"
#include "widgets/KeyboardCommands.h"

#include <QAbstractButton>

PageOutputDialog::PageOutputDialog(const QString &diaryName, const QString &pageNumber, const Page &page,
                                   QWidget *parent)
    : GradientDialog(Colours::SteelBlue, Colours::GradientEnd, parent), m_diaryName(diaryName),
      m_pageNumber(pageNumber), m_page(page)
{
}

void PageOutputDialog::setUpCommands(QWidget *container, QAbstractButton *btnStampa, QAbstractButton *btnAnnulla)
{
    ApplyFontPixelSizes(this);
    SetUpFixedWindow(this, 362, 287);
    setContainer(container);
    connect(btnAnnulla, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(btnStampa, &QAbstractButton::clicked, this, &PageOutputDialog::btnStampaClick);
    (new KeyboardCommands(this))->setShortcut(btnAnnulla, Qt::Key_Escape);
}

void PageOutputDialog::FormShow()
{
    CentreWindow(this, parentWidget());
}

void PageOutputDialog::btnStampaClick()
{
    try {
        report::ReportTemplate rep = repScheda();
        FillScheda(rep, m_diaryName, m_pageNumber, m_page);
        output(report::prepare(rep));
    } catch (const std::exception &error) {
        ReportError(error);
    }
    // Reached after a reported error too, since the catch does not return; the dialog then still
    // ends as accepted.
    accept();
}
