#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "collector/CollectorState.h"
#include "collector/RunCancellation.h"
#include "collector/RunObserver.h"
#include "results/ColumnSnapshot.h"
#include "results/WindowPort.h"
#include "settings/Settings.h"

namespace collector {

/// Calls `visit` with every page number from `first` to `last` in order, as long as it answers
/// true. The count never steps past `last`, so a last page of INT_MAX ends like any other.
void forEachPage(int first, int last, const std::function<bool(int page)>& visit);

/// A collection run: the click on 开始采集 and the worker thread that searches every keyword
/// page by page and fills the results list.
class CollectionRun {
public:
    CollectionRun(results::WindowPort& window, CollectorState& state, results::ColumnSnapshot& snapshot,
                  std::filesystem::path programDirectory, std::string searchBaseUrl);
    /// Stops a run in progress (see stop()).
    ~CollectionRun();
    CollectionRun(const CollectionRun&) = delete;
    CollectionRun& operator=(const CollectionRun&) = delete;

    /// Starts a run as 按钮_高佣开始采集 asks, on the window's thread: disables the button,
    /// empties the seen-title set, writes the keyword file and starts the worker, without
    /// waiting for it. When the worker cannot be started the button is enabled again and
    /// status part 0 reads "采集任务启动失败！".
    void start();

    /// Ends a run in progress: aborts the request in flight and waits for the worker. The
    /// window must already answer stopRequested() with true, so that calls the worker makes
    /// on it return at once. Does nothing when no run is active.
    void stop();

    /// Asks a run in progress to end at once, as stop() ends it, without waiting for the worker:
    /// for the window's thread, which the worker may be waiting for. The worker's steps already
    /// on their way still reach the window, the observers hear runEnded(true), and the run
    /// leaves the start button and the status texts to the caller. Does nothing when no run is
    /// active.
    void cancel();

    /// True while a worker is running.
    bool running() const;
    /// Waits until the worker has ended, or `limit` has passed; true when it has ended (or
    /// none ran). For a caller that polls something else meanwhile, as a terminal's progress.
    bool waitForEnd(std::chrono::milliseconds limit);

    /// Where and how later runs ask: the item search address, the pace (pauses and retries)
    /// and the proxy. A run takes them when it starts and keeps them to its end; until this
    /// is called a run asks `searchBaseUrl` directly, without pauses or retries.
    void setConnection(std::string searchBaseUrl, const settings::Pace& pace, const settings::Proxy& proxy);

    /// Lets `observer` (or nobody, with nullptr) hear every keyword and page of later runs,
    /// in place of the observers heard so far. Call it while no run is active; the observer
    /// must outlive the runs it hears.
    void setObserver(RunObserver* observer);

    /// Lets `observer` hear later runs too, after those added before it; same terms as
    /// setObserver.
    void addObserver(RunObserver* observer);

private:
    void work();
    /// m_running = false, told to waitForEnd().
    void markEnded();
    /// The page fetch with the run's pace: the pause before it and the retries of a failed
    /// page, each wait ending at once when the run stops. The page is read once, after its
    /// last try.
    PageOutcome fetchWithRetries(const SearchCriteria& criteria, int page, results::ShopType shopType,
                                 AfterRows afterRows, const RowsHeard& heard);
    /// Waits before a request; false when the run stopped meanwhile.
    bool waitBeforeRequest(int milliseconds, WaitReason reason);

    results::WindowPort& m_window;
    CollectorState& m_state;
    results::ColumnSnapshot& m_snapshot;
    std::filesystem::path m_programDirectory;
    std::vector<RunObserver*> m_observers;
    std::thread m_worker;
    RunCancellation m_cancellation;
    std::atomic<bool> m_running{false};
    // m_running turned false is told to waitForEnd() through these.
    std::mutex m_endMutex;
    std::condition_variable m_ended;

    // What setConnection() gave, and the copy the running worker uses.
    struct Connection {
        std::string searchBaseUrl;
        settings::Pace pace;
        settings::Proxy proxy;
    };
    std::mutex m_connectionMutex;
    Connection m_nextConnection;
    Connection m_connection;
    // The worker's own: whether a request of this run has gone out, and the jitter's source.
    bool m_requestMade = false;
    std::mt19937 m_random{std::random_device{}()};
};

} // namespace collector
