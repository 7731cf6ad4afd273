#include "window-qt/MainWindowPort.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include <QThread>

#include "window-qt/MainWindow.h"
#include "window-qt/ResultsModel.h"

namespace app {
namespace {

// Posts `job` to the thread of `context`; it is dropped when `context` goes first. Qt's event
// queue hands the job over under a lock that ThreadSanitizer cannot see (Qt is not built for
// it). Holding this mutex while the job is posted, and taking it before the job touches
// anything it carries, makes that handover visible to the tool too.
void postTo(QObject& context, std::function<void()> job) {
    static std::mutex handover;
    std::lock_guard posting(handover);
    QMetaObject::invokeMethod(
        &context,
        [job = std::move(job)] {
            { std::lock_guard taking(handover); }
            job();
        },
        Qt::QueuedConnection);
}

} // namespace

MainWindowPort::MainWindowPort(MainWindow& window) : m_window(window) {}

MainWindowPort::~MainWindowPort() {
    beginShutdown();
    // A released caller still takes the mutex on its way out.
    std::unique_lock lock(m_mutex);
    m_noCallWaiting.wait(lock, [this] { return m_waitingCalls == 0; });
}

template <class Released>
void MainWindowPort::waitCounted(std::unique_lock<std::mutex>& lock, std::condition_variable& condition,
                                 Released released) {
    ++m_waitingCalls;
    condition.wait(lock, released);
    --m_waitingCalls;
    // Told under the lock: once the destructor sees no caller waiting, it may let the members go.
    if (m_waitingCalls == 0)
        m_noCallWaiting.notify_all();
}

int MainWindowPort::waitingCalls() const {
    std::lock_guard lock(m_mutex);
    return m_waitingCalls;
}

void MainWindowPort::beginShutdown() {
    {
        std::lock_guard lock(m_mutex);
        m_shutdown = true;
    }
    m_jobDone.notify_all();
    m_stepDone.notify_all();
}

void MainWindowPort::rememberBox(results::Box box, std::string text) {
    std::lock_guard lock(m_mutex);
    m_boxCopies[box] = std::move(text);
}

void MainWindowPort::rememberShopTypeSelection(int index) {
    std::lock_guard lock(m_mutex);
    m_shopTypeCopy = index;
}

bool MainWindowPort::stopRequested() const {
    return m_shutdown;
}

bool MainWindowPort::onWindowThread() const {
    return QThread::currentThread() == m_context.thread();
}

bool MainWindowPort::runOnWindowThread(std::function<void()> job) {
    if (onWindowThread()) {
        // Queuing and waiting here would wait for ourselves.
        if (m_shutdown)
            return false;
        job();
        return true;
    }
    auto done = std::make_shared<bool>(false);
    {
        std::lock_guard lock(m_mutex);
        if (m_shutdown)
            return false;
    }
    postTo(m_context, [this, done, job = std::move(job)] {
        // The shutdown begins on this thread, so it cannot begin while the check and the job
        // run, unless the job itself spins an event loop (the save dialog); such a job only
        // writes to state it shares with its caller.
        if (m_shutdown)
            return;
        job();
        {
            std::lock_guard lock(m_mutex);
            *done = true;
        }
        m_jobDone.notify_all();
    });
    std::unique_lock lock(m_mutex);
    waitCounted(lock, m_jobDone, [&] { return *done || m_shutdown; });
    return *done;
}

std::string MainWindowPort::boxText(results::Box box) {
    if (onWindowThread())
        return m_shutdown ? std::string() : m_window.boxText(box);
    // The copy changes on the window's thread together with the box, so it is what the user
    // sees now; reading it never waits for the window to paint.
    std::lock_guard lock(m_mutex);
    if (m_shutdown)
        return {};
    const auto copy = m_boxCopies.find(box);
    return copy != m_boxCopies.end() ? copy->second : std::string();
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
    runOnWindowThread([this, part, text] {
        // Texts of a run's steps show at the status bar's pace; the event loop runs after them.
        m_window.setStatusText(part, text, m_inQueuedSteps ? StatusBar::Paint::Soon : StatusBar::Paint::Now);
    });
}

bool MainWindowPort::withList(const std::function<void(results::ResultsList&)>& work) {
    return runOnWindowThread([this, work] {
        ResultsModel& model = m_window.resultsModel();
        // Every change the work makes reaches the view as one announcement at its end.
        struct Step {
            ResultsModel& model;
            explicit Step(ResultsModel& m) : model(m) { model.beginStep(); }
            ~Step() { model.endStep(); }
        } step(model);
        work(model);
    });
}

bool MainWindowPort::postListStep(std::function<void(results::ResultsList&)> work) {
    if (onWindowThread())
        return withList(work);
    bool postRunner = false;
    {
        std::unique_lock lock(m_mutex);
        waitCounted(lock, m_stepDone, [this] { return m_stepsInFlight < kMaxStepsInFlight || m_shutdown; });
        if (m_shutdown)
            return false;
        m_queuedSteps.push_back(std::move(work));
        ++m_stepsInFlight;
        postRunner = !m_stepRunnerPosted;
        m_stepRunnerPosted = true;
    }
    // One runner for all steps queued until it runs. It is posted behind every earlier call of
    // this thread, and a later call is posted behind it, so steps and calls keep their order.
    if (postRunner)
        postTo(m_context, [this] { runQueuedSteps(); });
    return true;
}

void MainWindowPort::runQueuedSteps() {
    std::vector<std::function<void(results::ResultsList&)>> steps;
    {
        std::lock_guard lock(m_mutex);
        steps.swap(m_queuedSteps);
        m_stepRunnerPosted = false;
    }
    if (!m_shutdown) {
        ResultsModel& model = m_window.resultsModel();
        model.beginStep();
        m_inQueuedSteps = true;
        for (auto& step : steps)
            step(model);
        m_inQueuedSteps = false;
        // A run's pages come faster than a screen needs them; the view catches up at its pace.
        model.endStep(ResultsModel::Appends::MayWait);
    }
    {
        std::lock_guard lock(m_mutex);
        m_stepsInFlight -= static_cast<int>(steps.size());
    }
    m_stepDone.notify_all();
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

} // namespace app
