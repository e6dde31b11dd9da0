/*
 * Turns a message kind into a configured QMessageBox and maps the button pressed back to an
 * Answer. In test mode show() builds no box and works from one shared TestState instead. A test
 * switches the mode on first, then queues answers or sets the callback, and afterwards collects
 * what show() logged.
 */
#include "platform/MessageDlg.h"

#include <QMessageBox>
#include <QQueue>

namespace {

struct TestState
{
    bool on = false;
    QQueue<MessageDlg::Answer> answers;
    QList<MessageDlg::Record> records;
    std::function<void(const MessageDlg::Record &)> onShow;
};

TestState &testState()
{
    static TestState state;
    return state;
}

// Codes without a case of their own, the OK button's among them, count as Ok.
MessageDlg::Answer fromButton(int button)
{
    switch (button) {
    case QMessageBox::Cancel:
        return MessageDlg::Answer::Cancel;
    case QMessageBox::Yes:
        return MessageDlg::Answer::Yes;
    case QMessageBox::No:
        return MessageDlg::Answer::No;
    default:
        return MessageDlg::Answer::Ok;
    }
}

} // namespace

MessageDlg::Answer MessageDlg::show(Kind kind, const QString &text, QWidget *parent)
{
    TestState &test = testState();
    if (test.on) {
        // A local copy, so the callback still holds a valid record if it empties the list through
        // takeRecords().
        const Record record{kind, text};
        test.records.append(record);
        // The callback runs after recording and before an answer is taken, so it can still queue
        // the answer to this very message.
        if (test.onShow)
            test.onShow(record);
        if (!test.answers.isEmpty())
            return test.answers.dequeue();
        return kind == Kind::Confirmation ? Answer::Yes : Answer::Ok;
    }

    QMessageBox box(parent);
    box.setWindowTitle(QStringLiteral(" Ombrivo"));
    box.setText(text);
    switch (kind) {
    case Kind::Warning:
        box.setIcon(QMessageBox::Warning);
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case Kind::Information:
        box.setIcon(QMessageBox::Information);
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case Kind::Error:
        box.setIcon(QMessageBox::Critical);
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case Kind::Confirmation:
        box.setIcon(QMessageBox::Question);
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case Kind::Plain:
        box.setIcon(QMessageBox::NoIcon);
        box.setStandardButtons(QMessageBox::Ok);
        break;
    }
    return fromButton(box.exec());
}

void MessageDlg::setStandIn(bool on)
{
    // The whole state is replaced in both directions: switching on also discards earlier answers,
    // records and the callback.
    testState() = TestState{};
    testState().on = on;
}

void MessageDlg::queueAnswer(Answer answer)
{
    testState().answers.enqueue(answer);
}

QList<MessageDlg::Record> MessageDlg::takeRecords()
{
    return std::exchange(testState().records, {});
}

void MessageDlg::setOnShow(std::function<void(const Record &)> callback)
{
    testState().onShow = std::move(callback);
}
