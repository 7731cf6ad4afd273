#include "results/WindowThreadPort.h"

#include <memory>
#include <optional>
#include <utility>

namespace results {

WindowThreadPort::~WindowThreadPort() {
    beginShutdown();
    // A released caller still takes the mutex on its way out.
    std::unique_lock lock(m_mutex);
    m_noCallWaiting.wait(lock, [this] { return m_waitingCalls == 0; });
}

template <class Released>
void WindowThreadPort::waitCounted(std::unique_lock<std::mutex>& lock, std::condition_variable& condition,
                                   Released released) {
    ++m_waitingCalls;
    condition.wait(lock, released);
    --m_waitingCalls;
    // Told under the lock: once the destructor sees no caller waiting, it may let the members go.
    if (m_waitingCalls == 0)
        m_noCallWaiting.notify_all();
}

int WindowThreadPort::waitingCalls() const {
    std::lock_guard lock(m_mutex);
    return m_waitingCalls;
}

void WindowThreadPort::beginShutdown() {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(m_mutex);
        m_shutdown = true;
        dropped.swap(m_queued);
    }
    m_jobDone.notify_all();
    m_stepDone.notify_all();
    // The dropped calls go here, outside the lock: what they own may be large.
}

bool WindowThreadPort::stopRequested() const {
    return m_shutdown;
}

void WindowThreadPort::rememberBox(Box box, std::string text) {
    const auto index = static_cast<std::size_t>(box);
    std::lock_guard lock(m_mutex);
    if (index < m_boxCopies.size())
        m_boxCopies[index] = std::move(text);
}

void WindowThreadPort::rememberShopTypeSelection(int index) {
    std::lock_guard lock(m_mutex);
    m_shopTypeCopy = index;
}

bool WindowThreadPort::queue(std::function<void()> job) {
    std::lock_guard lock(m_mutex);
    if (m_shutdown)
        return false;
    m_queued.push_back(std::move(job));
    // One wake for every call queued until the window's thread takes them. Woken under the
    // lock, so no wake can follow the shutdown, after which the window may be gone.
    if (!m_woken) {
        m_woken = true;
        wakeWindowThread();
    }
    return true;
}

void WindowThreadPort::runQueuedCalls() {
    std::deque<std::function<void()>> jobs;
    {
        std::lock_guard lock(m_mutex);
        jobs.swap(m_queued);
        m_woken = false;
    }
    // The shutdown begins on this thread, so it cannot begin between the check and the job,
    // unless a job runs a loop of its own (the save dialog); such a job only writes to state it
    // shares with its caller.
    for (auto& job : jobs)
        if (!m_shutdown)
            job();
}

bool WindowThreadPort::runOnWindowThread(std::function<void()> job) {
    if (onWindowThread()) {
        // Queuing and waiting here would wait for ourselves.
        if (m_shutdown)
            return false;
        job();
        return true;
    }
    auto done = std::make_shared<bool>(false);
    const bool queued = queue([this, done, job = std::move(job)] {
        job();
        {
            std::lock_guard lock(m_mutex);
            *done = true;
        }
        m_jobDone.notify_all();
    });
    if (!queued)
        return false;
    std::unique_lock lock(m_mutex);
    waitCounted(lock, m_jobDone, [&] { return *done || m_shutdown.load(); });
    return *done;
}

std::string WindowThreadPort::boxText(Box box) {
    if (onWindowThread())
        return m_shutdown ? std::string() : shownBoxText(box);
    // The copy changes on the window's thread together with the box, so it is what the user
    // sees now; reading it never waits for the window to paint.
    const auto index = static_cast<std::size_t>(box);
    std::lock_guard lock(m_mutex);
    if (m_shutdown || index >= m_boxCopies.size())
        return {};
    return m_boxCopies[index];
}

void WindowThreadPort::setBoxText(Box box, const std::string& text) {
    runOnWindowThread([this, box, text] { showBoxText(box, text); });
}

int WindowThreadPort::shopTypeSelection() {
    if (onWindowThread())
        return m_shutdown ? -1 : shownShopTypeSelection();
    std::lock_guard lock(m_mutex);
    return m_shutdown ? -1 : m_shopTypeCopy;
}

void WindowThreadPort::setStartButtonEnabled(bool enabled) {
    runOnWindowThread([this, enabled] { showStartButtonEnabled(enabled); });
}

void WindowThreadPort::setStatusText(int part, const std::string& text) {
    // Texts of a run's steps show at the window's pace: its event loop runs after them.
    runOnWindowThread(
        [this, part, text] { showStatusText(part, text, m_inPostedStep ? StatusPaint::Soon : StatusPaint::Now); });
}

void WindowThreadPort::runListStep(const std::function<void(ResultsList&)>& work, ListStep step) {
    // Every change the work makes reaches the list's view as one announcement at its end.
    struct Step {
        WindowThreadPort& port;
        ListStep kind;
        ResultsList& list;
        Step(WindowThreadPort& p, ListStep k) : port(p), kind(k), list(p.beginListStep()) {}
        ~Step() { port.endListStep(kind); }
    } scope(*this, step);
    work(scope.list);
}

bool WindowThreadPort::withList(const std::function<void(ResultsList&)>& work) {
    return runOnWindowThread([this, work] { runListStep(work, ListStep::AnnounceNow); });
}

bool WindowThreadPort::postListStep(std::function<void(ResultsList&)> work) {
    if (onWindowThread())
        return withList(work);
    {
        std::unique_lock lock(m_mutex);
        waitCounted(lock, m_stepDone, [this] { return m_stepsInFlight < kMaxStepsInFlight || m_shutdown.load(); });
        if (m_shutdown)
            return false;
        ++m_stepsInFlight;
    }
    auto finished = [this] {
        {
            std::lock_guard lock(m_mutex);
            --m_stepsInFlight;
        }
        m_stepDone.notify_all();
    };
    const bool queued = queue([this, finished, work = std::move(work)] {
        m_inPostedStep = true;
        // A run's pages come faster than a screen needs them; the view catches up at its pace.
        runListStep(work, ListStep::AppendsMayWait);
        m_inPostedStep = false;
        finished();
    });
    if (!queued)
        finished();
    return queued;
}

bool WindowThreadPort::runSaveDialog(const std::filesystem::path& startFolder, std::filesystem::path& chosen) {
    struct Answer {
        std::mutex mutex;
        std::optional<std::filesystem::path> path;
    };
    auto answer = std::make_shared<Answer>();
    const bool ran = runOnWindowThread([this, startFolder, answer] {
        std::filesystem::path path;
        if (askForSaveFile(startFolder, path)) {
            std::lock_guard lock(answer->mutex);
            answer->path = std::move(path);
        }
    });
    if (!ran)
        return false;
    std::lock_guard lock(answer->mutex);
    if (!answer->path)
        return false;
    chosen = *answer->path;
    return true;
}

} // namespace results
