/*
 * Prints the saved watches as a table with tabs between the columns, in the order the watches file
 * gives them. Names and schedules come from that file, the last run from the state file, matched
 * by name, and its outcome from the history when that can be opened. The next run is worked out
 * from the schedule. The table goes to standard output and messages go to standard error.
 */
#include "cli/WatchListCommand.h"

#include <ctime>
#include <iostream>
#include <string>

#include "cli/TerminalText.h"
#include "cli/WatchAccess.h"
#include "history/HistoryStore.h"
#include "os/LocalTime.h"
#include "watch/RunOutcome.h"
#include "watch/WatchState.h"

namespace cli {
namespace {

// Zero or less stands for no moment and gives "-". A time comes out like "2024-05-01 08:30", 16
// characters, well within the buffer.
std::string momentText(std::int64_t seconds) {
    if (seconds <= 0)
        return "-";
    const std::tm local = os::localTime(static_cast<std::time_t>(seconds));
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

// The last run's outcome in English: from the history's record where it has one.
std::string lastOutcome(history::HistoryStore* store, const watch::WatchState& state) {
    // store may be null, when the history could not be opened. Without an outcome from
    // lastRunOutcome the text kept in the state is shown.
    const std::optional<watch::RunOutcome> outcome = watch::lastRunOutcome(store, state);
    return outcome ? watch::outcomeEnglish(*outcome) : state.lastOutcome;
}

} // namespace

int runWatchList(int argc, const char* const* argv) {
    (void)argv;
    if (argc > 1)
        return watchFailure("list", "takes no arguments");
    WatchContext context;
    if (const std::optional<int> refused = openWatches(context, "list"))
        return *refused;
    if (context.watches.watches.empty()) {
        std::cerr << "kestrava-collect watch list: no watches in " << context.file.string()
                  << " (kestrava-collect watch add --help)\n";
        return 0;
    }
    const auto states = watch::readWatchStates(watch::watchStateFile(context.programDirectory));
    // Read only: a list never creates, upgrades or waits on the history.
    history::HistoryStore history;
    // A history that does not open is no error here; the list goes on without it.
    const bool haveHistory =
        history.open(history::historyFile(context.programDirectory), false, history::OlderFiles::Refuse).opened();
    std::cout << "name\tschedule\tlast run\toutcome\tnext run\n";
    // Read once, so that the next runs of all rows are counted from the same moment.
    const std::time_t now = std::time(nullptr);
    for (const watch::Watch& saved : context.watches.watches) {
        const auto state = states.find(saved.name);
        // A watch may lack a state entry or have one without a run; both show "never" and "-". The
        // test for end() must come first, before the entry is read.
        const bool ran = state != states.end() && state->second.lastRun > 0;
        std::cout << toTerminal(saved.name, context.shown) << "\t" << watch::scheduleText(saved.schedule) << "\t"
                  << (ran ? momentText(state->second.lastRun) : "never") << "\t"
                  << (ran ? terminalSafe(lastOutcome(haveHistory ? &history : nullptr, state->second)) : "-") << "\t"
                  << momentText(watch::nextRun(saved.schedule, now)) << "\n";
    }
    return 0;
}

} // namespace cli
