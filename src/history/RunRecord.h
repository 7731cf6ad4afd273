#pragma once

#include <cstdint>
#include <string>

#include "results/CriteriaTexts.h"
#include "results/ResultsList.h"

// What the history holds of a run. Texts are the core's GBK bytes, stored as they are.
namespace history {

/// How a run ended. Interrupted: its process ended before the run did (killed, crashed).
enum class RunEnd { Running, Normal, Stopped, Interrupted };

/// The criteria boxes and the shop choice a run started with, as typed (GBK).
struct RunCriteria : results::CriteriaTexts {
    /// The selection of 组合框1 (results::ShopType's order; -1 for none).
    int shopType = 0;
    /// The search keyword box's text, lines separated by CR LF.
    std::string keywords;
};

/// One recorded run as the history lists it.
struct RunSummary {
    std::int64_t number = 0;
    /// Milliseconds since 1970 (UTC); endedMs is 0 while the run has no end.
    std::int64_t startedMs = 0;
    std::int64_t endedMs = 0;
    RunEnd end = RunEnd::Running;
    RunCriteria criteria;
    std::int64_t rowsKept = 0;
    /// Rows whose link no earlier run recorded.
    std::int64_t rowsNew = 0;
};

/// One kept row of a run: its ten cells, the keyword and page that brought it.
struct RecordedRow {
    results::Row cells;
    std::string keyword;
    int page = 0;
    /// True when no earlier run recorded its link (set by the store).
    bool isNew = false;
};

} // namespace history
