#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "listtools/RowSort.h"
#include "results/RowStore.h"
#include "results/WindowTexts.h"
#include "results/WindowThreadPort.h"
#include "window-core/RowMarks.h"
#include "window-core/WatchForm.h"
#include "window-core/WatchListModel.h"
#include "window-core/WindowView.h"

namespace sessiontest {

/// A window without a screen for the session's tests: the port's real thread hand-over over a
/// small event loop of its own (pump), and every call of the session recorded. Used on the
/// thread that made it, but the port's calls and post(), which any thread may make.
class RecordingView : public results::WindowThreadPort, public windowcore::WindowView {
public:
    RecordingView() : m_thread(std::this_thread::get_id()) {
        for (int box = 0; box < results::kBoxCount; ++box) {
            const auto which = static_cast<results::Box>(box);
            m_boxes[static_cast<std::size_t>(box)] = results::initialBoxText(which);
            rememberBox(which, results::initialBoxText(which));
        }
        rememberShopTypeSelection(0);
    }
    ~RecordingView() override { beginShutdown(); }

    /// Runs what other threads handed over (port calls, posted calls) until `done` answers true;
    /// waits for the next hand-over in between, asking `done` again every 10 ms for what no
    /// hand-over tells (a request reaching the server), as QTRY_VERIFY does. The limit only ends
    /// a test that hangs.
    bool pumpUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(60)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            runWaiting();
            if (done())
                return true;
            if (std::chrono::steady_clock::now() > end)
                return done();
            std::unique_lock lock(m_mutex);
            m_cv.wait_for(lock, std::chrono::milliseconds(10), [&] { return m_woken || !m_posted.empty(); });
        }
    }
    /// Runs what is waiting now.
    void runWaiting() {
        bool woken = false;
        std::deque<std::function<void()>> posted;
        {
            std::lock_guard lock(m_mutex);
            woken = m_woken;
            m_woken = false;
            posted.swap(m_posted);
        }
        if (woken)
            runQueuedCalls();
        for (auto& call : posted)
            call();
    }

    // What the session did, as the tests read it.
    std::vector<std::string> status[results::kStatusPartCount];
    std::string statusNow(int part) const { return status[part].empty() ? std::string() : status[part].back(); }
    bool startEnabled = true;
    int shopType = 0;
    std::map<Control, bool> enabled;
    struct Sort {
        int column;
        listtools::SortOrder order;
    };
    std::vector<Sort> sorts;
    struct Progress {
        double share;
        std::string text;
    };
    std::vector<Progress> progress;
    bool progressShown = false;
    std::vector<std::vector<std::string>> notices;
    bool noticeShown = false;
    int settingsAsked = 0;
    std::optional<settings::Settings> settingsAnswer;
    // What 保存为定时采集… does with its form (types into it, answers 确定 or not); none cancels.
    std::function<bool(windowcore::WatchForm&)> watchAnswer;
    windowcore::WatchListModel* watchListShown = nullptr; // what 设置… answers
    int historyShown = 0;
    // What the save dialog answers: the path chosen, or nothing (cancelled).
    std::optional<std::filesystem::path> saveAnswer;
    // The rows' marks shown last, and how often they were shown.
    windowcore::RowMarks marks;
    int marksShown = 0;
    std::map<Timer, int> timers; // running timers and their intervals
    int listRefreshes = 0;
    results::RowStore rows;

    /// Sets a box as typing does.
    void type(results::Box box, const std::string& text) {
        m_boxes[static_cast<std::size_t>(box)] = text;
        rememberBox(box, text);
    }
    std::string box(results::Box box) const { return m_boxes[static_cast<std::size_t>(box)]; }

    // windowcore::WindowView
    results::WindowThreadPort& port() override { return *this; }
    void enableControl(Control control, bool on) override { enabled[control] = on; }
    void showShopType(int selection) override {
        shopType = selection;
        rememberShopTypeSelection(selection);
    }
    void showSortIndicator(int column, listtools::SortOrder order) override { sorts.push_back({column, order}); }
    void showProgress(double share, const std::string& text) override {
        progress.push_back({share, text});
        progressShown = true;
    }
    void hideProgress() override { progressShown = false; }
    void showNotice(const std::vector<std::string>& lines) override {
        notices.push_back(lines);
        noticeShown = true;
    }
    void hideNotice() override { noticeShown = false; }
    std::optional<settings::Settings> askSettings(const settings::Settings&) override {
        ++settingsAsked;
        return settingsAnswer;
    }
    void showHistory() override { ++historyShown; }
    void showAbout() override {}
    bool askWatch(windowcore::WatchForm& form) override {
        if (watchAnswer)
            return watchAnswer(form);
        return false;
    }
    void showWatches(windowcore::WatchListModel& list) override { watchListShown = &list; }
    void clearNewLinks() override {}
    void addNewLinks(const std::vector<std::string>&) override {}
    void showRowMarks(const windowcore::RowMarks& shown) override {
        marks = shown;
        ++marksShown;
    }
    void startTimer(Timer timer, int intervalMs) override { timers[timer] = intervalMs; }
    void stopTimer(Timer timer) override { timers.erase(timer); }
    void post(std::function<void()> call) override {
        {
            std::lock_guard lock(m_mutex);
            m_posted.push_back(std::move(call));
        }
        m_cv.notify_all();
    }

protected:
    // results::WindowThreadPort
    bool onWindowThread() const override { return std::this_thread::get_id() == m_thread; }
    void wakeWindowThread() override {
        {
            std::lock_guard lock(m_mutex);
            m_woken = true;
        }
        m_cv.notify_all();
    }
    std::string shownBoxText(results::Box box) const override { return m_boxes[static_cast<std::size_t>(box)]; }
    void showBoxText(results::Box box, const std::string& text) override {
        m_boxes[static_cast<std::size_t>(box)] = text;
        rememberBox(box, text);
    }
    int shownShopTypeSelection() const override { return shopType; }
    void showStartButtonEnabled(bool on) override { startEnabled = on; }
    void showStatusText(int part, const std::string& text, StatusPaint) override {
        if (part >= 0 && part < results::kStatusPartCount)
            status[part].push_back(text);
    }
    results::ResultsList& beginListStep() override { return rows; }
    void endListStep(ListStep) override { ++listRefreshes; }
    bool askForSaveFile(const std::filesystem::path&, std::filesystem::path& chosen) override {
        if (saveAnswer)
            chosen = *saveAnswer;
        return saveAnswer.has_value();
    }

private:
    std::thread::id m_thread;
    std::array<std::string, results::kBoxCount> m_boxes;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_woken = false;
    std::deque<std::function<void()>> m_posted;
};

} // namespace sessiontest
