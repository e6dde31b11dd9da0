#pragma once

#include <QObject>
#include <QWidgetList>

class QLabel;

// Writes the hint of the command under the mouse into a status text. Each
// command carries its hint as statusTip, set in its form, which also
// becomes its accessible description;
// moving over a backdrop empties the status text; every other widget leaves
// it as it is.
class StatusHints : public QObject
{
    Q_OBJECT

public:
    StatusHints(QLabel *status, QObject *parent);

    void addCommand(QWidget *command);
    void addBackdrop(QWidget *backdrop);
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
