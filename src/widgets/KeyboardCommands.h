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
//   its tooltip names it. A shortcut held by a command wins over the edits
//   of the window that would use the same keys for themselves, except
//   Escape, which an edit in progress keeps.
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
    void watchFocusableWidgets();
    bool isClaimedKey(const QEvent *event) const;

    QWidget *m_window;
    QList<QAbstractButton *> m_commands;
    QList<QKeySequence> m_claimedKeys;
};

// The focus ring of a picture or link command, drawn inside its box in the
// frame colours of the screens: a sky-blue band edged in steel blue.
void PaintFocusRing(QPainter &painter, const QWidget *command);
// The same mark for a link, whose box is no larger than its text: the box
// filled sky blue and edged in steel blue, drawn before the text.
void PaintFocusBackground(QPainter &painter, const QWidget *command);
