#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "history/HistoryStore.h"
#include "history/RunDiff.h"

namespace history {

/// Of runs `before` and `after`, the one that failed (every page it asked failed), the earlier
/// first; 0 when neither did. A failed run says nothing of what the platform holds, so a
/// comparison with it would call every item of the other run gone or new. Nullopt when the
/// runs cannot be read (the reason in the store's lastError(); empty for a run that is not
/// there).
std::optional<std::int64_t> failedRunAmong(HistoryStore& store, std::int64_t before, std::int64_t after);

/// What comparing two recorded runs comes to, for the windows' 比较: the lines of the diff, or
/// the failed run there is no comparing with, and what the dialog says (GBK).
struct RunComparison {
    /// True when the lines are the comparison's (none may differ); false when nothing is shown.
    bool compared = false;
    std::vector<DiffLine> lines;
    std::string said;
};

/// Compares run `before` with run `after` (diffRuns) unless one of them failed.
RunComparison compareRecordedRuns(HistoryStore& store, std::int64_t before, std::int64_t after);

} // namespace history
