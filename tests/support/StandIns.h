#pragma once

// The seams' stand-ins of platform/StandIns.h, which the guide tool holds
// too, and those only the tests use: the print dialog, the archive's file
// operations and the wait for another copy's lock. Each puts the seam's real
// behaviour back when it goes.

#include "support/Deadline.h"

#include "platform/FileOps.h"
#include "platform/Printing.h"
#include "platform/StandIns.h"
#include "storage/ArchiveLock.h"

#include <chrono>

#include <utility>

namespace standins {

// The print dialog is not shown: the function receives the printer as the
// dialog would and answers whether the user confirmed.
class PrintingStandIn
{
public:
    explicit PrintingStandIn(Printing::PrintDialogStandIn dialog) { Printing::setStandIn(std::move(dialog)); }
    ~PrintingStandIn() { Printing::setStandIn({}); }
    PrintingStandIn(const PrintingStandIn &) = delete;
    PrintingStandIn &operator=(const PrintingStandIn &) = delete;
};

// The archive's file operations go through the given ones, usually a
// FileOps::Forwarding that changes a few of them.
class FileOpsStandIn
{
public:
    explicit FileOpsStandIn(FileOps::Operations &operations) { FileOps::setStandIn(&operations); }
    ~FileOpsStandIn() { FileOps::setStandIn(nullptr); }
    FileOpsStandIn(const FileOpsStandIn &) = delete;
    FileOpsStandIn &operator=(const FileOpsStandIn &) = delete;
};

// An opening waits this long for another copy's lock, short enough for a
// test to see the lock held. Should a wait never end, a watchdog stops the
// test program rather than let it hang.
class LockWaitStandIn
{
public:
    explicit LockWaitStandIn(int milliseconds) { SetLockWait(milliseconds); }
    ~LockWaitStandIn() { SetLockWait(DefaultLockWait); }
    LockWaitStandIn(const LockWaitStandIn &) = delete;
    LockWaitStandIn &operator=(const LockWaitStandIn &) = delete;

private:
    deadline::Watchdog m_watch{std::chrono::seconds(10), "a wait for a lock"};
};

} // namespace standins
