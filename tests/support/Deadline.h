#pragma once

// Work that a fault could keep going for good (a key derivation at a cost a
// file chose, a wait for a lock nobody gives up) runs under a deadline. The
// work runs on the test's own thread, so its checks and exceptions behave as
// anywhere else; a watchdog beside it stops the whole test program once the
// deadline has passed, naming the test and what hung, long before CTest's
// time-out would, and without a silent wait. No thread can be taken back
// from work that never returns, so stopping the program is the only way out.

#include <QScopeGuard>
#include <QTest>
#include <QtGlobal>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace deadline {

inline void runWithin(std::chrono::seconds limit, const char *what, const std::function<void()> &work)
{
    QByteArray test = QTest::currentTestFunction();
    if (const char *tag = QTest::currentDataTag())
        test += '(' + QByteArray(tag) + ')';
    std::mutex mutex;
    std::condition_variable returned;
    bool done = false;
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        if (!returned.wait_for(lock, limit, [&] { return done; }))
            qFatal("%s: %s did not return within %lld s", test.constData(), what,
                   static_cast<long long>(limit.count()));
    });
    const auto stopWatching = qScopeGuard([&] {
        {
            const std::lock_guard lock(mutex);
            done = true;
        }
        returned.notify_one();
        watchdog.join();
    });
    work();
}

} // namespace deadline
