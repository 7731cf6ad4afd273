#include "collector/RunCancellation.h"

#include <algorithm>

namespace collector {

void RunCancellation::reset() {
    std::lock_guard lock(m_mutex);
    m_cancelled = false;
}

void RunCancellation::cancel() {
    {
        // Set under the lock, so a waiter between its check and its sleep cannot miss it.
        std::lock_guard lock(m_mutex);
        m_cancelled = true;
    }
    m_wake.notify_all();
}

bool RunCancellation::wait(std::chrono::milliseconds duration, const std::function<bool()>& stopRequested,
                           const std::function<void(std::chrono::milliseconds left)>& tick) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + duration;
    std::unique_lock lock(m_mutex);
    while (!m_cancelled) {
        const Clock::time_point now = Clock::now();
        if (now >= end)
            return true;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - now);
        lock.unlock();
        const bool stop = stopRequested && stopRequested();
        if (!stop && tick)
            tick(left);
        lock.lock();
        if (stop)
            return false;
        // Up to the next whole second left, so the ticks count down in seconds.
        const auto slice = left % std::chrono::seconds(1);
        const auto until = now + (slice.count() > 0 ? slice : std::chrono::milliseconds(1000));
        m_wake.wait_until(lock, std::min(until, end), [this] { return m_cancelled.load(); });
    }
    return false;
}

} // namespace collector
