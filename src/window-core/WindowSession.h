#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "collector/CollectorState.h"
#include "collector/LinkKeywords.h"
#include "os/RunLock.h"
#include "collector/RunProgress.h"
#include "history/WindowRecording.h"
#include "listtools/RowSort.h"
#include "results/ColumnSnapshot.h"
#include "settings/Settings.h"
#include "settings/SettingsFile.h"
#include "web/PlainGet.h"
#include "window-core/WatchListModel.h"
#include "window-core/WindowView.h"

namespace collector {
class CollectionRun;
}

namespace windowcore {

/// Every decision of the main window, for both windows: one handler per user action and per
/// event of the run, the recorder and the fetch's helper thread. It owns the collection run, the
/// history's recording, the settings in force, the sort state, the filter keyword fetch and the
/// run's progress clock, and tells the window what to show through a WindowView. Used on the
/// window's thread; what other threads hear comes back through WindowView::post.
class WindowSession : private history::WindowRecording::Window {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    /// How often the progress is redrawn while a run is active.
    static constexpr int kProgressRedrawMs = 250;
    /// The progress's width in the menu bar, in pixels at 96 dpi.
    static constexpr int kProgressWidth = 420;
    /// How often the history's failure is tried again after the run (said once the run is over).
    static constexpr int kAfterRunRetryMs = 200;

    /// `view` (with its port) must outlive the session. `programDirectory` holds data/ and the
    /// files a run writes; `builtIn` are the addresses without a settings file.
    WindowSession(WindowView& view, collector::CollectorState& state, results::ColumnSnapshot& snapshot,
                  std::filesystem::path programDirectory, settings::Addresses builtIn);
    /// Closes the session (close()) if the window did not.
    ~WindowSession() override;
    WindowSession(const WindowSession&) = delete;
    WindowSession& operator=(const WindowSession&) = delete;

    /// Once the window shows: the start-up status texts around the filter keyword load, then
    /// the settings file (the proxy password from the environment) and the boxes of the last
    /// start click (window.restore_last_run). Status part 0 ends by naming
    /// what went wrong on the way (an unreadable keyword file, no user folder, a settings file
    /// with an error, which is left as it is while the window works with the defaults).
    void startUp(bool userFolderUnavailable);

    // The user's actions.
    /// 开始采集: the history's new run, the sort forgotten, the progress and the notice reset,
    /// then the run. With no platform address set, says what is missing and opens 设置… instead.
    void startClicked();
    /// 停止采集: ends the run under way at once; the rows so far stay, the start button comes
    /// back and status part 0 says the run was stopped.
    void stopClicked();
    void commissionFilterClicked();
    void expenditureFilterClicked();
    void keywordFilterClicked();
    /// 在线获取: downloads the filter keywords on a helper thread; the button is off meanwhile.
    void fetchClicked();
    void exportLinksClicked();
    /// A click on a column header: sorts the list by it, ascending; the next click on the same
    /// column descending, and so on. A new run forgets the sort.
    void headerClicked(int column);
    /// 设置…: opens the dialog; 确定 goes on as settingsAccepted().
    void settingsClicked();
    /// 确定 of 设置…: saves the file (status part 0 says when it could not), then applies them.
    void settingsAccepted(const settings::Settings& values);
    void historyClicked();
    void aboutClicked();
    /// 保存为定时采集…: opens the dialog over the boxes as they are and the settings in force;
    /// after 确定 the watch is saved and scheduled, and status part 0 says how it went.
    void saveWatchClicked();
    /// 定时采集: opens the list of saved collections, read afresh.
    void watchesClicked();
    /// 复制为文案 or 导出文案… marked rows as posted: the rows' marks are read again.
    void postsMarked();
    /// The keyword (GBK) whose search found the row with this link in the run the list shows
    /// (started here, or recorded and loaded from 采集记录…), for the posts' {关键词}; empty
    /// when none did.
    std::string keywordOf(const std::string& link) const { return m_keywords.keywordOf(link); }
    /// The window closes: calls the worker is blocked in are released, the fetch and the run
    /// are ended and waited for, the recorder stops waiting for the file; afterwards nothing
    /// touches the window from another thread, and nothing shows. Once only.
    void close();

