/*
 * Fills the summary template, lays it out under a wait cursor and prints it; a standard exception
 * from these steps ends in an error box.
 */
#include "output/StampaRiepilogo.h"

#include "output/ReportRiepilogo.h"
#include "platform/ErrorReport.h"
#include "platform/Printing.h"
#include "platform/WaitCursor.h"

void PrintSummary(QWidget *parent, const QString &title, const QStringList &lines)
{
    try {
        report::ReportTemplate rep = frxReport();
        FillRiepilogo(rep, title, lines);
        report::PreparedReport prepared;
        {
            // Its block ends before printing, so the wait cursor is gone when the print dialog
            // opens.
            const WaitCursor wait;
            prepared = report::prepare(rep, Printing::keepWindowsPainted());
        }
        Printing::print(prepared, parent);
    } catch (const std::exception &error) {
        ReportError(error);
    }
}
