#include "window-win32/WindowHistory.h"

#include <atomic>
#include <system_error>
#include <vector>

#include "window-win32/HistoryDialog.h"
#include "window-win32/MainWindow.h"
#include "window-win32/WideText.h"
#include "collector/RunObserver.h"
#include "history/HistoryStore.h"
#include "history/NewLinks.h"
#include "history/RecorderRelay.h"
#include "history/RunRecorder.h"
#include "results/ColumnSnapshot.h"
#include "text/Codepage.h"
#include "text/GbkText.h"

namespace win32window {
namespace {

// While a run goes on, its own end texts would hide a failure said in status part 0.
constexpr UINT_PTR kAfterRunTimer = 0x4B03;

} // namespace

WindowHistory::WindowHistory(MainWindow& window, results::ColumnSnapshot& snapshot,
                             std::filesystem::path programDirectory)
    : m_window(window), m_snapshot(snapshot), m_programDirectory(std::move(programDirectory)),
      m_relay(std::make_unique<history::RecorderRelay>()) {}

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
    m_relay->setTarget(recording() ? m_recorder.get() : nullptr);
    KillTimer(m_window.handle(), kAfterRunTimer);
    // No row counts as new until the recorder answers for it.
    const std::uint64_t question = ++m_linksQuestion;
    m_window.resultsView().clearNewLinks();
    if (!recording())
        return;
    history::KnownLinksQuestion ask;
    ask.answer = [this, question](history::KnownLinks answer) {
        handOver([this, question, fresh = history::newLinksOf(std::move(answer))] {
            // An answer overtaken by a later run or a loaded one is dropped.
            if (question == m_linksQuestion)
                m_window.resultsView().addNewLinks(fresh);
        });
    };
    m_recorder->beginRun(history::criteriaOf(m_window.port()), m_settings.keepDays, std::move(ask));
}

void WindowHistory::shutDown() {
    if (m_window.handle() != nullptr)
        KillTimer(m_window.handle(), kAfterRunTimer);
    if (m_recorder)
        m_recorder->giveUpWaiting();
}

void WindowHistory::sayFailures() {
    if (!m_recorder)
        return;
    const std::vector<std::string> failures = m_recorder->takeFailures();
    if (failures.empty())
        return;
    const std::string said = history::writeFailureStatus(failures);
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
        // The loaded run's new rows are those whose link no run before it recorded.
        std::vector<std::string_view> links;
        links.reserve(rows.size());
        for (const results::Row& row : rows)
            links.emplace_back(row[results::kLinkColumn]);
        const std::vector<std::string> fresh =
            history::newLinksOfRecordedRun(history::historyFile(m_programDirectory), run, links);
        // As a run fills the list: emptied, then the rows, the snapshot kept in step.
        const auto count = static_cast<long long>(rows.size());
        m_window.port().withList([&](results::ResultsList& list) {
            list.deleteAllRows();
            for (results::Row& row : rows)
                list.appendFilledRow(std::move(row));
            m_snapshot.refresh(list);
        });
        ++m_linksQuestion; // a run's answer still on its way is older than this
        m_window.resultsView().clearNewLinks();
        m_window.resultsView().addNewLinks(fresh);
        m_window.port().setStatusText(1, text::gbk("共采集到：") + text::decimal(count) + text::gbk("件宝贝"));
        return true;
    };
    openHistoryDialog(m_window.handle(), m_programDirectory, m_problem, load);
}

} // namespace win32window
