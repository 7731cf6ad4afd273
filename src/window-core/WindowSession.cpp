#include "window-core/WindowSession.h"

#include <system_error>
#include <utility>

#include "collector/CollectionRun.h"
#include "collector/RunCookies.h"
#include "history/RunLockFile.h"
#include "collector/RunCounts.h"
#include "listtools/FilterKeywords.h"
#include "listtools/Filters.h"
#include "listtools/KeywordFilter.h"
#include "listtools/LinkExport.h"
#include "listtools/StartUpStatus.h"
#include "results/CriteriaTexts.h"
#include "results/ShopType.h"
#include "os/Environment.h"
#include "os/ProgramDirectory.h"
#include "results/WindowTexts.h"
#include "settings/SettingsFile.h"
#include "text/Codepage.h"
#include "text/GbkText.h"
#include "web/Transfer.h"
#include "window-core/SaveFlows.h"
#include "window-core/TitleOrder.h"
#include "window-core/LastRun.h"
#include "window-core/RowMarks.h"

namespace windowcore {

using Control = WindowView::Control;
using Timer = WindowView::Timer;

// Counts the run's pages on its worker and hands the run's end to the window's thread, with the
// number of the run it belongs to.
class WindowSession::FailureCounter : public collector::RunCounter {
public:
    explicit FailureCounter(WindowSession& session) : m_session(session) {}

    /// Before the run's worker starts.
    void runStarting(unsigned run) {
        reset();
        m_run = run;
    }

    void runEnded(bool stopped) override {
        m_session.post([session = &m_session, run = m_run.load(), stopped] { session->runEnded(run, stopped); });
    }

private:
    WindowSession& m_session;
    std::atomic<unsigned> m_run{0};
};

WindowSession::WindowSession(WindowView& view, collector::CollectorState& state, results::ColumnSnapshot& snapshot,
                             std::filesystem::path programDirectory, settings::Addresses builtIn)
    : m_view(view), m_snapshot(snapshot), m_state(state), m_programDirectory(std::move(programDirectory)) {
    m_defaultSettings = settings::defaults();
    m_defaultSettings.platform = std::move(builtIn);
    m_settings = m_defaultSettings;
    // The command-line program ships beside the window's, named alike ("kestrava-collect.exe").
    const std::filesystem::path window = os::executablePath();
    m_collectProgram = window.parent_path() / ("kestrava-collect" + window.extension().string());
    m_failures = std::make_unique<FailureCounter>(*this);
    m_recording = std::make_unique<history::WindowRecording>(static_cast<history::WindowRecording::Window&>(*this),
                                                             m_programDirectory);
    m_run = std::make_unique<collector::CollectionRun>(m_view.port(), state, snapshot, m_programDirectory,
                                                       m_settings.platform.searchBase);
    // The recording first: it hears the run's end before the window's thread is told of it.
    m_run->addObserver(m_recording->observer());
    m_run->addObserver(&m_progress);
    m_run->addObserver(m_failures.get());
    m_run->addObserver(&m_keywords);
    m_view.enableControl(Control::StopCommand, false);
}

WindowSession::~WindowSession() {
    close();
}

void WindowSession::post(std::function<void()> call) {
    m_view.post([alive = std::weak_ptr<int>(m_alive), call = std::move(call)] {
        if (alive.lock())
            call();
    });
}

results::WindowPort& WindowSession::port() {
    return m_view.port();
}

bool WindowSession::collectionRunning() const {
    return m_run->running();
}

bool WindowSession::running() const {
    return m_run->running();
}

void WindowSession::handOver(std::function<void()> step) {
    post(std::move(step));
}

void WindowSession::clearNewLinks() {
    m_view.clearNewLinks();
}

void WindowSession::runLoaded(std::int64_t run, std::unordered_map<std::string, std::string> keywordOfLink) {
    m_keywords.replaceWith(std::move(keywordOfLink));
    m_loadedRun = run;
    refreshRowMarks();
}

void WindowSession::addNewLinks(const std::vector<std::string>& links) {
    m_view.addNewLinks(links);
}

void WindowSession::sayFailureAfterRun() {
    // While a run goes on, its own end texts would hide a failure said in status part 0.
    m_view.startTimer(Timer::HistoryAfterRun, kAfterRunRetryMs);
}

void WindowSession::sayFailureAgainAfterRun() {
    if (m_run->running())
        return;
    m_view.stopTimer(Timer::HistoryAfterRun);
    m_view.port().setStatusText(0, m_recording->failureSaid());
}

void WindowSession::startUp(bool userFolderUnavailable) {
    results::WindowPort& window = m_view.port();
    window.setStatusText(0, text::gbk("初始化......"));
    window.setStatusText(1, text::gbk("正在初始化界面"));
    const listtools::LoadOutcome loaded = listtools::loadFilterKeywords(window, m_programDirectory);
    window.setStatusText(1, text::gbk("过滤关键词加载完成！"));
    window.setStatusText(0, text::gbk("程序初始化完成"));
    window.setStatusText(1, text::gbk("界面初始化完成，请放心使用！"));
    const std::optional<settings::FileProblem> settingsProblem = readSettings();
    restoreLastRun();
    refreshRowMarks();
    // What went wrong stays in sight in place of the all-clear.
    const std::string problems = listtools::startUpProblemStatus(settingsProblem, userFolderUnavailable,
                                                                 loaded == listtools::LoadOutcome::Unreadable);
    if (!problems.empty())
        window.setStatusText(0, problems);
}

void WindowSession::restoreLastRun() {
    const LastRun last = restoredLastRun(m_programDirectory, m_settings.window);
    results::WindowPort& window = m_view.port();
    window.setBoxText(results::Box::SearchKeywords, last.searchKeywords);
    for (const results::CriteriaBox& box : results::kCriteriaBoxes)
        window.setBoxText(box.box, last.criteria.*box.text);
    m_view.showShopType(results::selectionOfShopType(last.shopType));
}

std::optional<settings::FileProblem> WindowSession::readSettings() {
    const settings::FileReading reading =
        settings::readSettingsFile(settings::settingsFile(m_programDirectory), m_defaultSettings);
    settings::Settings values = reading.values;
    if (const std::optional<std::string> password = os::environmentValue(settings::kProxyPasswordVariable))
        values.proxy.password = text::utf8ToGbk(*password);
    applySettings(values);
    return reading.problem;
}

void WindowSession::applySettings(const settings::Settings& values) {
    m_settings = values;
    // A run in progress keeps what it started with; the next one takes these.
    m_run->setConnection(m_settings.platform.searchBase, m_settings.pace, m_settings.proxy);
    m_recording->applySettings(m_settings.history);
}

void WindowSession::refreshRowMarks() {
    const auto now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch());
    m_view.showRowMarks(RowMarks::read(m_programDirectory, m_settings.posts.postedDays, now.count(), m_loadedRun));
}

