#include "history/WindowRecording.h"

#include <string_view>
#include <system_error>
#include <utility>

#include "history/HistoryStore.h"
#include "history/NewLinks.h"
#include "history/RecorderRelay.h"
#include "history/RunRecorder.h"
#include "results/ColumnSnapshot.h"
#include "results/WindowPort.h"
#include "results/WindowTexts.h"

namespace history {

WindowRecording::WindowRecording(Window& window, std::filesystem::path programDirectory)
    : m_window(window), m_programDirectory(std::move(programDirectory)), m_relay(std::make_unique<RecorderRelay>()) {}

WindowRecording::~WindowRecording() {
    // Joined before anything else goes: its thread hands answers over.
    m_recorder.reset();
}

collector::RunObserver* WindowRecording::observer() const {
    return m_relay.get();
}

std::filesystem::path WindowRecording::file() const {
    return historyFile(m_programDirectory);
}

void WindowRecording::applySettings(const settings::History& settings) {
    m_settings = settings;
    if (!m_settings.keep) {
        // The file is left alone; a run under way goes on being recorded.
        m_problem = "设置中已关闭采集记录。";
        return;
    }
    makeRecorder();
}

void WindowRecording::makeRecorder() {
    if (m_recorder)
        return;
    const std::filesystem::path history = file();
    std::error_code noFolder;
    if (!std::filesystem::is_directory(history.parent_path(), noFolder)) {
        const std::u8string folder = history.parent_path().u8string();
        m_problem = "不记录采集：文件夹 " + std::string(folder.begin(), folder.end()) + " 不存在";
        return;
    }
    // The recorder opens the file on its own thread as the first recorded run begins.
    m_recorder = std::make_unique<RunRecorder>(history);
    m_recorder->sayFailuresInChinese();
    m_recorder->setFailureNotice([this] { m_window.handOver([this] { sayFailures(); }); });
    m_problem.clear();
}

bool WindowRecording::recording() const {
    return m_settings.keep && m_recorder != nullptr;
}

void WindowRecording::runStarting() {
    if (m_settings.keep)
        makeRecorder(); // a data folder that was missing before may be there now
    m_relay->setTarget(recording() ? m_recorder.get() : nullptr);
    const std::uint64_t question = ++m_linksQuestion;
    m_window.clearNewLinks();
    if (!recording())
        return;
    KnownLinksQuestion ask;
    ask.answer = [this, question](KnownLinks answer) {
        m_window.handOver([this, question, fresh = newLinksOf(std::move(answer))] {
            // An answer overtaken by a later run or a loaded one is dropped.
            if (question == m_linksQuestion)
                m_window.addNewLinks(fresh);
        });
    };
    m_recorder->beginRun(criteriaOf(m_window.port()), m_settings.keepDays, std::move(ask));
}

void WindowRecording::shutDown() {
    if (m_recorder)
        m_recorder->giveUpWaiting();
}

void WindowRecording::sayFailures() {
    if (!m_recorder)
        return;
    const std::vector<std::string> failures = m_recorder->takeFailures();
    if (failures.empty())
        return;
    m_failureSaid = writeFailureStatus(failures);
    m_window.port().setStatusText(0, m_failureSaid);
    if (m_window.collectionRunning())
        m_window.sayFailureAfterRun();
}

bool WindowRecording::loadRun(std::int64_t run, std::vector<RecordedRow> rows, results::ColumnSnapshot& snapshot) {
    if (m_window.collectionRunning())
        return false;
    std::vector<std::string_view> links;
    links.reserve(rows.size());
    for (const RecordedRow& row : rows)
        links.emplace_back(row.cells[results::kLinkColumn]);
    const std::vector<std::string> fresh = newLinksOfRecordedRun(file(), run, links);
    const auto count = static_cast<long long>(rows.size());
    // The first row of a link keeps its keyword, as a run's first page that kept it does.
    std::unordered_map<std::string, std::string> keywordOfLink;
    for (const RecordedRow& row : rows)
        keywordOfLink.try_emplace(row.cells[results::kLinkColumn], row.keyword);
    m_window.port().withList([&](results::ResultsList& list) {
        list.deleteAllRows();
        for (RecordedRow& row : rows)
            list.appendFilledRow(std::move(row.cells));
        snapshot.refresh(list);
    });
    ++m_linksQuestion; // a run's answer still on its way is older than this
    m_window.clearNewLinks();
    m_window.addNewLinks(fresh);
    m_window.port().setStatusText(1, results::collectedCountText(count));
    m_window.runLoaded(run, std::move(keywordOfLink));
    return true;
}

} // namespace history
