/*
 * Fills the table of scheduled watches and carries out running, editing and removing one.
 * refresh() rebuilds the rows from the watches file, the run states and the history; the actions
 * call it after a change and set their message afterwards, because refresh() may set one itself. A
 * run is a child process awaited on a detached thread, whose result comes back through the posting
 * function in the shared Inbox and ends in runEnded(). m_running holds the start time of each run
 * begun here, by watch name, which blocks a second start and marks the row.
 */
#include "window-core/WatchListModel.h"

#include <chrono>
#include <mutex>
#include <thread>
#include <utility>

#include "history/HistoryStore.h"
#include "os/ChildProgram.h"
#include "os/LocalTime.h"
#include "os/PathText.h"
#include "os/WholeFile.h"
#include "text/Codepage.h"
#include "text/GbkText.h"
#include "watch/RunOutcome.h"
#include "watch/SchedulerRegistration.h"
#include "watch/WatchFile.h"
#include "watch/WatchState.h"

namespace windowcore {

// What a run's helper thread hands back: it outlives the model when the model goes first, and
// then hears that nobody listens any more.
struct WatchListModel::Inbox {
    // Guards `post`: a helper holds it while posting, the destructor while clearing.
    std::mutex mutex;
    Post post; // empty once the model is gone
};

namespace {

// Exit statuses of `kestrava-collect watch run` the dialog tells apart.
constexpr int kExitLocked = 75;

// A watch run takes as long as its pages; the limit only ends a run that hangs for good.
constexpr std::chrono::hours kRunLimit{12};

std::string inQuotes(const std::string& name) {
    return text::gbk("“") + name + text::gbk("”");
}

std::string momentText(std::int64_t seconds) {
    const std::tm local = os::localTime(static_cast<std::time_t>(seconds));
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

} // namespace

WatchListModel::WatchListModel(std::filesystem::path programDirectory, std::filesystem::path collectProgram, Post post,
                               WindowRunning windowRunning)
    : m_programDirectory(std::move(programDirectory)), m_collectProgram(std::move(collectProgram)),
      m_post(std::move(post)), m_windowRunning(std::move(windowRunning)), m_inbox(std::make_shared<Inbox>()) {
    // The helpers use this copy and never m_post, which goes with the model.
    m_inbox->post = m_post;
    refresh();
}

// Waits for a helper that is posting at this moment; later ones find `post` empty. What was posted
// before but has not run yet is stopped by the `alive` check in run().
WatchListModel::~WatchListModel() {
    const std::lock_guard<std::mutex> lock(m_inbox->mutex);
    m_inbox->post = nullptr;
}

const std::string& WatchListModel::title() {
    static const std::string caption = text::gbk("定时采集");
    return caption;
}

// The order is that of the cells in refresh() and of columnWidths(); a new column must be added in
// all three.
const std::vector<std::string>& WatchListModel::captions() {
    static const std::vector<std::string> captions = {text::gbk("名称"), text::gbk("定时"), text::gbk("上次运行"),
                                                      text::gbk("结果"), text::gbk("下次运行")};
    return captions;
}

const std::vector<int>& WatchListModel::columnWidths() {
    static const std::vector<int> widths = {120, 130, 120, 220, 120};
    return widths;
}

const std::string& WatchListModel::runCaption() {
    static const std::string caption = text::gbk("立即运行");
    return caption;
}

const std::string& WatchListModel::editCaption() {
    static const std::string caption = text::gbk("编辑…");
    return caption;
}

const std::string& WatchListModel::removeCaption() {
    static const std::string caption = text::gbk("删除");
    return caption;
}

const std::string& WatchListModel::closeCaption() {
    static const std::string caption = text::gbk("关闭");
    return caption;
}

void WatchListModel::refresh(std::time_t now) {
    const watch::WatchesFile file = watch::readWatchesFile(watch::watchesFile(m_programDirectory));
    // Names, rows and last runs are replaced together, so a row number from before a refresh may
    // mean another watch afterwards.
    m_watches = file.watches;
    m_rows.clear();
    m_lastRuns.clear();
    if (file.problem) {
        std::string where = text::gbk("data/watches.toml 有误");
        if (file.problem->line > 0)
            where += text::gbk("（第 ") + std::to_string(file.problem->line) + text::gbk(" 行）");
        say(where + text::gbk("：") + text::utf8ToGbk(file.problem->reason));
        return;
    }
    // Keyed by watch name; a watch without an entry is shown as never run.
    const auto states = watch::readWatchStates(watch::watchStateFile(m_programDirectory));
    // The outcomes as the history recorded the runs, read only: a list never creates or upgrades it.
    history::HistoryStore history;
    const bool haveHistory =
        history.open(history::historyFile(m_programDirectory), false, history::OlderFiles::Refuse).opened();
    for (const watch::Watch& saved : m_watches) {
        const auto state = states.find(saved.name);
        // An entry alone is not enough: a lastRun of 0 also counts as never run, which gives
        // "从未运行" and the outcome "-".
        const bool ran = state != states.end() && state->second.lastRun > 0;
        if (ran)
            m_lastRuns[saved.name] = state->second.lastRun;
        std::string outcome = std::string("-");
        if (ran) {
            // The window says it in Chinese, as the groups read it; a state of an older build has
            // only the command line's English.
            const std::optional<watch::RunOutcome> said =
                watch::lastRunOutcome(haveHistory ? &history : nullptr, state->second);
            outcome = text::utf8ToGbk(said ? watch::outcomeChinese(*said) : state->second.lastOutcome);
        }
        // Comes last so that it overrides the recorded outcome, which would be that of an earlier
        // run.
        if (m_running.count(saved.name) != 0)
            outcome = text::gbk("正在运行…");
        // runEnded() finds a row by cell 0 and takes its outcome from cell 3, so these positions
        // matter beyond the display.
        m_rows.push_back({saved.name, scheduleCaption(saved.schedule),
                          ran ? momentText(state->second.lastRun) : text::gbk("从未运行"), outcome,
                          momentText(watch::nextRun(saved.schedule, now))});
    }
}

// canEdit() is asked first, before m_watches is indexed.
bool WatchListModel::canRun(int row) const {
    return canEdit(row) && m_running.count(m_watches[static_cast<std::size_t>(row)].name) == 0;
}

void WatchListModel::run(int row) {
    if (!canEdit(row))
        return;
    // A copy, because refresh() below replaces m_watches and the helper thread needs the name long
    // after.
    const std::string name = m_watches[static_cast<std::size_t>(row)].name;
    // Asked before canRun() so that the user is told why nothing starts; a watch that is already
    // running is passed over silently.
    if (m_windowRunning && m_windowRunning()) {
        say(text::gbk("主窗口正在采集：等它结束后再运行") + inQuotes(name));
        return;
    }
    if (!canRun(row))
        return;
    // Set before refresh(), which then shows the row as running; the time lets runEnded() tell
    // this run's record from an older one.
    m_running[name] = std::time(nullptr);
    const std::vector<std::string> command = {os::utf8Path(m_collectProgram), "watch", "run", text::gbkToUtf8(name)};
    // Not joined: the run may outlive the window, as a scheduled one would.
    std::thread([command, name, inbox = m_inbox, model = this, alive = std::weak_ptr<int>(m_alive)] {
        // Waits without the lock, which is taken once the child has ended; held during the run, it
        // would make closing the window wait for the whole collection.
        const os::ChildResult result = os::runChildProgram(command, {}, kRunLimit);
        const std::lock_guard<std::mutex> lock(inbox->mutex);
        if (inbox->post)
            inbox->post([model, alive, name, result] {
                // Checked when the posted call runs, since the model may have gone between posting
                // and running. For the check to hold, that call must run on the thread that
                // destroys the model.
                if (!alive.expired())
                    model->runEnded(name, result.exitCode, result.started);
            });
    }).detach();
    refresh();
    say(text::gbk("已开始运行定时采集") + inQuotes(name) + text::gbk("（kestrava-collect watch run）"));
}

void WatchListModel::runEnded(const std::string& name, int exitCode, bool started) {
    // Read before the entry is erased, and the entry erased before refresh(); otherwise the row
    // would still say 正在运行… and that text would end up in the message.
    const std::time_t startedAt = m_running[name];
    m_running.erase(name);
    refresh();
    // What this run recorded, as the table's 结果 shows it; nothing when the run recorded none
    // (the state then still tells of an earlier run).
    std::string recorded;
    const auto lastRun = m_lastRuns.find(name);
    // A run started at 1000 accepts a recorded time of 1000 or later; 900 belongs to an earlier
    // run and adds nothing. If refresh() met a faulty file, m_lastRuns is empty and the message
    // goes without the outcome.
    if (lastRun != m_lastRuns.end() && lastRun->second >= startedAt)
        for (const std::vector<std::string>& row : m_rows)
            if (row[0] == name)
                recorded = text::gbk("：") + row[3];
    // Whether it started is asked first, as the exit code tells nothing about a program that never
    // ran.
    if (!started)
        say(text::gbk("无法启动 ") + text::utf8ToGbk(os::utf8Path(m_collectProgram)));
    else if (exitCode == 0)
        say(text::gbk("定时采集") + inQuotes(name) + text::gbk("已运行完毕") + recorded);
    else if (exitCode == kExitLocked)
        say(text::gbk("定时采集") + inQuotes(name) + text::gbk("未运行：另一次采集正在进行"));
    else
        say(text::gbk("定时采集") + inQuotes(name) + text::gbk("运行未成功（退出状态 ") + std::to_string(exitCode) +
            text::gbk("）") + recorded);
    // m_endedUnheard is the fallback when no m_changed is set, and is handed the message itself.
    if (m_changed)
        m_changed();
    else if (m_endedUnheard)
        m_endedUnheard(m_message);
}

std::optional<WatchForm> WatchListModel::editForm(int row) const {
    if (!canEdit(row))
        return std::nullopt;
    const watch::Watch& saved = m_watches[static_cast<std::size_t>(row)];
    // The form gets its own copy of the watch, so a refresh while it is open does not touch it.
    // Passing the name as the edited one makes saving replace the entry.
    return WatchForm(m_programDirectory, m_collectProgram, saved, saved.name);
}

void WatchListModel::edited(const WatchSaved& saved) {
    // Refreshed first, so that the result of saving is the message that stays.
    refresh();
    say(saved.message);
}

std::string WatchListModel::removeQuestion(int row) const {
    if (!canEdit(row))
        return {};
    return text::gbk("删除定时采集") + inQuotes(m_watches[static_cast<std::size_t>(row)].name) +
           text::gbk("？它的定时任务也一并删除，采集记录保留。");
}

void WatchListModel::remove(int row) {
    if (!canEdit(row))
        return;
    // A copy, since the scheduler still needs the whole watch after it has left the file.
    const watch::Watch removed = m_watches[static_cast<std::size_t>(row)];
    const std::filesystem::path file = watch::watchesFile(m_programDirectory);
    // Read again so that changes made to the file since the last refresh are kept.
    const watch::WatchesFile now = watch::readWatchesFile(file);
    const std::optional<std::string> content =
        now.problem ? std::nullopt : watch::withWatchRemoved(now.text, removed.name);
    // Without new content the write is not tried, and the file stays as it was.
    if (!content || !os::writeWholeFile(file, *content)) {
        refresh();
        say(text::gbk("无法从 data/watches.toml 删除") + inQuotes(removed.name));
        return;
    }
    // Reached once the file is written: after a failed write the watch stays listed and keeps its
    // timer.
    const watch::SchedulerOutcome outcome = watch::unscheduleWatch(removed);
    refresh();
    std::string said = text::gbk("已删除定时采集") + inQuotes(removed.name);
    // The watch is out of the file either way, so a scheduler failure is added to the message and
    // does not replace it.
    if (!outcome.succeeded())
        said += text::gbk("，但它的定时未能删除：") + text::utf8ToGbk(outcome.detail);
    else if (outcome.kind == watch::SchedulerOutcome::Kind::NoSystemd)
        said += text::gbk("；systemd 未运行：若曾把它的一行加入 crontab，请用 crontab -e 删除");
    say(said);
}

void WatchListModel::say(std::string text) {
    m_message = std::move(text);
}

} // namespace windowcore