void WindowSession::postsMarked() {
    if (!m_closed)
        refreshRowMarks();
}

void WindowSession::settingsClicked() {
    if (m_closed)
        return;
    if (const std::optional<settings::Settings> values = m_view.askSettings(m_settings))
        settingsAccepted(*values);
}

void WindowSession::settingsAccepted(const settings::Settings& values) {
    if (!settings::saveSettingsFile(settings::settingsFile(m_programDirectory), values))
        m_view.port().setStatusText(0, listtools::settingsNotSavedStatus());
    applySettings(values);
    // posts.posted_days may have changed.
    refreshRowMarks();
}

void WindowSession::historyClicked() {
    if (!m_closed)
        m_view.showHistory();
}

void WindowSession::aboutClicked() {
    if (!m_closed)
        m_view.showAbout();
}

void WindowSession::setCollectProgram(std::filesystem::path program) {
    m_collectProgram = std::move(program);
    m_watchList.reset();
}

void WindowSession::saveWatchClicked() {
    if (m_closed)
        return;
    WatchForm form(m_programDirectory, m_collectProgram,
                   WatchForm::fromWindow(m_view.port(), m_settings, m_programDirectory));
    if (m_view.askWatch(form) && form.valid())
        m_view.port().setStatusText(0, form.save().message);
}

void WindowSession::watchesClicked() {
    if (m_closed)
        return;
    if (!m_watchList) {
        m_watchList = std::make_unique<WatchListModel>(
            m_programDirectory, m_collectProgram, [this](std::function<void()> call) { post(std::move(call)); },
            [this] { return running(); });
        // A 立即运行 that ends after 定时采集 was closed is said where the user looks then.
        m_watchList->setEndedUnheard([this](const std::string& said) { m_view.port().setStatusText(0, said); });
    }
    m_watchList->refresh();
    m_view.showWatches(*m_watchList);
}

