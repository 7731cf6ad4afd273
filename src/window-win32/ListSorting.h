#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "results/ColumnSnapshot.h"
#include "results/ResultsList.h"

namespace win32window {

/// Ranks GBK titles as the system's zh-CN collation orders them (the sort keys of
/// LCMapStringEx), for listtools::sortRows: one rank per title, smaller first, equal for titles
/// the collation holds equal.
std::vector<std::uint32_t> systemTitleRanks(const std::vector<std::string_view>& titles);

/// A header click's sort of the list itself by `column` (listtools::sortRows): titles in the
/// system's Chinese order (systemTitleRanks), every other column as every window sorts it. The
/// sort is stable and moves whole rows, also when `descending`; the snapshot is refreshed, so
/// the filters keep the order.
void sortByColumn(results::ResultsList& list, results::ColumnSnapshot& snapshot, int column, bool descending);

} // namespace win32window
