#include "output/StampaRiepilogo.h"

#include "output/ReportRiepilogo.h"
#include "platform/ErrorReport.h"
#include "platform/Printing.h"

#include <QApplication>
#include <QScopeGuard>

void PrintSummary(QWidget *parent, const QString &title, const QStringList &lines)
{
    try {
        report::ReportTemplate rep = frxReport();
        FillRiepilogo(rep, title, lines);
        report::PreparedReport prepared;
        {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
            prepared = report::prepare(rep, Printing::keepWindowsPainted());
        }
        Printing::print(prepared, parent);
    } catch (const std::exception &error) {
        ReportError(error);
    }
}
