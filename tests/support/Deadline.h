#pragma once

// Work that a fault could keep going for good (a key derivation at a cost a
// file chose, a wait for a lock nobody gives up) runs under a deadline. The
// work runs on the test's own thread, so its checks and exceptions behave as
// anywhere else; a watchdog beside it stops the whole test program once the
// deadline has passed, naming the test and what hung, long before CTest's
// time-out would, and without a silent wait. No thread can be taken back
// from work that never returns, so stopping the program is the only way out.

#include <QTest>
#include <QtGlobal>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace deadline {

// Stops the test program, naming the test and `what`, unless it is gone
// within `limit`.
class Watchdog
{
public:
    Watchdog(std::chrono::seconds limit, const char *what) : m_what(what), m_test(QTest::currentTestFunction())
    {
        if (const char *tag = QTest::currentDataTag())
            m_test += '(' + QByteArray(tag) + ')';
        m_watch = std::thread([this, limit] {
            std::unique_lock lock(m_mutex);
            if (!m_ended.wait_for(lock, limit, [this] { return m_over; }))
                qFatal("%s: %s did not return within %lld s", m_test.constData(), m_what,
                       static_cast<long long>(limit.count()));
        });
    }
    ~Watchdog()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_over = true;
        }
        m_ended.notify_one();
        m_watch.join();
    }
    Watchdog(const Watchdog &) = delete;
    Watchdog &operator=(const Watchdog &) = delete;

private:
    const char *m_what;
    QByteArray m_test;
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_over = false;
    std::thread m_watch;
};

inline void runWithin(std::chrono::seconds limit, const char *what, const std::function<void()> &work)
{
    const Watchdog watch(limit, what);
    work();
}

} // namespace deadline
