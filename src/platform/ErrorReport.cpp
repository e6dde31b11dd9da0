/*
 * Picks the text of an error box by the dynamic type of the exception: an IoError's own
 * description, a fixed text for lack of memory, otherwise what() read in the local encoding.
 */
#include "platform/ErrorReport.h"

#include "platform/IoError.h"
#include "platform/MessageDlg.h"

#include <new>

void ReportError(const std::exception &error)
{
    QString text;
    if (const auto *io = dynamic_cast<const IoError *>(&error))
        text = io->description();
    else if (dynamic_cast<const std::bad_alloc *>(&error))
        text = QStringLiteral("Memoria insufficiente per completare l'operazione.");
    else
        text = QString::fromLocal8Bit(error.what());
    MessageDlg::error(text);
}

void ReportUnknownError()
{
    MessageDlg::error(QStringLiteral("Si è verificato un errore imprevisto."));
}
