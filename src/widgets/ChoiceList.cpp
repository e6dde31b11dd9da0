/*
 * Clears the current entry that gaining focus sets when none was current or selected.
 */
#include "widgets/ChoiceList.h"

void ChoiceList::focusInEvent(QFocusEvent *event)
{
    const bool hadCurrent = currentIndex().isValid();
    QListWidget::focusInEvent(event);
    if (!hadCurrent && selectedItems().isEmpty())
        selectionModel()->clearCurrentIndex();
}
