/*
 * Compares two recorded runs for a dialog: it first rules out a failed run, then reads both runs
 * whole, and each way out leaves a text in `said`. A run that cannot be read travels on as
 * nullopt, so one branch reports it with the store's last error.
 */
#include "history/RunComparison.h"

#include "history/HistoryTexts.h"

namespace history {

std::optional<std::int64_t> failedRunAmong(HistoryStore& store, std::int64_t before, std::int64_t after) {
    for (const std::int64_t number : {before, after}) {
        const std::optional<RunSummary> run = store.run(number);
        if (!run)
            return std::nullopt;
        if (run->end == RunEnd::Failed)
            return number;
    }
    return 0;
}

RunComparison compareRecordedRuns(HistoryStore& store, std::int64_t before, std::int64_t after) {
    RunComparison comparison;
    const std::optional<std::int64_t> failed = failedRunAmong(store, before, after);
    if (failed && *failed != 0) {
        comparison.said = failedRunText(*failed);
        return comparison;
    }
    // A nullopt `failed` skips both reads, so lastError() still holds the reason the first lookup
    // left.
    const auto beforeRows = failed ? store.rows(before) : std::nullopt;
    const auto afterRows = beforeRows ? store.rows(after) : std::nullopt;
    if (!beforeRows || !afterRows) {
        comparison.said = cannotReadText(store.lastError());
        return comparison;
    }
    comparison.compared = true;
    comparison.lines = diffRuns(*beforeRows, *afterRows);
    comparison.said = comparedText(before, after, comparison.lines.size());
    return comparison;
}

} // namespace history
