#pragma once

#include "results/ColumnSnapshot.h"
#include "results/ResultsList.h"

namespace win32window {

/// A header click's sort of the list itself by `column`: stable, whole rows, numeric columns
/// by their numbers, titles in Chinese order (the system's zh-CN collation); the snapshot is
/// refreshed after it, as listtools::sortRows does.
void sortByColumn(results::ResultsList& list, results::ColumnSnapshot& snapshot, int column, bool descending);

} // namespace win32window
