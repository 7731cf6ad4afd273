#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "watch/RunOutcome.h"
#include "watch/Watch.h"

// What the saved collections' runs came to so far: the last outcome and the failure streak,
// kept in data/watches-state.toml (written by the program only, whole and durably).
namespace history {
class HistoryStore;
}

namespace watch {

/// One watch's record of its runs.
struct WatchState {
    std::int64_t lastRun = 0; // seconds since 1970; 0: never ran
    std::string lastOutcome;  // English, as `watch list` shows it: "12 rows, 3 new", "failed: ..."
    /// The same outcome as figures, so that each front end words it in its own language; unset
    /// in a state written before it was kept.
    std::optional<RunOutcome> outcome;
    int failuresInRow = 0;
    std::int64_t lastSuccess = 0; // 0: none yet
    std::int64_t firstRun = 0;    // the first run on record, from which "no success for N days" counts
    bool alerting = false;        // a failure alert went out and no success came since
    /// The history's number of the last run; 0 when it recorded none (refused, the lock). Its
    /// record is the outcome `watch list` shows where the history still holds it.
    std::int64_t historyRun = 0;
    bool channelsFailed = false; // a channel of the last run was not told
};

/// data/watches-state.toml in the program directory.
std::filesystem::path watchStateFile(const std::filesystem::path& programDirectory);

/// The states by watch name (GBK). A missing or damaged file gives none (the streaks start anew).
std::map<std::string, WatchState> readWatchStates(const std::filesystem::path& file);

/// The outcome of the watch's last run: the history's record of the run `state` names while
/// `history` (open, or null) still holds it — what the run really kept — else the state's own
/// copy; unset when neither says (never ran, or a state written before outcomes were kept).
std::optional<RunOutcome> lastRunOutcome(history::HistoryStore* history, const WatchState& state);

/// Writes every state, whole and durably; false when it could not.
bool writeWatchStates(const std::filesystem::path& file, const std::map<std::string, WatchState>& states);

/// What a run's end asks to tell the watch's channels besides its digest.
enum class Alert {
    None,
    Failing,      // the streak reached the watch's bound: say it once
    WorkingAgain, // a success after an alert
};

/// Notes a run at `now` in `state` and answers the alert it calls for: a failure that makes
/// alertAfterFailures in a row, or that comes alertAfterDays or more after the last success (or
/// the first run when none succeeded), alerts once per streak; the first success after that
/// says it works again.
Alert noteRun(WatchState& state, const Watch& watch, bool succeeded, const std::string& outcome, std::int64_t now);

/// For a failure alert: the whole days without a success (since the first run when none
/// succeeded) when it is the days that called for it; 0 when the failures in a row did.
int daysWithoutSuccess(const WatchState& state, const Watch& watch, std::int64_t now);

} // namespace watch
