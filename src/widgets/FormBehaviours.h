#pragma once

// Small behaviours that the forms share, each an event-filter object that
// lives as long as the form (pass the form as parent).

#include <QList>
#include <QObject>

#include <functional>

class QAbstractButton;
class QLineEdit;
class QWidget;

// Enter in an edit of the ring moves the focus to the next edit, from the
// last back to the first; it never submits anything.
class EnterRing : public QObject
{
    Q_OBJECT

public:
    EnterRing(const QList<QWidget *> &ring, QObject *parent);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<QWidget *> m_ring;
};

// Enter in an edit runs an action, but only while the edit's trimmed text
// is not blank; Enter is consumed either way. The password fields' way.
class EnterRuns : public QObject
{
    Q_OBJECT

public:
    EnterRuns(QLineEdit *edit, std::function<void()> action, QObject *parent);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *m_edit;
    std::function<void()> m_action;
};

// Enter in an edit moves the focus to a given widget without pressing it.
class EnterMovesTo : public QObject
{
    Q_OBJECT

public:
    EnterMovesTo(QWidget *edit, QWidget *target, QObject *parent);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_target;
};

// The focus frames: each edit's frame (an eff rectangle) is visible exactly
// while the edit has the focus.
class FocusFrames : public QObject
{
    Q_OBJECT

public:
    explicit FocusFrames(QObject *parent);
    void add(QWidget *edit, QWidget *frame);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<std::pair<QWidget *, QWidget *>> m_frames;
};

// A button enabled exactly while every one of its edits holds a text that
// is not blank once trimmed; looked at again after every change and key
// release.
class EnableWhenFilled : public QObject
{
    Q_OBJECT

public:
    EnableWhenFilled(QAbstractButton *button, const QList<QLineEdit *> &edits, QObject *parent);
    void update();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAbstractButton *m_button;
    QList<QLineEdit *> m_edits;
};

// The set-up of a fixed-size window without window buttons: the client
// area's size, fixed.
void SetUpFixedWindow(QWidget *window, int clientWidth, int clientHeight);

// Centres a window on its screen, or over another window when given.
void CentreWindow(QWidget *window, const QWidget *over = nullptr);

// True for the Return key and the keypad's Enter.
bool IsEnterKey(const QEvent *event);
