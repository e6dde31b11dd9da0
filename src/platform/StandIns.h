#pragma once

// One stand-in per seam of the program: while it lives, the seam answers for
// the world (a folder of the caller's, no box on screen, no modal loop, no
// desktop, a fixed date); when it goes, the seam is back to the program's own
// behaviour. The screen tests and the guide tool, which draws the screens off
// screen, both hold these, so the two never set a seam in one place and
// forget to restore it in another. The tests add their own in
// tests/support/StandIns.h.
//
// Every seam has one setter, setStandIn(...), and an empty value (an empty
// text, false, an empty function, an invalid date, nullptr) puts the real
// behaviour back. So a stand-in restores the seam's default, not what was in
// force before it: nest two of the same seam and the outer one's setting is
// gone with the inner one.

#include "platform/Clock.h"
#include "platform/MessageDlg.h"
#include "platform/ModalDialog.h"
#include "platform/OpenURL.h"
#include "platform/ProgramFolder.h"

#include <QDate>
#include <QString>

#include <utility>

namespace standins {

// The program reads and writes its files in the given folder.
class ProgramFolderStandIn
{
public:
    explicit ProgramFolderStandIn(const QString &folder) { ProgramFolder::setStandIn(folder); }
    ~ProgramFolderStandIn() { ProgramFolder::setStandIn(QString()); }
    ProgramFolderStandIn(const ProgramFolderStandIn &) = delete;
    ProgramFolderStandIn &operator=(const ProgramFolderStandIn &) = delete;
};

// Message boxes are recorded and answered from the queue, never shown.
class MessageDlgStandIn
{
public:
    MessageDlgStandIn() { MessageDlg::setStandIn(true); }
    ~MessageDlgStandIn() { MessageDlg::setStandIn(false); }
    MessageDlgStandIn(const MessageDlgStandIn &) = delete;
    MessageDlgStandIn &operator=(const MessageDlgStandIn &) = delete;
};

// Dialogs are handed to the hook instead of running a modal loop; by default
// the hook leaves them as they are, and they close when it returns.
class ModalDialogStandIn
{
public:
    explicit ModalDialogStandIn(ModalDialog::Hook hook = [](QDialog &) {}) { ModalDialog::setStandIn(std::move(hook)); }
    ~ModalDialogStandIn() { ModalDialog::setStandIn({}); }
    ModalDialogStandIn(const ModalDialogStandIn &) = delete;
    ModalDialogStandIn &operator=(const ModalDialogStandIn &) = delete;
};

// What the program hands to the desktop is recorded, not opened.
class TMiscStandIn
{
public:
    TMiscStandIn() { TMisc::setStandIn(true); }
    ~TMiscStandIn() { TMisc::setStandIn(false); }
    TMiscStandIn(const TMiscStandIn &) = delete;
    TMiscStandIn &operator=(const TMiscStandIn &) = delete;
};

// Today is the given date.
class ClockStandIn
{
public:
    explicit ClockStandIn(const QDate &today) { Clock::setStandIn(today); }
    ~ClockStandIn() { Clock::setStandIn(QDate()); }
    ClockStandIn(const ClockStandIn &) = delete;
    ClockStandIn &operator=(const ClockStandIn &) = delete;
};

} // namespace standins
