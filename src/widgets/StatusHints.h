#pragma once

#include <QObject>
#include <QWidgetList>

class QLabel;

// Writes the hint of the command under the mouse, or of the command the
// user moves the focus to, into a status text. Each command carries its
// hint as statusTip, set in its form, which also becomes its accessible
// description. Moving over a backdrop, or the user's moving the focus to one
// (a grid), empties the status text; every other widget leaves it as it is, and
// neither leaving a command nor its losing the focus empties it.
class StatusHints : public QObject
{
    Q_OBJECT

public:
    StatusHints(QLabel *status, QObject *parent);

    void addCommand(QWidget *command);
    void addBackdrop(QWidget *backdrop);
    // The form itself and every widget its form marks as a backdrop, with
    // the dynamic property "statusBackdrop".
    void addMarkedBackdrops(QWidget *form);
    // A backdrop made of parts, each of which takes the mouse itself (a
    // grid: its cells, header, scroll bars and their corner): over any of
    // them the mouse is over the backdrop.
    void addBackdropWithParts(QWidget *backdrop);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *m_status;
    QWidgetList m_backdrops;
};
