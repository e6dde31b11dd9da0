/*
 * Adds keyboard and focus behaviours to existing widgets through event filters, so the forms need
 * no widget subclasses for them. Each constructor, or FocusFrames::add, installs the object on its
 * edits, which lets it see their events before they do. A filter that returns true swallows the
 * event; handing it to the base class lets the edit treat it as usual. IsEnterKey decides for the
 * three Enter classes, while the two window functions stand apart and keep no state.
 */
#include "widgets/FormBehaviours.h"

#include "platform/Text.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QWidget>

bool IsEnterKey(const QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent *>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

EnterRing::EnterRing(const QList<QWidget *> &ring, QObject *parent) : QObject(parent), m_ring(ring)
{
    for (QWidget *edit : ring)
        edit->installEventFilter(this);
}

bool EnterRing::eventFilter(QObject *watched, QEvent *event)
{
    if (IsEnterKey(event)) {
        const qsizetype index = m_ring.indexOf(static_cast<QWidget *>(watched));
        if (index >= 0) {
            // The remainder wraps the last edit to the first: in a ring of three, index 2 gives (2
            // + 1) % 3 = 0.
            m_ring.at((index + 1) % m_ring.size())->setFocus();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

EnterRuns::EnterRuns(QLineEdit *edit, std::function<void()> action, QObject *parent)
    : QObject(parent), m_edit(edit), m_action(std::move(action))
{
    edit->installEventFilter(this);
}

bool EnterRuns::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit && IsEnterKey(event)) {
        if (!Trim(m_edit->text()).isEmpty())
            m_action();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

EnterMovesTo::EnterMovesTo(QWidget *edit, QWidget *target, QObject *parent) : QObject(parent), m_target(target)
{
    edit->installEventFilter(this);
}

bool EnterMovesTo::eventFilter(QObject *watched, QEvent *event)
{
    if (IsEnterKey(event)) {
        m_target->setFocus();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

FocusFrames::FocusFrames(QObject *parent) : QObject(parent) {}

void FocusFrames::add(QWidget *edit, QWidget *frame)
{
    m_frames.append(std::make_pair(edit, frame));
    // Sets the starting state, since a focus event arrives only at the next change.
    frame->setVisible(edit->hasFocus());
    edit->installEventFilter(this);
}

bool FocusFrames::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        for (const auto &[edit, frame] : std::as_const(m_frames)) {
            if (edit == watched)
                frame->setVisible(event->type() == QEvent::FocusIn);
        }
    }
    return QObject::eventFilter(watched, event);
}

EnableWhenFilled::EnableWhenFilled(QAbstractButton *button, const QList<QLineEdit *> &edits, QObject *parent)
    : QObject(parent), m_button(button), m_edits(edits)
{
    for (QLineEdit *edit : edits) {
        connect(edit, &QLineEdit::textChanged, this, &EnableWhenFilled::update);
        edit->installEventFilter(this);
    }
    update();
}

void EnableWhenFilled::update()
{
    // An empty list of edits counts as filled, so the button is then enabled.
    const bool filled =
        std::all_of(m_edits.cbegin(), m_edits.cend(), [](const QLineEdit *e) { return !Trim(e->text()).isEmpty(); });
    m_button->setEnabled(filled);
}

bool EnableWhenFilled::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyRelease)
        update();
    return QObject::eventFilter(watched, event);
}

void SetUpFixedWindow(QWidget *window, int clientWidth, int clientHeight)
{
    // Of the old flags only the Qt::Dialog bits survive, so a dialog stays one. Changing the flags
    // hides a window already shown, so call this before showing it.
    window->setWindowFlags((window->windowFlags() & Qt::Dialog) | Qt::Window | Qt::CustomizeWindowHint |
                           Qt::WindowTitleHint);
    window->setFixedSize(clientWidth, clientHeight);
}

void CentreWindow(QWidget *window, const QWidget *over)
{
    if (over && over->isVisible()) {
        // With the other window centred at (500, 400), a 200 by 100 window has its rect centre at
        // (99, 49) and moves to (401, 351).
        window->move(over->frameGeometry().center() - window->rect().center());
        return;
    }
    if (const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen())
        window->move(screen->availableGeometry().center() - window->rect().center());
}
