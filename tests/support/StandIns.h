#pragma once

// The seams' stand-ins of platform/StandIns.h, which the guide tool holds
// too, and those only the tests use: the print dialog, the archive's file
// operations, the costs of a new password hash or key slot and the wait for
// another copy's lock. Each puts the seam's real behaviour back when it goes.

#include "support/Deadline.h"

#include "access/Sodium.h"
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
// FileOps::Forwarding that changes a few of them. Unlike the other seams',
// it puts back the operations that were in force before it, so that a test
// recording the operations can step outside the recording for a while, as
// another process would (FileOps::system()), and be back in it after.
class FileOpsStandIn
{
public:
    explicit FileOpsStandIn(FileOps::Operations &operations)
        : m_before(&FileOps::current() == &FileOps::system() ? nullptr : &FileOps::current())
    {
        FileOps::setStandIn(&operations);
    }
    ~FileOpsStandIn() { FileOps::setStandIn(m_before); }
    FileOpsStandIn(const FileOpsStandIn &) = delete;
    FileOpsStandIn &operator=(const FileOpsStandIn &) = delete;

private:
    FileOps::Operations *m_before;
};

// New password hashes and key slots cost what is given, usually
// Sodium::minimumCosts(), so that a test derives a key in milliseconds. What
// a file records is read back at its own costs all the same. Unlike the
// seams' stand-ins it puts back the costs in force before it, so that one
// test may raise them for a moment inside a test class that keeps them low.
class CostsStandIn
{
public:
    explicit CostsStandIn(Sodium::Costs costs) : m_before(Sodium::costs()) { Sodium::setStandIn(costs); }
    ~CostsStandIn() { Sodium::setStandIn(m_before); }
    CostsStandIn(const CostsStandIn &) = delete;
    CostsStandIn &operator=(const CostsStandIn &) = delete;

private:
    Sodium::Costs m_before;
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
