#include "widgets/StatusHints.h"

#include <QEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QMouseEvent>

namespace {

// The user moved the focus to this control: Tab, a click or an
// accelerator, in the active window. The focus a window gives on opening
// (a dialog even to itself) or gives back on becoming active again is no
// move of the user's, as a window opening under a resting mouse moves
// nothing.
bool userMovedFocus(const QWidget *widget, const QEvent *event)
{
    if (event->type() != QEvent::FocusIn || widget->isWindow() || !widget->isActiveWindow())
        return false;
    switch (static_cast<const QFocusEvent *>(event)->reason()) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::MouseFocusReason:
    case Qt::ShortcutFocusReason:
        return true;
    default:
        return false;
    }
}

} // namespace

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

void StatusHints::addMarkedBackdrops(QWidget *form)
{
    addBackdrop(form);
    for (QWidget *widget : form->findChildren<QWidget *>()) {
        if (widget->property("statusBackdrop").toBool())
            addBackdrop(widget);
    }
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
        } else if (userMovedFocus(widget, event)) {
            m_status->clear();
        }
    } else if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter || userMovedFocus(widget, event)) {
        // The keyboard user learns what the focused command does as the
        // mouse user does by pointing at it.
        m_status->setText(widget->statusTip());
    }
    // Qt's own status tips would clear the text on leaving a command.
    if (event->type() == QEvent::StatusTip)
        return true;
    return QObject::eventFilter(watched, event);
}