void WindowSession::startClicked() {
    if (m_closed)
        return;
    if (m_run->running()) {
        m_run->start();
        return;
    }
    if (m_settings.platform.searchBase.empty()) {
        m_view.port().setStatusText(0, results::searchAddressMissingStatus());
        settingsClicked();
        return;
    }
    // The signed-in session the run starts with, read now: a cookie file that cannot be used
    // keeps the run from starting.
    const collector::RunCookies cookies = collector::prepareRunCookies(m_settings, m_programDirectory);
    if (cookies.problem) {
        m_view.port().setStatusText(0, collector::refusalText(*cookies.problem));
        return;
    }
    // Another run on this history (a scheduled one, kestrava-collect) keeps this one from
    // starting; the window never waits for it.
    if (!m_runLock.held() && history::takeRunLock(m_runLock, m_programDirectory, "kestrava",
                                                  std::chrono::milliseconds(0)) == os::RunLock::Outcome::Held) {
        m_view.port().setStatusText(0, history::runLockHeldText(m_runLock.holder()));
        return;
    }
    m_view.stopTimer(Timer::HistoryAfterRun);
    m_recording->runStarting();
    // The run empties the list and appends its rows in the order they come: no sort holds.
    m_sortColumn = -1;
    m_sortOrder = listtools::SortOrder::Ascending;
    m_view.showSortIndicator(-1, listtools::SortOrder::Ascending);
    // Before the worker exists, so the progress hears its first keyword.
    m_progress.reset();
    m_runStart = m_clock();
    m_progressShown = true;
    m_view.showProgress(0, collector::progressText({}, std::chrono::milliseconds(0)));
    ++m_runNumber;
    m_stopAsked = false;
    m_failures->runStarting(m_runNumber);
    m_view.hideNotice();
    // Kept for the next program start; a failed write does not stop the run.
    saveLastRun(m_programDirectory, lastRunOf(m_view.port()));
    collector::applyRunIdentity(m_state, m_settings.identity, cookies);
    // The run empties the list: no row keeps a keyword of an earlier run.
    m_keywords.clear();
    m_loadedRun.reset();
    m_run->start();
    if (!m_run->running()) {
        progressOver();
        return;
    }
    m_view.enableControl(Control::StopCommand, true);
    m_view.startTimer(Timer::Progress, kProgressRedrawMs);
}

void WindowSession::stopClicked() {
    if (m_closed || !m_run->running())
        return;
    m_stopAsked = true;
    // Not waiting here: the worker may be waiting for this thread. Its end comes as runEnded.
    m_run->cancel();
    m_view.enableControl(Control::StopCommand, false);
}

void WindowSession::runEnded(unsigned run, bool stopped) {
    if (run == m_runNumber)
        m_runLock.release();
    // A later run has started meanwhile, or the window is closing: nothing of this one shows.
    if (run != m_runNumber || m_closed || m_view.port().stopRequested())
        return;
    m_view.enableControl(Control::StopCommand, false);
    // The posts and alerts of the history's last run, as far as the recorder has written them.
    refreshRowMarks();
    if (stopped && m_stopAsked) {
        // A stopped run leaves the button and the status to the window (the close's way).
        m_view.port().setStartButtonEnabled(true);
        m_view.port().setStatusText(0, results::runStoppedStatus());
    }
    const std::vector<std::string> lines = collector::pageFailureLines(m_failures->counts());
    if (!lines.empty())
        m_view.showNotice(lines);
}

void WindowSession::refreshProgress() {
    // The tracker hears the end first; the run counts as over in the window's last step of it.
    if (m_progress.ended() || !m_run->running()) {
        progressOver();
        return;
    }
    const collector::RunPosition position = m_progress.position();
    m_view.showProgress(collector::doneShare(position),
                        collector::progressText(
                            position, std::chrono::duration_cast<std::chrono::milliseconds>(m_clock() - m_runStart)));
}

void WindowSession::progressOver() {
    m_view.stopTimer(Timer::Progress);
    if (!m_progressShown)
        return;
    m_progressShown = false;
    m_view.hideProgress();
}

