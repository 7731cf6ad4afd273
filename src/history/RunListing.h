#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "history/RunRecord.h"

// The texts a list of runs shows, the same in kestrava-collect's `history` and the window.
namespace history {

/// Local date and time of a record's clock value, "2026-12-14 09:30".
std::string localTimeText(std::int64_t ms);

/// How long the run took, "m:ss" or "h:mm:ss"; "-" while it has no end.
std::string durationText(const RunSummary& run);

/// How the run ended as kestrava-collect's list says it: runEndName(), and for a run some of
/// whose pages failed while others answered, their count: "normal (3/10 pages failed)".
std::string endText(const RunSummary& run);

/// The run's keywords on one line, separated by spaces and cut to at most `widthLimit` bytes
/// (a Chinese character is two, as wide as two Latin letters) with "..." when cut. GBK.
std::string keywordsText(const RunSummary& run, std::size_t widthLimit = 30);

} // namespace history
