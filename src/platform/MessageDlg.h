#pragma once

#include <QList>
#include <QString>
#include <functional>

class QWidget;

// Every message box of the program goes through here. Warning, information
// and error offer OK and Cancel; the confirmation offers Yes and No; the
// plain box has no icon and a single OK.
//
// Tests put the stand-in in place: no box is shown, each message is recorded
// and answered with the next queued answer (OK, or Yes for a confirmation,
// when none is queued).
class MessageDlg
{
public:
    enum class Kind { Warning, Information, Error, Confirmation, Plain };
    enum class Answer { Ok, Cancel, Yes, No };

    struct Record
    {
        Kind kind;
        QString text;
    };

    static Answer show(Kind kind, const QString &text, QWidget *parent = nullptr);

    static void warning(const QString &text, QWidget *parent = nullptr) { show(Kind::Warning, text, parent); }
    static void information(const QString &text, QWidget *parent = nullptr) { show(Kind::Information, text, parent); }
    static void error(const QString &text, QWidget *parent = nullptr) { show(Kind::Error, text, parent); }
    static void plain(const QString &text, QWidget *parent = nullptr) { show(Kind::Plain, text, parent); }
    // False only when the user answers No.
    static bool confirm(const QString &text, QWidget *parent = nullptr)
    {
        return show(Kind::Confirmation, text, parent) != Answer::No;
    }

    // Tests: while the stand-in is on, the calls below record and answer;
    // false puts the real boxes back and drops what was recorded or queued.
    static void setStandIn(bool on);
    static void queueAnswer(Answer answer);
    static QList<Record> takeRecords();
    // Called while the box would be on screen, before the program goes on.
    static void setOnShow(std::function<void(const Record &)> callback);
};
