#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "alerts/RunAlerts.h"
#include "cli/CollectOptions.h"
#include "history/HistoryStore.h"
#include "collector/CollectionRun.h"
#include "results/HeadlessWindow.h"
#include "settings/Settings.h"

namespace cli {

/// The run history as kestrava-collect uses it: the record of this run, and the earlier runs
/// that --new-since compares with.
class CollectHistory {
public:
    CollectHistory();
    ~CollectHistory();
    CollectHistory(const CollectHistory&) = delete;
    CollectHistory& operator=(const CollectHistory&) = delete;

    /// Opens the history file, before any request, for recording (unless --no-history or the
    /// settings say no) and for --new-since. A history that cannot be created is said on
    /// standard error and the run goes on unrecorded; answers what is wrong with a history file
    /// that is there but cannot be used (the run must not start), nullopt when it can go on.
    /// With --alert the run must be recorded: a run that will not be is refused here too.
    std::optional<std::string> open(const CollectOptions& options, const settings::Settings& settings,
                                    const std::filesystem::path& programDirectory);

    /// Notes the time the run starts, from which --new-since counts its days.
    void noteRunStart();
    /// Puts the run on record before its first request, so a kill at any moment of it leaves it
    /// listed (as interrupted), and has `run` report its rows to the record.
    void recordRun(results::HeadlessWindow& window, collector::CollectionRun& run);
    /// Ends the record of the run; every write that failed during it (the pruning and the run's
    /// record included) is said on standard error.
    void endRun(bool interrupted);
    /// True when a write to the history failed during the run (exit status 4).
    bool writeFailed() const;
    /// The number the history gave this run; 0 when the run is not recorded.
    std::int64_t runNumber() const;

    /// --new-since: keeps the rows of `window` whose link no earlier run recorded and, when
    /// `sayCount`, says how many are left on standard error. Answers that count, or nullopt when
    /// the history cannot be read (said on standard error). Called only when the options ask for it.
    std::optional<int> keepNewRows(results::HeadlessWindow& window, results::ColumnSnapshot& snapshot, int days,
                                   bool sayCount);

    /// The alerts the run's rules gave, in order, one at a time, once the run has ended. False
    /// when they cannot be read (said on standard error, and counted as a failed write).
    bool forEachRunAlert(const std::function<void(const alerts::ItemAlert&)>& take);

    /// Remembers the items of `links` as posted now (written by --posts). Nothing for a run not
    /// recorded; a failure is said on standard error and counted as a failed write.
    void markPosted(const std::vector<std::string>& links);

private:
    // The history for reading (and for the marks of what was posted), opened when first needed.
    history::HistoryStore* reader();
    struct Parts;
    std::unique_ptr<Parts> m_parts;
};

} // namespace cli
