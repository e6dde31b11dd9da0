#pragma once

// Shared set-up of the screen tests: every seam answers for the world (no
// real box, dialog, browser or clock), and each test gets a fresh program
// folder.

#include "Fixtures.h"

#include "app/Application.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QTest>

namespace fixtures {

inline const QDate FixedToday{2024, 3, 5};

// A test may hand ModalDialog a hook of its own for a while; the seams put
// the default back when they go.
class GuiSeams
{
public:
    ProgramFolderFixture folder;

private:
    standins::MessageDlgStandIn m_messages;
    standins::ModalDialogStandIn m_dialogs;
    standins::TMiscStandIn m_desktop;
    standins::ClockStandIn m_clock{FixedToday};
};

// Types text key by key, as a keyboard would; unlike QTest::keyClicks it
// takes characters beyond ASCII. Every key is pressed and released.
inline void type(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        const char16_t upper = c.toUpper().unicode();
        const Qt::Key key = upper < 0x100 ? Qt::Key(upper) : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Click, widget, key, QString(c), Qt::NoModifier);
    }
}

// A control of a window by its object name; a missing one ends the test
// program with its name, rather than a null pointer further on.
template <typename T = QWidget> T *find(const QWidget *window, const char *name)
{
    T *widget = window->findChild<T *>(QString::fromLatin1(name));
    if (!widget)
        qFatal("no control %s of type %s in %s", name, T::staticMetaObject.className(),
               qPrintable(window->objectName()));
    return widget;
}

// Clicks a button of a window, as a user can: it must be visible and enabled.
inline void click(QWidget *window, const char *name)
{
    auto *button = window->findChild<QAbstractButton *>(QString::fromLatin1(name));
    QVERIFY2(button, name);
    QVERIFY2(button->isVisible() && button->isEnabled(), name);
    QTest::mouseClick(button, Qt::LeftButton);
}

// The object names of the controls that Tab visits, from the given control
// round to it again.
inline QStringList tabCycle(QWidget *first)
{
    QWidget *window = first->window();
    first->setFocus(Qt::TabFocusReason);
    QStringList names;
    for (int step = 0; step < 100; ++step) {
        QWidget *focus = window->focusWidget();
        if (!focus)
            return names << QStringLiteral("(nothing)");
        names << focus->objectName();
        QTest::keyClick(focus, Qt::Key_Tab);
        if (window->focusWidget() == first)
            break;
    }
    return names;
}

// A key held down on a widget, as the keyboard sends it: the first press,
// then the auto-repeat's presses (each after the release that X11 sends
// with it), then the release.
inline void hold(QWidget *widget, Qt::Key key, const QString &text)
{
    auto send = [&](QEvent::Type type, bool autoRepeat) {
        QKeyEvent event(type, key, Qt::NoModifier, text, autoRepeat);
        QApplication::sendEvent(widget, &event);
    };
    send(QEvent::KeyPress, false);
    for (int repeat = 0; repeat < 3; ++repeat) {
        send(QEvent::KeyRelease, true);
        send(QEvent::KeyPress, true);
    }
    send(QEvent::KeyRelease, false);
}

// The ways a user runs a command: the mouse, or the keyboard on the focused
// command, a key pressed once or held down. The command has the focus
// either way, so that what follows can be compared.
enum class Press { Click, Space, Enter, HeldSpace, HeldEnter };
inline void press(QAbstractButton *command, Press how)
{
    command->setFocus(Qt::TabFocusReason);
    QVERIFY2(command->window()->focusWidget() == command, qPrintable(command->objectName()));
    switch (how) {
    case Press::Click:
        QTest::mouseClick(command, Qt::LeftButton);
        break;
    case Press::Space:
        QTest::keyClick(command, Qt::Key_Space);
        break;
    case Press::Enter:
        QTest::keyClick(command, Qt::Key_Return);
        break;
    case Press::HeldSpace:
        hold(command, Qt::Key_Space, QStringLiteral(" "));
        break;
    case Press::HeldEnter:
        hold(command, Qt::Key_Return, QStringLiteral("\r"));
        break;
    }
}

// Makes a window the active one, as the desktop does for the window in
// front: its shortcuts are live.
inline void activate(QWidget *window)
{
    window->activateWindow();
    QApplication::setActiveWindow(window);
}

// Presses a key combination where the keyboard sends it: to the focused
// control of the window in front.
inline void shortcut(QWidget *window, const QKeySequence &key)
{
    const QKeyCombination combination = key[0];
    QWidget *target = window->focusWidget() ? window->focusWidget() : window;
    QTest::keyClick(target, combination.key(), combination.keyboardModifiers());
}

// The messages shown since the last call, as (kind, text) pairs that one
// QCOMPARE checks against a list.
using Message = std::pair<MessageDlg::Kind, QString>;
inline QList<Message> messages()
{
    QList<Message> list;
    for (const MessageDlg::Record &r : MessageDlg::takeRecords())
        list.append({r.kind, r.text});
    return list;
}
inline Message plainBox(const QString &text)
{
    return {MessageDlg::Kind::Plain, text};
}
inline Message warningBox(const QString &text)
{
    return {MessageDlg::Kind::Warning, text};
}
inline Message informationBox(const QString &text)
{
    return {MessageDlg::Kind::Information, text};
}
inline Message confirmationBox(const QString &text)
{
    return {MessageDlg::Kind::Confirmation, text};
}

// Records the order in which watched windows are shown and hidden, as
// "show NAME" and "hide NAME".
class ShowHideLog : public QObject
{
public:
    QStringList events;
    void watch(QWidget *window) { window->installEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
            events << (event->type() == QEvent::Show ? QStringLiteral("show ") : QStringLiteral("hide ")) +
                          watched->objectName();
        return false;
    }
};

// Minimises a window and restores it through the platform, as a user does
// from the task bar; returns how many spontaneous show events it received.
inline int minimiseAndRestore(QWidget *window)
{
    struct Counter : QObject
    {
        int spontaneousShows = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Show && event->spontaneous())
                ++spontaneousShows;
            return false;
        }
    } counter;
    window->installEventFilter(&counter);
    const Qt::WindowStates before = window->windowState();
    window->setWindowState(before | Qt::WindowMinimized);
    QCoreApplication::processEvents();
    window->setWindowState(before & ~Qt::WindowMinimized);
    QCoreApplication::processEvents();
    window->removeEventFilter(&counter);
    return counter.spontaneousShows;
}

} // namespace fixtures

// Like QTEST_MAIN, with the program's own application object, so that the
// general error report is in force during the tests.
#define OMBRIVO_GUI_TEST_MAIN(TestObject)                                                                              \
    int main(int argc, char *argv[])                                                                                   \
    {                                                                                                                  \
        OmbrivoApplication app(argc, argv);                                                                            \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                       \
        app.prepare();                                                                                                 \
        TestObject tc;                                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }
