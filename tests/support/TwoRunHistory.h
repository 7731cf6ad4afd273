#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "history/HistoryStore.h"

namespace testsupport {

/// The rows of the two runs writeTwoRunHistory() records.
struct TwoRuns {
    std::vector<history::RecordedRow> first;
    std::vector<history::RecordedRow> second;
};

/// Records two runs of the keyword 夹克 into the history `file` (created): run 1, ended normally,
/// with 夹克A at 99 (id=1) and 夹克B at 50 (id=2); run 2, stopped, with 夹克A at 89 (id=1), 夹克C
/// (id=3) and 夹克D (id=4). So comparing them finds one row changed, two new and one gone.
/// Answers the rows of each run, or nothing when the file could not be written.
std::optional<TwoRuns> writeTwoRunHistory(const std::filesystem::path& file);

} // namespace testsupport
