#include "window-win32/MainWindowPort.h"

#include <memory>
#include <optional>

#include "window-win32/MainWindow.h"
#include "window-win32/ResultsView.h"

namespace win32window {

MainWindowPort::MainWindowPort(MainWindow& window) : m_window(window), m_windowThread(GetCurrentThreadId()) {}

MainWindowPort::~MainWindowPort() {
    beginShutdown();
    std::unique_lock lock(m_mutex);
    m_noCallWaiting.wait(lock, [this] { return m_waitingCalls == 0; });
}

template <class Released>
void MainWindowPort::waitCounted(std::unique_lock<std::mutex>& lock, std::condition_variable& condition,
                                 Released released) {
    ++m_waitingCalls;
    condition.wait(lock, released);
    --m_waitingCalls;
    if (m_waitingCalls == 0)
        m_noCallWaiting.notify_all();
}

int MainWindowPort::waitingCalls() const {
    std::lock_guard lock(m_mutex);
    return m_waitingCalls;
}

void MainWindowPort::beginShutdown() {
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

bool MainWindowPort::stopRequested() const {
    return m_shutdown;
}

bool MainWindowPort::onWindowThread() const {
    return GetCurrentThreadId() == m_windowThread;
}

void MainWindowPort::rememberBox(results::Box box, std::string text) {
    const auto index = static_cast<std::size_t>(box);
    std::lock_guard lock(m_mutex);
    if (index < m_boxCopies.size())
        m_boxCopies[index] = std::move(text);
}

void MainWindowPort::rememberShopTypeSelection(int index) {
    std::lock_guard lock(m_mutex);
    m_shopTypeCopy = index;
}

bool MainWindowPort::queue(std::function<void()> job) {
    bool post = false;
    {
        std::lock_guard lock(m_mutex);
        if (m_shutdown)
            return false;
        m_queued.push_back(std::move(job));
        post = !m_messagePosted;
        m_messagePosted = true;
    }
    // One message for every call queued until it is handled.
    if (post)
        PostMessageW(m_window.handle(), kJobsMessage, 0, 0);
    return true;
}

void MainWindowPort::runQueuedCalls() {
    std::deque<std::function<void()>> jobs;
    {
        std::lock_guard lock(m_mutex);
        jobs.swap(m_queued);
        m_messagePosted = false;
    }
    // The shutdown begins on this thread, so it cannot begin between the check and the job,
    // unless a job runs a modal loop (the save dialog) in which the window is disabled.
    for (auto& job : jobs)
        if (!m_shutdown)
            job();
}

bool MainWindowPort::runOnWindowThread(std::function<void()> job) {
    if (onWindowThread()) {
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

std::string MainWindowPort::boxText(results::Box box) {
    if (onWindowThread())
        return m_shutdown ? std::string() : m_window.boxText(box);
    const auto index = static_cast<std::size_t>(box);
    std::lock_guard lock(m_mutex);
    if (m_shutdown || index >= m_boxCopies.size())
        return {};
    return m_boxCopies[index];
}

void MainWindowPort::setBoxText(results::Box box, const std::string& text) {
    runOnWindowThread([this, box, text] { m_window.setBoxText(box, text); });
}

int MainWindowPort::shopTypeSelection() {
    if (onWindowThread())
        return m_shutdown ? -1 : m_window.shopTypeSelection();
    std::lock_guard lock(m_mutex);
    return m_shutdown ? -1 : m_shopTypeCopy;
}

void MainWindowPort::setStartButtonEnabled(bool enabled) {
    runOnWindowThread([this, enabled] { m_window.setStartButtonEnabled(enabled); });
}

void MainWindowPort::setStatusText(int part, const std::string& text) {
    // Texts of a run's steps are painted with the window's next paint; all others at once.
    runOnWindowThread([this, part, text] { m_window.setStatusText(part, text, !m_inStep); });
}

bool MainWindowPort::withList(const std::function<void(results::ResultsList&)>& work) {
    return runOnWindowThread([this, work] {
        ResultsView& view = m_window.resultsView();
        view.beginStep();
        work(view.rows());
        view.endStep(ResultsView::Appends::AnnounceNow);
    });
}

bool MainWindowPort::postListStep(std::function<void(results::ResultsList&)> work) {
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
        ResultsView& view = m_window.resultsView();
        view.beginStep();
        m_inStep = true;
        work(view.rows());
        m_inStep = false;
        // A run's pages come faster than a screen needs them; the list catches up at its pace.
        view.endStep(ResultsView::Appends::MayWait);
        finished();
    });
    if (!queued)
        finished();
    return queued;
}

bool MainWindowPort::runSaveDialog(const std::filesystem::path& startFolder, std::filesystem::path& chosen) {
    struct Answer {
        std::mutex mutex;
        std::optional<std::filesystem::path> path;
    };
    auto answer = std::make_shared<Answer>();
    const bool ran = runOnWindowThread([this, startFolder, answer] {
        std::filesystem::path path;
        if (m_window.runSaveDialog(startFolder, path)) {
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

} // namespace win32window
