#pragma once

#include <cstdint>
#include <string>

#include "alerts/AlertRule.h"

namespace history {

/// What an item's row keeps of its figures so the alert rules need no look-up beyond the one
/// the writer already makes per row: its figures at the last run that recorded it and at the
/// run before that, the lowest 单价 up to each of them, and when each run started. Kept from
/// the item's first row of each run (a link twice in a run is decided once, at its first row).
struct ItemFigures {
    std::int64_t lastRun = 0; // 0: no run recorded it yet
    std::int64_t lastMs = 0;
    alerts::Figures last;
    std::string lowestPrice; // the lowest 单价 up to and including lastRun, as its cell showed it
    std::int64_t previousRun = 0;
    std::int64_t previousMs = 0;
    alerts::Figures previous;
    std::string previousLowestPrice;

    /// Takes in the figures of `run` (started at `startedMs`). A run at or before the last one
    /// changes nothing: its figures were taken, or the item's last figures are newer. Answers
    /// whether anything changed.
    bool advance(std::int64_t run, std::int64_t startedMs, const alerts::Figures& now);

    /// What the history knew of the item before `run`, as the rules read it: the previous
    /// figures when `run` is the last one that recorded it, the last ones otherwise.
    alerts::ItemPast pastBefore(std::int64_t run) const;
};

} // namespace history
