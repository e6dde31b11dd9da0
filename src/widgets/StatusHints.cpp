#include "widgets/StatusHints.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>

StatusHints::StatusHints(QLabel *status, QObject *parent) : QObject(parent), m_status(status) {}

void StatusHints::addCommand(QWidget *command)
{
    command->setAccessibleDescription(command->statusTip());
    command->setMouseTracking(true);
    command->installEventFilter(this);
}

void StatusHints::addBackdrop(QWidget *backdrop)
{
    backdrop->setMouseTracking(true);
    backdrop->installEventFilter(this);
    m_backdrops.append(backdrop);
}

void StatusHints::addBackdropWithParts(QWidget *backdrop)
{
    addBackdrop(backdrop);
    for (QWidget *part : backdrop->findChildren<QWidget *>())
        addBackdrop(part);
}

bool StatusHints::eventFilter(QObject *watched, QEvent *event)
{
    auto *widget = static_cast<QWidget *>(watched);
    if (m_backdrops.contains(widget)) {
        // A move that reached the backdrop from a child (an edit, a caption)
        // is not over the backdrop itself.
        if (event->type() == QEvent::MouseMove) {
            QWidget *child = widget->childAt(static_cast<QMouseEvent *>(event)->position().toPoint());
            if (!child || m_backdrops.contains(child))
                m_status->clear();
        } else if (event->type() == QEvent::FocusIn) {
            m_status->clear();
        }
    } else if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter ||
               event->type() == QEvent::FocusIn) {
        // The keyboard user learns what the focused command does as the
        // mouse user does by pointing at it.
        m_status->setText(widget->statusTip());
    }
    // Qt's own status tips would clear the text on leaving a command.
    if (event->type() == QEvent::StatusTip)
        return true;
    return QObject::eventFilter(watched, event);
}