void WindowSession::timerFired(WindowView::Timer timer) {
    if (m_closed)
        return;
    switch (timer) {
    case Timer::Progress:
        refreshProgress();
        break;
    case Timer::HistoryAfterRun:
        sayFailureAgainAfterRun();
        break;
    }
}

void WindowSession::exportLinksClicked() {
    // The links exported count as posted: their marks are read again.
    if (!m_closed && exportLinks(m_view.port(), m_programDirectory))
        refreshRowMarks();
}

void WindowSession::commissionFilterClicked() {
    if (!m_closed)
        listtools::runFilter(m_view.port(), m_snapshot, listtools::FilterKind::Commission);
}

void WindowSession::expenditureFilterClicked() {
    if (!m_closed)
        listtools::runFilter(m_view.port(), m_snapshot, listtools::FilterKind::Expenditure);
}

void WindowSession::keywordFilterClicked() {
    if (!m_closed)
        listtools::runKeywordFilter(m_view.port(), m_snapshot);
}

// The sort reorders the list itself, once per click. Rows a run appends afterwards land at the
// end, in the order they come (the page reading only ever appends, and 序号 is the position a
// row was appended at); the next click sorts them in. A new run empties the list and forgets
// the sort (startClicked).
void WindowSession::headerClicked(int column) {
    if (m_closed || column < 0 || column >= results::kColumnCount)
        return;
    const listtools::SortOrder order = listtools::orderForHeaderClick(column, m_sortColumn, m_sortOrder);
    const listtools::TextRanking ranking =
        column == results::kTitleColumn ? listtools::TextRanking(rankTitles) : listtools::TextRanking();
    if (!m_view.port().withList(
            [&](results::ResultsList& list) { listtools::sortRows(list, m_snapshot, column, order, ranking); }))
        return;
    m_sortColumn = column;
    m_sortOrder = order;
    m_view.showSortIndicator(column, order);
}

void WindowSession::fetchClicked() {
    if (m_closed || m_fetching || m_view.port().stopRequested())
        return;
    if (m_settings.platform.keywordBase.empty()) {
        m_view.port().setStatusText(0, results::keywordAddressMissingStatus());
        settingsClicked();
        return;
    }
    m_fetching = true;
    m_view.enableControl(Control::FetchButton, false);
    listtools::beginFilterKeywordFetch(m_view.port());
    // The download runs on a helper thread and its end comes back as a posted call, so this
    // handler returns at once and nothing waits inside it; the disabled button keeps a second
    // fetch from starting meanwhile.
    m_fetchAbort = false;
    m_fetchAnswer = {};
    try {
        m_fetchHelper = std::thread([this, keywordBase = m_settings.platform.keywordBase, proxy = m_settings.proxy] {
            web::ScopedAbortFlag abortFlag(&m_fetchAbort);
            m_fetchAnswer = listtools::downloadFilterKeywords(keywordBase, proxy);
            post([this] { finishFetch(); });
        });
    } catch (const std::system_error&) {
        // No helper: the fetch ends as a failed request.
        finishFetch();
    }
}

void WindowSession::finishFetch() {
    if (!m_fetching)
        return;
    // The helper has handed its answer over; joining is immediate.
    if (m_fetchHelper.joinable())
        m_fetchHelper.join();
    m_fetching = false;
    // After a close the download was aborted, and the window no longer shows anything.
    if (m_closed || m_view.port().stopRequested())
        return;
    m_view.enableControl(Control::FetchButton, true);
    listtools::finishFilterKeywordFetch(m_view.port(), m_programDirectory, m_fetchAnswer);
}

void WindowSession::close() {
    if (m_closed)
        return;
    m_closed = true;
    // Release calls the worker is blocked in, then abort its request and wait for it; after
    // this nothing touches the window from another thread.
    m_view.port().beginShutdown();
    m_fetchAbort = true;
    // The helper's posted end, if already posted, finds the session closed and does nothing.
    if (m_fetchHelper.joinable())
        m_fetchHelper.join();
    m_fetching = false;
    m_run->stop();
    progressOver();
    m_view.stopTimer(Timer::HistoryAfterRun);
    m_view.enableControl(Control::StopCommand, false);
    // After the run's end is handed to the recorder: it is written if the file is free now.
    m_recording->shutDown();
    m_runLock.release();
    // A run 立即运行 started goes on by itself; its end is no longer told to this window.
    m_watchList.reset();
}

} // namespace windowcore
