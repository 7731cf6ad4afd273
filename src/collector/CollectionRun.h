#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "collector/CollectorState.h"
#include "collector/RunObserver.h"
#include "results/ColumnSnapshot.h"
#include "results/WindowPort.h"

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

    /// The click handler of 按钮_高佣开始采集, on the window's thread: disables the button,
    /// empties the seen-title set, writes the keyword file and starts the worker, without
    /// waiting for it. When the worker cannot be started the button is enabled again and
    /// status part 0 reads "采集任务启动失败！".
    void start();

    /// Ends a run in progress: aborts the request in flight and waits for the worker. The
    /// window must already answer stopRequested() with true, so that calls the worker makes
    /// on it return at once. Does nothing when no run is active.
    void stop();

    /// True while a worker is running.
    bool running() const;

    /// Lets `observer` (or nobody, with nullptr) hear every keyword and page of later runs,
    /// in place of the observers heard so far. Call it while no run is active; the observer
    /// must outlive the runs it hears.
    void setObserver(RunObserver* observer);

    /// Lets `observer` hear later runs too, after those added before it; same terms as
    /// setObserver.
    void addObserver(RunObserver* observer);

private:
    void work();

    results::WindowPort& m_window;
    CollectorState& m_state;
    results::ColumnSnapshot& m_snapshot;
    std::filesystem::path m_programDirectory;
    std::string m_searchBaseUrl;
    std::vector<RunObserver*> m_observers;
    std::thread m_worker;
    std::atomic<bool> m_abort{false};
    std::atomic<bool> m_running{false};
};

} // namespace collector
