#pragma once

#include "results/ColumnSnapshot.h"
#include "results/ResultsList.h"

namespace win32window {

/// A header click's sort of the list itself by `column` (listtools::sortRows): titles in the
/// one title order of both windows (windowcore::rankTitles), every other column as every window sorts it. The
/// sort is stable and moves whole rows, also when `descending`; the snapshot is refreshed, so
/// the filters keep the order.
void sortByColumn(results::ResultsList& list, results::ColumnSnapshot& snapshot, int column, bool descending);

} // namespace win32window
