#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <map>
#include <string>
#include <vector>

#include "watch/Watch.h"
#include "window-core/WatchForm.h"

namespace windowcore {

/// 定时采集 as both windows show it, without its widgets: the table of saved collections (name,
/// schedule, last run and its outcome, next run: what `watch list` tells), what 立即运行, 编辑… and
/// 删除 do with the selected one, and the line said below the buttons. Texts GBK.
///
/// 立即运行 starts `kestrava-collect watch run NAME`, the very command the scheduler starts, rather
/// than a run inside the window: so the run takes the run lock beside the history as every run
/// does, records its outcome and failure streak in data/watches-state.toml, and tells the watch's
/// channels, exactly as a scheduled run would.
class WatchListModel {
public:
    /// Runs a call on the window's thread (WindowView::post).
    using Post = std::function<void(std::function<void()>)>;
    /// Whether the window's own run is under way (then 立即运行 is refused: it would find the run
    /// lock held and record a failed run).
    using WindowRunning = std::function<bool()>;

    WatchListModel(std::filesystem::path programDirectory, std::filesystem::path collectProgram, Post post,
                   WindowRunning windowRunning);
    /// A run started by 立即运行 goes on; its end is no longer heard.
    ~WatchListModel();
    WatchListModel(const WatchListModel&) = delete;
    WatchListModel& operator=(const WatchListModel&) = delete;

    static const std::string& title();
    /// The table's captions and the least width of each column in pixels.
    static const std::vector<std::string>& captions();
    static const std::vector<int>& columnWidths();
    /// The buttons' captions: 立即运行, 编辑…, 删除, 关闭.
    static const std::string& runCaption();
    static const std::string& editCaption();
    static const std::string& removeCaption();
    static const std::string& closeCaption();

    /// Reads data/watches.toml and the runs' states again; `now` is the moment next runs count from.
    void refresh(std::time_t now = std::time(nullptr));
    /// The table's rows of cells, by captions().
    const std::vector<std::vector<std::string>>& rows() const { return m_rows; }
    /// The line said below the buttons; empty for none.
    const std::string& message() const { return m_message; }
    /// Called on the window's thread whenever rows() or message() changed without a call of the
    /// window's (a run started by 立即运行 ended).
    void setChanged(std::function<void()> changed) { m_changed = std::move(changed); }
    /// Called on the window's thread, with message(), when a run started by 立即运行 ends while no
    /// dialog listens (no setChanged call): the main window says it then.
    void setEndedUnheard(std::function<void(const std::string&)> ended) { m_endedUnheard = std::move(ended); }

    /// Whether 立即运行, 编辑… and 删除 act on `row` (a row of the table; -1: none selected).
    bool canRun(int row) const;
    bool canEdit(int row) const { return row >= 0 && row < static_cast<int>(m_watches.size()); }

    /// 立即运行: starts the command-line run of the watch of `row` and says so; refused (and said)
    /// while the window's own run or another 立即运行 of that watch is under way.
    void run(int row);
    /// 编辑…: the form of the watch of `row` with its values; nothing for no row.
    std::optional<WatchForm> editForm(int row) const;
    /// The form's 确定 went as `saved` says: said below the buttons, the table read again.
    void edited(const WatchSaved& saved);
    /// What 删除 asks before it removes the watch of `row`.
    std::string removeQuestion(int row) const;
    /// 删除 after a yes: removes the watch from data/watches.toml and its timer or task, as
    /// `watch remove` does.
    void remove(int row);

private:
    struct Inbox;
    void say(std::string text);
    void runEnded(const std::string& name, int exitCode, bool started);

    std::filesystem::path m_programDirectory;
    std::filesystem::path m_collectProgram;
    Post m_post;
    WindowRunning m_windowRunning;
    std::shared_ptr<Inbox> m_inbox;
    // Lives as long as the model; a run's end posted before the model went is then dropped.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    std::function<void()> m_changed;
    std::function<void(const std::string&)> m_endedUnheard;
    std::vector<watch::Watch> m_watches; // by row
    std::vector<std::vector<std::string>> m_rows;
    // The watches 立即运行 started and not yet ended, with when each started.
    std::map<std::string, std::time_t> m_running;
    std::map<std::string, std::int64_t> m_lastRuns; // by name, as the runs' states say
    std::string m_message;
};

} // namespace windowcore
