// The run history of kestrava-collect.
#include "cli/CollectHistory.h"

#include <cstdint>
#include <iostream>
#include <limits>
#include <system_error>

#include "cli/WriteAccess.h"
#include "history/HistoryStore.h"
#include "history/NewRows.h"
#include "history/RunRecorder.h"

namespace cli {

namespace fs = std::filesystem;

struct CollectHistory::Parts {
    std::unique_ptr<history::RunRecorder> recorder;
    int keepDays = 0;
    history::HistoryStore earlierRuns;
    std::int64_t runStartMs = 0;
    bool writeFailed = false;
};

CollectHistory::CollectHistory() : m_parts(std::make_unique<Parts>()) {}

CollectHistory::~CollectHistory() = default;

std::optional<std::string> CollectHistory::open(const CollectOptions& options, const settings::History& settings,
                                                const fs::path& programDirectory) {
    const fs::path historyPath = history::historyFile(programDirectory);
    std::error_code noFolder;
    const fs::path dataFolder = historyPath.parent_path();
    const bool cannotCreate =
        !fs::exists(historyPath, noFolder) && (!fs::is_directory(dataFolder, noFolder) || !writeAllowed(dataFolder));
    const bool recording = options.recordHistory && settings.keep;
    if (recording && cannotCreate) {
        // The program makes no data/ folder of its own, and a read-only one takes no new file:
        // the run goes on unrecorded. A history file that is there but unusable stops it below.
        std::cerr << "kestrava-collect: not recording this run: cannot create " << historyPath.string() << "\n";
    } else if (recording) {
        auto store = std::make_unique<history::HistoryStore>();
        const history::OpenOutcome opened = store->open(historyPath, true);
        if (!opened.opened())
            return "cannot record the run in the history: " + opened.message + " (--no-history runs without it)";
        m_parts->recorder = std::make_unique<history::RunRecorder>(std::move(store));
        m_parts->keepDays = settings.keepDays;
    }
    if (options.newSinceDays >= 0) {
        const history::OpenOutcome opened = m_parts->earlierRuns.open(historyPath, m_parts->recorder != nullptr);
        if (!opened.opened())
            return "--new-since: " + opened.message;
    }
    return std::nullopt;
}

void CollectHistory::noteRunStart() {
    m_parts->runStartMs = history::nowMs();
}

void CollectHistory::recordRun(results::HeadlessWindow& window, collector::CollectionRun& run) {
    if (!m_parts->recorder)
        return;
    m_parts->recorder->beginRun(history::criteriaOf(window), m_parts->keepDays);
    m_parts->recorder->flush();
    run.addObserver(m_parts->recorder.get());
}

void CollectHistory::endRun(bool interrupted) {
    history::RunRecorder* recorder = m_parts->recorder.get();
    if (recorder == nullptr)
        return;
    recorder->endRun(interrupted ? history::RunEnd::Stopped : history::RunEnd::Normal);
    recorder->flush();
    for (const std::string& failure : recorder->takeFailures()) {
        std::cerr << "kestrava-collect: a write to the history failed: " << failure << "\n";
        m_parts->writeFailed = true;
    }
}

bool CollectHistory::writeFailed() const {
    return m_parts->writeFailed;
}

std::optional<int> CollectHistory::keepNewRows(results::HeadlessWindow& window, results::ColumnSnapshot& snapshot,
                                               int days) {
    // This run's own rows are recorded by now; only earlier runs count.
    const history::RunRecorder* recorder = m_parts->recorder.get();
    const std::int64_t thisRun =
        recorder && recorder->runNumber() > 0 ? recorder->runNumber() : std::numeric_limits<std::int64_t>::max();
    const std::int64_t since = days == 0 ? 0 : m_parts->runStartMs - std::int64_t{days} * 86'400'000;
    const auto links = m_parts->earlierRuns.linksRecorded(thisRun, since);
    if (!links) {
        std::cerr << "kestrava-collect: --new-since: cannot read the history: " << m_parts->earlierRuns.lastError()
                  << "\n";
        return std::nullopt;
    }
    int before = 0;
    int kept = 0;
    window.withList([&](results::ResultsList& list) {
        before = list.rowCount();
        kept = history::keepNewRows(list, *links);
        snapshot.refresh(list);
    });
    std::cerr << "kestrava-collect: --new-since " << days << ": " << kept << " of " << before << " rows are new\n";
    return kept;
}

} // namespace cli
