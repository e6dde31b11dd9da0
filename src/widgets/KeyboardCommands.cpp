/*
 * Gives buttons keyboard operation through one shared event filter. Both setTabOrder and
 * setShortcut register buttons through addCommand, which records them in m_commands and installs
 * the filter. Enter and shortcut events for a recorded button then end in click(), so they run the
 * same clicked handlers as the mouse. The two paint functions are separate helpers that mark a
 * focused command and draw nothing without the focus.
 */
#include "widgets/KeyboardCommands.h"

#include "widgets/Colours.h"
#include "widgets/FormBehaviours.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPainter>
#include <QShortcutEvent>
#include <QWidget>

KeyboardCommands::KeyboardCommands(QWidget *window) : QObject(window) {}

void KeyboardCommands::setTabOrder(const QList<QWidget *> &order)
{
    for (QWidget *widget : order) {
        // A check box is a field of its form, not a command.
        auto *command = qobject_cast<QAbstractButton *>(widget);
        if (command && !command->isCheckable())
            addCommand(command);
    }
    // Links neighbours in pairs, so a list of fewer than two sets no order.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order.at(i - 1), order.at(i));
}

void KeyboardCommands::setShortcut(QAbstractButton *command, const QKeySequence &key)
{
    addCommand(command);
    command->setShortcut(key);
    const QString name = command->accessibleName().isEmpty() ? command->text() : command->accessibleName();
    command->setToolTip(QStringLiteral("%1 (%2)").arg(name, key.toString(QKeySequence::NativeText)));
}

void KeyboardCommands::addCommand(QAbstractButton *command)
{
    // A button may come both from the Tab order and from a shortcut; it is recorded once.
    if (m_commands.contains(command))
        return;
    m_commands.append(command);
    // Tab only: a click on a picture must not take the focus from the
    // field the user is in.
    if (command->focusPolicy() == Qt::NoFocus)
        command->setFocusPolicy(Qt::TabFocus);
    command->installEventFilter(this);
}

bool KeyboardCommands::eventFilter(QObject *watched, QEvent *event)
{
    auto *command = qobject_cast<QAbstractButton *>(watched);
    if (!command || !m_commands.contains(command))
        return QObject::eventFilter(watched, event);

    if (IsEnterKey(event)) {
        // A held Enter repeats its key press; the command runs once.
        if (!static_cast<QKeyEvent *>(event)->isAutoRepeat() && command->isEnabled())
            command->click();
        // Consumed even when repeated or disabled, so the key goes no further than the button.
        return true;
    }
    if (event->type() == QEvent::Shortcut) {
        // An ambiguous shortcut, or one with another key, falls through to the button's own
        // handling.
        const auto *shortcut = static_cast<QShortcutEvent *>(event);
        // At once, like a click, rather than the button's delayed press.
        if (!shortcut->isAmbiguous() && shortcut->key() == command->shortcut()) {
            command->click();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void PaintFocusRing(QPainter &painter, const QWidget *command)
{
    if (!command->hasFocus())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    // Without antialiasing a one-pixel pen draws one pixel past the width and height: a 40 by 40
    // box needs a 39 by 39 rectangle to cover pixels 0 to 39.
    const QRect box = command->rect().adjusted(0, 0, -1, -1);
    painter.setPen(Colours::SteelBlue);
    painter.drawRect(box);
    painter.setPen(Colours::FieldFrame);
    painter.drawRect(box.adjusted(1, 1, -1, -1));
    painter.drawRect(box.adjusted(2, 2, -2, -2));
    painter.restore();
}

void PaintFocusBackground(QPainter &painter, const QWidget *command)
{
    if (!command->hasFocus())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Colours::SteelBlue);
    painter.setBrush(Colours::FieldFrame);
    painter.drawRect(command->rect().adjusted(0, 0, -1, -1));
    painter.restore();
}
