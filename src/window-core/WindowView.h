#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "listtools/RowSort.h"
#include "results/WindowThreadPort.h"
#include "settings/Settings.h"

namespace windowcore {

class RowMarks;
class WatchForm;
class WatchListModel;

/// What the window session needs of a window besides the port, which both windows already
/// implement (results::WindowThreadPort: the boxes, the status parts, the results list and its
/// refresh, the start button, the save dialog). Each window implements it with its widgets and
/// decides nothing: the session says what to show and when. Every call comes on the window's
/// thread, but post().
class WindowView {
public:
    /// The controls whose state the session sets besides the start button (the port's).
    enum class Control {
        FetchButton, // 按钮_高佣在线获取
        StopCommand, // 停止采集 in the menu bar
    };
    /// The timers the session runs; each goes off again every interval until stopped, and the
    /// window then calls WindowSession::timerFired.
    enum class Timer {
        Progress,        // redraws the run's progress
        HistoryAfterRun, // says the history's failure again once the run has ended
    };

    virtual ~WindowView() = default;

    /// The window as the collector and the list tools use it.
    virtual results::WindowThreadPort& port() = 0;

    virtual void enableControl(Control control, bool enabled) = 0;
    /// Selects entry `selection` of 组合框1 (see results::ShopType), as a user's choice would.
    virtual void showShopType(int selection) = 0;

    /// Shows the sort arrow in `column`'s header, pointing up for ascending; -1: no arrow.
    virtual void showSortIndicator(int column, listtools::SortOrder order) = 0;

    /// Shows the run's progress (in the menu bar's right end): `doneShare` from 0 to 1 and the
    /// text (GBK) collector::progressText gives.
    virtual void showProgress(double doneShare, const std::string& text) = 0;
    virtual void hideProgress() = 0;

    /// Shows the run-failure notice beside the window with these lines (GBK), not taking the
    /// focus and blocking nothing; hideNotice() puts it away.
    virtual void showNotice(const std::vector<std::string>& lines) = 0;
    virtual void hideNotice() = 0;

    /// Opens 设置… over `current` and waits for it; the values of 确定 (already checked by the
    /// dialog), nothing when cancelled or closed.
    virtual std::optional<settings::Settings> askSettings(const settings::Settings& current) = 0;
    /// Opens 采集记录… (not waiting for it).
    virtual void showHistory() = 0;
    /// Opens 关于 (not waiting for it).
    virtual void showAbout() = 0;
    /// Opens 保存为定时采集… over `form` and waits for it, the user's typing going into the form;
    /// true after 确定 (which the dialog enables only while the form is valid).
    virtual bool askWatch(WatchForm& form) = 0;
    /// Opens 定时采集 over `list` (already read) and waits for it; its 编辑… opens the same
    /// dialog as askWatch on the list's form.
    virtual void showWatches(WatchListModel& list) = 0;

    /// The rows the history calls new: none, then more as its answers come.
    virtual void clearNewLinks() = 0;
    virtual void addNewLinks(const std::vector<std::string>& links) = 0;

    /// The posted and alerted marks of the list's rows, in place of those shown before; the
    /// window keeps a copy and redraws the rows.
    virtual void showRowMarks(const RowMarks& marks) = 0;

    virtual void startTimer(Timer timer, int intervalMs) = 0;
    virtual void stopTimer(Timer timer) = 0;

    /// From any thread: runs `call` on the window's thread once its loop comes round, after the
    /// calls posted before it; dropped when the window is gone first.
    virtual void post(std::function<void()> call) = 0;
};

} // namespace windowcore
