#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>

class QAbstractButton;
class QPainter;
class QWidget;

// Makes the commands of one window usable from the keyboard, the same way
// on every screen:
// - the window's Tab order is set once, first to last; a picture or link
//   among them becomes reachable with Tab (never with a click, so a mouse
//   click leaves the focus where it was);
// - Space and Enter on a focused command press it exactly as a click does;
// - a command may carry a shortcut of its window, which clicks it at once.
//   The shortcut is the button's own, so assistive technology reads it, and
//   its tooltip names it. The focused edit always keeps the keys it uses
//   to edit or to move its cursor (Ctrl+Home, PgUp, Ctrl+Z, ...): a key an
//   edit takes never reaches a shortcut, so a shortcut must be a key that
//   no edit uses, or it would work only away from the edits;
// - a held key presses its command once.
// Lives as long as the window (its parent).
class KeyboardCommands : public QObject
{
    Q_OBJECT

public:
    explicit KeyboardCommands(QWidget *window);

    void setTabOrder(const QList<QWidget *> &order);
    void setShortcut(QAbstractButton *command, const QKeySequence &key);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void addCommand(QAbstractButton *command);

    QList<QAbstractButton *> m_commands;
};

// The focus ring of a picture or link command, drawn inside its box in the
// frame colours of the screens: a sky-blue band edged in steel blue.
void PaintFocusRing(QPainter &painter, const QWidget *command);
// The same mark for a link, whose box is no larger than its text: the box
// filled sky blue and edged in steel blue, drawn before the text.
void PaintFocusBackground(QPainter &painter, const QWidget *command);