    /// A timer of the view went off.
    void timerFired(WindowView::Timer timer);

    /// Takes `values` as 设置… does after 确定, saving nothing.
    void applySettings(const settings::Settings& values);
    const settings::Settings& currentSettings() const { return m_settings; }
    bool running() const;
    bool fetching() const { return m_fetching; }
    history::WindowRecording& recording() { return *m_recording; }
    const history::WindowRecording& recording() const { return *m_recording; }
    /// The column the list was sorted by last (-1: none) and its order.
    int sortColumn() const { return m_sortColumn; }
    listtools::SortOrder sortOrder() const { return m_sortOrder; }

    /// The progress clock (tests: a clock they move).
    void setClock(Clock clock) { m_clock = std::move(clock); }
    /// The command-line program saved collections run (kestrava-collect beside the window's own
    /// program unless set; tests name the one they built).
    void setCollectProgram(std::filesystem::path program);

private:
    class FailureCounter;

    // history::WindowRecording::Window
    results::WindowPort& port() override;
    bool collectionRunning() const override;
    void handOver(std::function<void()> step) override;
    void clearNewLinks() override;
    void addNewLinks(const std::vector<std::string>& links) override;
    void sayFailureAfterRun() override;
    void runLoaded(std::int64_t run, std::unordered_map<std::string, std::string> keywordOfLink) override;

    /// Posts `call` to the window's thread; dropped once the session is gone.
    void post(std::function<void()> call);
    std::optional<settings::FileProblem> readSettings();
    /// The boxes of the last start click, as the settings say (window.restore_last_run).
    void restoreLastRun();
    void refreshProgress();
    /// Tells the view the rows' marks as the history has them now.
    void refreshRowMarks();
    void progressOver();
    /// On the window's thread, after the run `run` has ended.
    void runEnded(unsigned run, bool stopped);
    void finishFetch();
    void sayFailureAgainAfterRun();

    WindowView& m_view;
    results::ColumnSnapshot& m_snapshot;
    collector::CollectorState& m_state;
    // Held from a start click until its run ends: one run at a time on one history.
    os::RunLock m_runLock;
    std::filesystem::path m_programDirectory;
    settings::Settings m_defaultSettings;
    settings::Settings m_settings;
    bool m_closed = false;
    // Lives as long as the session; posted calls hold a weak pointer to it.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);

    int m_sortColumn = -1;
    listtools::SortOrder m_sortOrder = listtools::SortOrder::Ascending;

    Clock m_clock = [] { return std::chrono::steady_clock::now(); };
    collector::RunProgressTracker m_progress;
    std::chrono::steady_clock::time_point m_runStart{};
    bool m_progressShown = false;
    unsigned m_runNumber = 0; // counts the start clicks that started a run
    bool m_stopAsked = false;

    // The filter keyword fetch under way: the helper downloading, the answer it leaves for
    // finishFetch(), and the flag that aborts it.
    std::thread m_fetchHelper;
    web::PlainGetResult m_fetchAnswer;
    std::atomic<bool> m_fetchAbort{false};
    bool m_fetching = false;

    std::unique_ptr<FailureCounter> m_failures;
    collector::LinkKeywords m_keywords;
    // The recorded run loaded into the list, whose alerts the rows' marks show; none: the
    // history's last run (the one the last start click recorded).
    std::optional<std::int64_t> m_loadedRun;
    // Before the run: the run's worker, which the run joins as it goes, tells the recording.
    std::unique_ptr<history::WindowRecording> m_recording;
    std::unique_ptr<collector::CollectionRun> m_run;
    std::filesystem::path m_collectProgram;
    // Made at the first 定时采集 and kept: a run it started is heard of after the dialog closed.
    std::unique_ptr<WatchListModel> m_watchList;
};

} // namespace windowcore
