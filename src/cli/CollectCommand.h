#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "alerts/RunAlerts.h"
#include "cli/ExitStatus.h"
#include "collector/RunCounts.h"
#include "os/RunLock.h"
#include "results/ResultsList.h"

namespace cli {

/// Set (from a signal handler, say) to end a run at once: the request in flight is aborted,
/// and the outputs are written with the rows collected so far.
std::atomic<bool>& interruptFlag();

/// What a collection came to, for a command that goes on after it (`watch run`).
struct CollectOutcome {
    bool ran = false; // false when it ended before any request (a refusal, the lock)
    bool interrupted = false;
    collector::RunCounts counts;
    int rows = 0;                       // in the list after the list filters, before --new-since
    std::vector<results::Row> keptRows; // the rows at the end (GBK): with --new-since the new ones
    std::int64_t historyRun = 0;        // the run's number in the history; 0: not recorded
    /// Set by the caller that wants the run's alerts kept in `alerts` (a plain run reads them
    /// one at a time and keeps none).
    bool keepAlerts = false;
    std::vector<alerts::ItemAlert> alerts; // what the --alert rules gave, in order
};

/// Takes the history's run lock of `programDirectory` for a run of kestrava-collect, waiting
/// history::kRunLockWait. Answers nullopt when the run may go on (the lock taken, or a lock file
/// that cannot be made, said on standard error) or 75 after saying who holds it.
std::optional<int> takeRunLock(os::RunLock& lock, const std::filesystem::path& programDirectory);

/// kestrava-collect's collection, the command without a word (argv[0] is the program's name):
/// reads the command line, checks every file it names, collects, applies the list filters,
/// writes the outputs and the summary. Answers the exit status (ExitStatus.h): 0 when every
/// page answered, 5 when some failed, 3 when every one failed, 2 for bad options or a file that
/// cannot be read or written, 4 when a write to the history failed (the outputs are written),
/// 75 when another run holds the run lock for longer than history::kRunLockWait (nothing is
/// sent), 130 when interrupted. The arguments
/// are in argumentEncoding() (see CommandLineText.h).
int runCollect(int argc, const char* const* argv);
/// runCollect(), telling `outcome` what the run came to.
int runCollect(int argc, const char* const* argv, CollectOutcome& outcome);

} // namespace cli
