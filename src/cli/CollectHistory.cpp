// The run history of kestrava-collect.
#include "cli/CollectHistory.h"

#include <cstdint>
#include <iostream>
#include <limits>
#include <mutex>
#include <string_view>
#include <system_error>
#include <unordered_map>

#include "cli/HistoryOpening.h"
#include "cli/WriteAccess.h"
#include "history/HistoryStore.h"
#include "history/LinkHash.h"
#include "history/NewRows.h"
#include "history/RunRecorder.h"
#include "results/PackedRow.h"

namespace cli {

namespace fs = std::filesystem;

struct CollectHistory::Parts {
    std::unique_ptr<history::RunRecorder> recorder;
    int keepDays = 0;
    int newSinceDays = -1;
    history::RunAlertRules alertRules;
    fs::path file;
    history::HistoryStore earlierRuns;
    bool earlierRunsOpen = false;
    // Zero until noteRunStart(), so the cut-off for a positive number of days is right only after
    // that call.
    std::int64_t runStartMs = 0;
    bool writeFailed = false;
    // --new-since: the recorder's answers as the run goes, by the link's 64-bit hash: known or
    // not. Links it did not answer for are looked up after the run.
    std::mutex answersMutex;
    std::unordered_map<std::uint64_t, bool> answers;

    // The oldest moment --new-since looks back to. 0 days gives 0, so no run is too old; 7 days
    // gives the start less 604'800'000 ms. The product is formed in 64 bits because 25 days,
    // 2'160'000'000 ms, is already too much for a 32-bit int.
    std::int64_t sinceMs() const {
        return newSinceDays == 0 ? 0 : runStartMs - std::int64_t{newSinceDays} * 86'400'000;
    }
};

CollectHistory::CollectHistory() : m_parts(std::make_unique<Parts>()) {}

// Defined here because the unique_ptr can delete Parts only where the struct is complete.
CollectHistory::~CollectHistory() = default;

std::optional<std::string> CollectHistory::open(const CollectOptions& options, const settings::Settings& all,
                                                const fs::path& programDirectory) {
    const settings::History& settings = all.history;
    m_parts->alertRules = {options.alertRules, all.alerts.capDays, all.posts.postedDays, options.includePosted};
    const fs::path historyPath = history::historyFile(programDirectory);
    m_parts->file = historyPath;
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
        const history::OpenOutcome opened = openHistory(*store, historyPath, true);
        if (!opened.opened())
            return "cannot record the run in the history: " + opened.message + " (--no-history runs without it)";
        m_parts->recorder = std::make_unique<history::RunRecorder>(std::move(store));
        m_parts->keepDays = settings.keepDays;
    }
    if (!options.alertRules.empty() && !m_parts->recorder)
        return "--alert decides against the history, and this run is not recorded in it";
    m_parts->newSinceDays = options.newSinceDays;
    if (options.newSinceDays >= 0) {
        const history::OpenOutcome opened =
            openHistory(m_parts->earlierRuns, historyPath, m_parts->recorder != nullptr);
        if (!opened.opened())
            return "--new-since: " + opened.message;
        m_parts->earlierRunsOpen = true;
    }
    return std::nullopt;
}

history::HistoryStore* CollectHistory::reader() {
    if (!m_parts->earlierRunsOpen) {
        const history::OpenOutcome opened = openHistory(m_parts->earlierRuns, m_parts->file, false);
        if (!opened.opened()) {
            std::cerr << "kestrava-collect: cannot read the history: " << opened.message << "\n";
            return nullptr;
        }
        m_parts->earlierRunsOpen = true;
    }
    return &m_parts->earlierRuns;
}

bool CollectHistory::forEachRunAlert(const std::function<void(const alerts::ItemAlert&)>& take) {
    const history::RunRecorder* recorder = m_parts->recorder.get();
    if (!recorder || m_parts->alertRules.rules.empty())
        return true;
    history::HistoryStore* store = recorder->runNumber() > 0 ? reader() : nullptr;
    if (store && store->forEachAlert(recorder->runNumber(), take))
        return true;
    std::cerr << "kestrava-collect: cannot read the run's alerts from the history"
              << (store ? ": " + store->lastError() : std::string()) << "\n";
    m_parts->writeFailed = true;
    return false;
}

void CollectHistory::markPosted(const std::vector<std::string>& links) {
    if (!m_parts->recorder || links.empty())
        return;
    history::HistoryStore* store = reader();
    if (!store || !store->markPosted(links, history::PostedHow::Exported, history::nowMs())) {
        std::cerr
            << "kestrava-collect: a write to the history failed: the posts or links written could not be marked posted"
            << (store ? ": " + store->lastError() : std::string()) << "\n";
        m_parts->writeFailed = true;
    }
}

