#pragma once

#include <cstdint>
#include <string>

#include "results/CriteriaTexts.h"
#include "results/ResultsList.h"

// What the history holds of a run. Texts are the core's GBK bytes, stored as they are.
namespace history {

/// How a run ended. Interrupted: its process ended before the run did (killed, crashed).
/// Failed: it went through every keyword, and every page it asked failed (a login wall, a
/// platform out of reach); such a run says nothing of what the platform holds.
enum class RunEnd { Running, Normal, Stopped, Interrupted, Failed };

/// What became of a run's pages: how many it asked (each page once, however often it was
/// tried), how many failed by cause, and how many the run's end cut short. All 0 for a run
/// recorded before the history kept them, or not ended yet.
struct PageCounts {
    std::int64_t asked = 0;
    std::int64_t noConnection = 0;
    std::int64_t timedOut = 0;
    std::int64_t httpStatus = 0;
    std::int64_t notAResultPage = 0;
    std::int64_t otherError = 0;
    std::int64_t interrupted = 0;

    std::int64_t failed() const { return noConnection + timedOut + httpStatus + notAResultPage + otherError; }
    bool operator==(const PageCounts&) const = default;
};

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
    PageCounts pages;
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
