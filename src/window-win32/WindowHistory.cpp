#include "window-win32/WindowHistory.h"

#include <atomic>
#include <system_error>
#include <vector>

#include "window-win32/HistoryDialog.h"
#include "window-win32/MainWindow.h"
#include "window-win32/WideText.h"
#include "collector/RunObserver.h"
#include "history/HistoryStore.h"
#include "history/RunRecorder.h"
#include "results/ColumnSnapshot.h"
#include "text/Codepage.h"
#include "text/GbkText.h"

namespace win32window {
namespace {

// While a run goes on, its own end texts would hide a failure said in status part 0.
constexpr UINT_PTR kAfterRunTimer = 0x4B03;

history::RunRecorder* recorderOf(const std::shared_ptr<void>& recorder) {
    return static_cast<history::RunRecorder*>(recorder.get());
}

} // namespace

// Hands what a run does to the recorder the run started with. The recorder is chosen before
// each run, on the window's thread; the run's worker only reads it.
class WindowHistory::Relay : public collector::RunObserver {
public:
    void setTarget(history::RunRecorder* recorder) { m_target.store(recorder); }

    void keywordStarted(std::size_t number, std::size_t count, const std::string& keyword) override {
        if (history::RunRecorder* recorder = m_target.load())
            recorder->keywordStarted(number, count, keyword);
    }
    void pageFinished(int page, int lastPage, const collector::PageOutcome& outcome) override {
        if (history::RunRecorder* recorder = m_target.load())
            recorder->pageFinished(page, lastPage, outcome);
    }
    void rowsKept(int page, const std::vector<results::Row>& rows) override {
        if (history::RunRecorder* recorder = m_target.load())
            recorder->rowsKept(page, rows);
    }
    void runEnded(bool stopped) override {
        if (history::RunRecorder* recorder = m_target.load())
            recorder->runEnded(stopped);
    }

private:
    std::atomic<history::RunRecorder*> m_target{nullptr};
};

WindowHistory::WindowHistory(MainWindow& window, results::ColumnSnapshot& snapshot,
                             std::filesystem::path programDirectory)
    : m_window(window), m_snapshot(snapshot), m_programDirectory(std::move(programDirectory)),
      m_relay(std::make_unique<Relay>()) {}

WindowHistory::~WindowHistory() {
    // Joined before anything else of this object goes: its thread hands answers over.
    m_recorder.reset();
}

collector::RunObserver* WindowHistory::observer() const {
    return m_relay.get();
}

void WindowHistory::handOver(std::function<void()> step) {
    {
        std::lock_guard lock(m_handOverMutex);
        m_handedOver.push_back(std::move(step));
    }
    // Dropped with the window if it is gone.
    PostMessageW(m_window.handle(), kHandOverMessage, 0, 0);
}

void WindowHistory::runHandedOver() {
    std::deque<std::function<void()>> steps;
    {
        std::lock_guard lock(m_handOverMutex);
        steps.swap(m_handedOver);
    }
    for (auto& step : steps)
        step();
}

void WindowHistory::applySettings(const settings::History& settings) {
    m_settings = settings;
    if (!m_settings.keep) {
        // The file is left alone; a run under way goes on being recorded.
        m_problem = wide("设置中已关闭采集记录。");
        return;
    }
    makeRecorder();
}

void WindowHistory::makeRecorder() {
    if (m_recorder)
        return;
    const std::filesystem::path file = history::historyFile(m_programDirectory);
    std::error_code noFolder;
    if (!std::filesystem::is_directory(file.parent_path(), noFolder)) {
        m_problem = L"not recording: there is no folder " + file.parent_path().wstring();
        return;
    }
    // The recorder opens the file on its own thread as the first recorded run begins.
    auto recorder = std::make_shared<history::RunRecorder>(file);
    recorder->setFailureNotice([this] { handOver([this] { sayFailures(); }); });
    m_recorder = recorder;
    m_problem.clear();
}

bool WindowHistory::recording() const {
    return m_settings.keep && m_recorder != nullptr;
}

void WindowHistory::runStarting() {
    if (m_settings.keep)
        makeRecorder(); // a data folder that was missing before may be there now
    m_relay->setTarget(recording() ? recorderOf(m_recorder) : nullptr);
    KillTimer(m_window.handle(), kAfterRunTimer);
    // No row counts as new until this run's known links arrive.
    ++m_linksQuestion;
    m_window.resultsView().setRecordedLinks(nullptr);
    if (!recording())
        return;
    askKnownLinks();
    recorderOf(m_recorder)->beginRun(history::criteriaOf(m_window.port()), m_settings.keepDays);
}

void WindowHistory::shutDown() {
    if (m_window.handle() != nullptr)
        KillTimer(m_window.handle(), kAfterRunTimer);
    if (m_recorder)
        recorderOf(m_recorder)->giveUpWaiting();
}

void WindowHistory::askKnownLinks() {
    const std::uint64_t question = ++m_linksQuestion;
    recorderOf(m_recorder)->askKnownLinks([this, question](std::shared_ptr<const history::RunRecorder::LinkSet> links) {
        handOver([this, question, links = std::move(links)] {
            // An answer overtaken by a later question (the next run, a loaded run) is dropped.
            if (question == m_linksQuestion)
                m_window.resultsView().setRecordedLinks(links);
        });
    });
}

void WindowHistory::sayFailures() {
    if (!m_recorder)
        return;
    const std::vector<std::string> failures = recorderOf(m_recorder)->takeFailures();
    if (failures.empty())
        return;
    std::string said = text::gbk("采集记录写入失败：") + text::utf8ToGbk(failures.front());
    for (std::size_t i = 1; i < failures.size(); ++i)
        said += text::gbk("；") + text::utf8ToGbk(failures[i]);
    m_window.port().setStatusText(0, said);
    m_failureSaid = said;
    if (m_window.collectionRunning())
        SetTimer(m_window.handle(), kAfterRunTimer, 200, nullptr);
}

void WindowHistory::timer(UINT_PTR id) {
    if (id != kAfterRunTimer || m_window.collectionRunning())
        return;
    KillTimer(m_window.handle(), kAfterRunTimer);
    m_window.port().setStatusText(0, m_failureSaid);
}

void WindowHistory::openDialog() {
    const auto load = [this](std::int64_t run, std::vector<results::Row> rows) {
        if (m_window.collectionRunning())
            return false;
        // As a run fills the list: emptied, then the rows, the snapshot kept in step.
        const auto count = static_cast<long long>(rows.size());
        m_window.port().withList([&](results::ResultsList& list) {
            list.deleteAllRows();
            for (results::Row& row : rows)
                list.appendFilledRow(std::move(row));
            m_snapshot.refresh(list);
        });
        history::HistoryStore reader;
        std::shared_ptr<const ResultsView::LinkSet> known;
        if (reader.open(history::historyFile(m_programDirectory), false).opened())
            if (auto links = reader.linksRecorded(run, 0))
                known = std::make_shared<const ResultsView::LinkSet>(std::move(*links));
        ++m_linksQuestion; // a run's answer still on its way is older than this
        m_window.resultsView().setRecordedLinks(std::move(known));
        m_window.port().setStatusText(1, text::gbk("共采集到：") + text::decimal(count) + text::gbk("件宝贝"));
        return true;
    };
    openHistoryDialog(m_window.handle(), m_programDirectory, m_problem, load);
}

} // namespace win32window
