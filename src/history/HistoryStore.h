#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "alerts/RunAlerts.h"

#include "history/Database.h"
#include "history/OpenOutcome.h"
#include "history/RunAlertRules.h"
#include "history/RunPages.h"
#include "history/RunRecord.h"

namespace history {

/// The history file (data/history.sqlite): recorded runs and their kept rows, in SQLite with a
/// write-ahead log, so readers never wait for a writer and a killed writer loses only what it
/// had not committed. Several programs may use one file at once: each waits up to a time-out
/// for another's write to end. One object per thread; failures answer false or nullopt with
/// the reason in lastError().
class HistoryStore {
public:
    /// How long a write waits for another program's write to end.
    static constexpr int kBusyTimeoutMs = 10000;

    /// Opens the file, creating it when `create` is set (made whole before it takes its name).
    /// An existing file is looked at read-only first: one that is empty, no SQLite database, a
    /// database of another program or a history of a newer build is refused and left byte for
    /// byte as it was, with no file made beside it; a history of an earlier build is marked as
    /// a history file and, as `olderFiles` says, brought to this build's layout.
    OpenOutcome open(const std::filesystem::path& file, bool create, OlderFiles olderFiles = OlderFiles::Upgrade);

    /// Starts a run record, ended by nothing yet; answers its number (1, 2, ... as runs are
    /// begun). Runs of this program left without an end by a process that is gone are marked
    /// interrupted first.
    std::optional<std::int64_t> beginRun(const RunCriteria& criteria, std::int64_t startedMs);
    /// Adds rows to a run in one transaction, marking each new when no earlier run recorded its
    /// link. With `alertRules`, the rules are decided for each item's first row of the run and
    /// what fired is stored with the rows (see alertsOfRun()). Nothing is added on failure.
    bool appendRows(std::int64_t run, std::vector<RecordedRow>& rows, std::int64_t firstSeq,
                    const RunAlertRules* alertRules = nullptr);
    /// Ends a run as `end`, with what became of its pages.
    bool endRun(std::int64_t run, RunEnd end, std::int64_t endedMs, const PageCounts& pages = {});
    /// Deletes runs that started before `cutoffMs`, with their rows; answers how many.
    std::optional<std::int64_t> pruneStartedBefore(std::int64_t cutoffMs);

    /// Every run, oldest first.
    std::optional<std::vector<RunSummary>> runs();
    /// One run; nullopt with an empty lastError() when there is no such run.
    std::optional<RunSummary> run(std::int64_t number);
    /// A run's rows in the order they were kept.
    std::optional<std::vector<RecordedRow>> rows(std::int64_t run);
    /// The same rows one at a time, none of them kept: `take` sees each (the row is reused).
    /// False on failure.
    bool forEachRow(std::int64_t run, const std::function<void(const RecordedRow&)>& take);
    /// For each of `links`, whether a run numbered below `beforeRun` that started at or after
    /// `sinceMs` recorded it; a failed run (every page failed) never counts. One look-up of the item per link: the time
    /// and memory go with the links asked about, not with the size of the history.
    std::optional<std::vector<bool>> knownLinks(const std::vector<std::string_view>& links, std::int64_t beforeRun,
                                                std::int64_t sinceMs);

    /// The alerts given for a run, in the order they were given; empty for a run without.
    std::optional<std::vector<alerts::ItemAlert>> alertsOfRun(std::int64_t run);
    /// The same alerts one at a time, none of them kept: `take` sees each (the alert is
    /// reused). False on failure.
    bool forEachAlert(std::int64_t run, const std::function<void(const alerts::ItemAlert&)>& take);
    /// The links a run's alerts were given for (for the window's marks of alerted rows).
    std::optional<std::unordered_set<std::string>> alertedLinks(std::int64_t run);
    /// Remembers `links` as posted at `atMs` (milliseconds since 1970, UTC), `how` as said, each
    /// with the title the history keeps for it; in one transaction. False on failure.
    bool markPosted(const std::vector<std::string>& links, PostedHow how, std::int64_t atMs);
    /// The links posted within `days` days before `nowMs` (for the window's marks, and what
    /// `--new-since` and the digests leave out).
    std::optional<std::unordered_set<std::string>> postedWithin(int days, std::int64_t nowMs);
    /// Everything posted, oldest first.
    std::optional<std::vector<PostedItem>> posted();

    const std::string& lastError() const { return m_database.lastError(); }
    Database& database() { return m_database; }
    /// The file given to open().
    const std::filesystem::path& file() const { return m_file; }

private:
    /// Commits the open transaction when `succeeded`, else (or when the commit fails) rolls it
    /// back keeping the first error. True when committed.
    bool finishTransaction(bool succeeded);
    bool useWriteAheadLog();
    bool markInterruptedRuns();
    std::optional<std::vector<bool>> knownLinksInTransaction(const std::vector<std::string_view>& links,
                                                             std::int64_t beforeRun, std::int64_t sinceMs);
    RunPageReader& pageReader();
    Database m_database;
    // Made at its first use after open(), and kept: its statements and the texts it looked up.
    std::unique_ptr<RunPageReader> m_pageReader;
    std::filesystem::path m_file;
};

/// The history file of a program directory: data/history.sqlite, beside data/filtration.ini.
std::filesystem::path historyFile(const std::filesystem::path& programDirectory);

/// How a run reads in the history list: "normal", "stopped", "interrupted", "failed" or
/// "running".
const char* runEndName(RunEnd end);

} // namespace history
