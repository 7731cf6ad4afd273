#include "watch/WatchState.h"

#include <sstream>

#include <toml++/toml.h>

#include "history/HistoryStore.h"
#include "os/ProgramDirectory.h"
#include "os/WholeFile.h"
#include "text/Codepage.h"

namespace watch {

std::filesystem::path watchStateFile(const std::filesystem::path& programDirectory) {
    return os::dataFolder(programDirectory) / "watches-state.toml";
}

std::map<std::string, WatchState> readWatchStates(const std::filesystem::path& file) {
    std::map<std::string, WatchState> states;
    const std::optional<std::string> bytes = os::readWholeFile(file);
    if (!bytes)
        return states;
    toml::table document;
    try {
        document = toml::parse(std::string_view(*bytes), std::string_view("watches-state.toml"));
    } catch (const toml::parse_error&) {
        return states;
    }
    for (auto&& [name, node] : document) {
        const toml::table* entries = node.as_table();
        if (entries == nullptr)
            continue;
        WatchState state;
        state.lastRun = (*entries)["last_run"].value_or<std::int64_t>(0);
        state.lastOutcome = (*entries)["last_outcome"].value_or<std::string>("");
        state.failuresInRow = static_cast<int>((*entries)["failures_in_row"].value_or<std::int64_t>(0));
        state.lastSuccess = (*entries)["last_success"].value_or<std::int64_t>(0);
        state.firstRun = (*entries)["first_run"].value_or<std::int64_t>(0);
        state.alerting = (*entries)["alerting"].value_or(false);
        state.historyRun = (*entries)["history_run"].value_or<std::int64_t>(0);
        state.channelsFailed = (*entries)["channels_failed"].value_or(false);
        RunOutcome outcome;
        if (outcomeKindNamed((*entries)["outcome"].value_or<std::string>(""), outcome.kind)) {
            outcome.exitStatus = static_cast<int>((*entries)["exit_status"].value_or<std::int64_t>(0));
            outcome.rows = (*entries)["rows"].value_or<std::int64_t>(0);
            outcome.newItems = (*entries)["new_items"].value_or<std::int64_t>(0);
            outcome.failedPages = (*entries)["failed_pages"].value_or<std::int64_t>(0);
            outcome.channelsFailed = state.channelsFailed;
            state.outcome = outcome;
        }
        states[text::utf8ToGbk(std::string(name.str()))] = state;
    }
    return states;
}

bool writeWatchStates(const std::filesystem::path& file, const std::map<std::string, WatchState>& states) {
    toml::table document;
    for (const auto& [name, state] : states) {
        toml::table entries;
        entries.insert("last_run", state.lastRun);
        entries.insert("last_outcome", state.lastOutcome);
        entries.insert("failures_in_row", state.failuresInRow);
        entries.insert("last_success", state.lastSuccess);
        entries.insert("first_run", state.firstRun);
        entries.insert("alerting", state.alerting);
        entries.insert("history_run", state.historyRun);
        entries.insert("channels_failed", state.channelsFailed);
        if (state.outcome) {
            entries.insert("outcome", outcomeKindName(state.outcome->kind));
            entries.insert("exit_status", state.outcome->exitStatus);
            entries.insert("rows", static_cast<std::int64_t>(state.outcome->rows));
            entries.insert("new_items", static_cast<std::int64_t>(state.outcome->newItems));
            entries.insert("failed_pages", static_cast<std::int64_t>(state.outcome->failedPages));
        }
        document.insert(text::gbkToUtf8(name), std::move(entries));
    }
    std::ostringstream out;
    out << "# Written by Kestrava after each run of a saved collection; not for editing.\n" << document << "\n";
    return os::writeWholeFile(file, out.str());
}

std::optional<RunOutcome> lastRunOutcome(history::HistoryStore* history, const WatchState& state) {
    if (history != nullptr && state.historyRun > 0) {
        const std::optional<history::RunSummary> run = history->run(state.historyRun);
        if (run && run->end != history::RunEnd::Running) {
            RunOutcome recorded;
            recorded.rows = run->rowsKept;
            recorded.newItems = run->rowsNew;
            recorded.failedPages = run->pages.failed();
            recorded.channelsFailed = state.channelsFailed;
            if (run->end == history::RunEnd::Failed)
                recorded.kind = OutcomeKind::EveryPageFailed;
            else if (run->end == history::RunEnd::Stopped || run->end == history::RunEnd::Interrupted)
                recorded.kind = OutcomeKind::Interrupted;
            else if (state.outcome && state.outcome->kind == OutcomeKind::Faulted)
                recorded = *state.outcome; // it ran to its end, then a fault the history knows nothing of
            return recorded;
        }
    }
    return state.outcome;
}

namespace {

std::int64_t lastSuccessOrFirstRun(const WatchState& state) {
    return state.lastSuccess != 0 ? state.lastSuccess : state.firstRun;
}

bool tooManyInARow(const WatchState& state, const Watch& watch) {
    return watch.alertAfterFailures > 0 && state.failuresInRow >= watch.alertAfterFailures;
}

bool tooLongWithout(const WatchState& state, const Watch& watch, std::int64_t now) {
    return watch.alertAfterDays > 0 && now - lastSuccessOrFirstRun(state) >= std::int64_t(watch.alertAfterDays) * 86400;
}

} // namespace

Alert noteRun(WatchState& state, const Watch& watch, bool succeeded, const std::string& outcome, std::int64_t now) {
    if (state.firstRun == 0)
        state.firstRun = now;
    state.lastRun = now;
    state.lastOutcome = outcome;
    if (succeeded) {
        state.failuresInRow = 0;
        state.lastSuccess = now;
        const bool wasAlerting = state.alerting;
        state.alerting = false;
        return wasAlerting ? Alert::WorkingAgain : Alert::None;
    }
    ++state.failuresInRow;
    if ((tooManyInARow(state, watch) || tooLongWithout(state, watch, now)) && !state.alerting) {
        state.alerting = true;
        return Alert::Failing;
    }
    return Alert::None;
}

int daysWithoutSuccess(const WatchState& state, const Watch& watch, std::int64_t now) {
    if (tooManyInARow(state, watch) || !tooLongWithout(state, watch, now))
        return 0;
    return static_cast<int>((now - lastSuccessOrFirstRun(state)) / 86400);
}

} // namespace watch