void CollectHistory::noteRunStart() {
    m_parts->runStartMs = history::nowMs();
}

void CollectHistory::recordRun(results::HeadlessWindow& window, collector::CollectionRun& run) {
    if (!m_parts->recorder)
        return;
    history::KnownLinksQuestion question;
    if (m_parts->newSinceDays >= 0) {
        question.sinceMs = m_parts->sinceMs();
        question.answer = [parts = m_parts.get()](history::KnownLinks answer) {
            std::lock_guard lock(parts->answersMutex);
            for (std::size_t i = 0; i < answer.links.size(); ++i)
                parts->answers[history::linkHash(answer.links[i])] = answer.known[i];
        };
    }
    m_parts->recorder->beginRun(history::criteriaOf(window), m_parts->keepDays, std::move(question),
                                m_parts->alertRules);
    m_parts->recorder->flush();
    run.addObserver(m_parts->recorder.get());
}

void CollectHistory::endRun(bool interrupted) {
    history::RunRecorder* recorder = m_parts->recorder.get();
    if (recorder == nullptr)
        return;
    recorder->endRun(interrupted ? history::RunEnd::Stopped : history::RunEnd::Normal);
    recorder->flush();
    // Taken after the flush, so that a failure while closing the record is included. One failure
    // is enough, and nothing resets the flag.
    for (const std::string& failure : recorder->takeFailures()) {
        std::cerr << "kestrava-collect: a write to the history failed: " << failure << "\n";
        m_parts->writeFailed = true;
    }
}

std::int64_t CollectHistory::runNumber() const {
    const history::RunRecorder* recorder = m_parts->recorder.get();
    return recorder != nullptr && recorder->runNumber() > 0 ? recorder->runNumber() : 0;
}

bool CollectHistory::writeFailed() const {
    return m_parts->writeFailed;
}

std::optional<int> CollectHistory::keepNewRows(results::HeadlessWindow& window, results::ColumnSnapshot& snapshot,
                                               int days, bool sayCount) {
    // This run's own rows are recorded by now; only earlier runs count.
    const history::RunRecorder* recorder = m_parts->recorder.get();
    const std::int64_t thisRun =
        recorder && recorder->runNumber() > 0 ? recorder->runNumber() : std::numeric_limits<std::int64_t>::max();
    std::optional<int> kept;
    int before = 0;
    std::string failure;
    window.withList([&](results::ResultsList& list) {
        before = list.rowCount();
        // What the recorder answered during the run; the rest (no recorder, an answer that could
        // not be read) is looked up now.
        std::vector<bool> known(static_cast<std::size_t>(before), false);
        std::vector<std::size_t> unanswered;
        std::vector<results::PackedRow> unansweredRows; // keeps the links below alive
        std::vector<std::string_view> unansweredLinks;
        {
            std::lock_guard lock(m_parts->answersMutex);
            for (int row = 0; row < before; ++row) {
                results::PackedRow packed = list.packedRow(row);
                if (!packed)
                    continue;
                const std::string_view link = packed.cell(results::kLinkColumn);
                const auto found = m_parts->answers.find(history::linkHash(link));
                if (found != m_parts->answers.end()) {
                    known[static_cast<std::size_t>(row)] = found->second;
                } else {
                    unanswered.push_back(static_cast<std::size_t>(row));
                    unansweredLinks.emplace_back(link);
                    unansweredRows.push_back(std::move(packed));
                }
            }
        }
        if (!unanswered.empty()) {
            const auto looked = m_parts->earlierRuns.knownLinks(unansweredLinks, thisRun, m_parts->sinceMs());
            if (!looked) {
                failure = m_parts->earlierRuns.lastError();
                return;
            }
            for (std::size_t i = 0; i < unanswered.size(); ++i)
                known[unanswered[i]] = (*looked)[i];
        }
        // Items posted lately are not news either, unless --include-posted.
        if (!m_parts->alertRules.includePosted) {
            const auto posted = m_parts->earlierRuns.postedWithin(m_parts->alertRules.postedDays, m_parts->runStartMs);
            if (!posted) {
                failure = m_parts->earlierRuns.lastError();
                return;
            }
            if (!posted->empty())
                for (int row = 0; row < before; ++row)
                    if (posted->count(list.cellText(row, results::kLinkColumn)) > 0)
                        known[static_cast<std::size_t>(row)] = true;
        }
        kept = history::keepNewRows(list, known);
        snapshot.refresh(list);
    });
    if (!kept) {
        std::cerr << "kestrava-collect: --new-since: cannot read the history: " << failure << "\n";
        return std::nullopt;
    }
    if (sayCount)
        std::cerr << "kestrava-collect: --new-since " << days << ": " << *kept << " of " << before << " rows are new\n";
    return kept;
}

} // namespace cli
