#pragma once

#include <functional>
#include <string>

#include "results/ColumnSnapshot.h"
#include "results/WindowPort.h"

namespace listtools {

/// The two list filters: one routine, run on a different column with a different pair of
/// bound boxes and status texts.
enum class FilterKind {
    Commission,  // column 佣金, boxes 编辑框_高佣金过滤1/2
    Expenditure, // column 月支出佣金, boxes 编辑框_高佣金过滤3/4
};

/// What one filter tests and reports.
struct FilterSettings {
    int column;
    results::Box lowerBox;
    results::Box upperBox;
    std::string runningText; // GBK
    std::string doneText;    // GBK
};

/// The column, boxes and status texts of `kind`.
FilterSettings filterSettings(FilterKind kind);

/// Keeps the rows whose value in the tested column lies strictly between the lower and the
/// upper bound (both converted with text::toNumber, compared with text::isAbove/isBelow).
/// The values come from `snapshot`, which must hold one entry per list row; the list is
/// rebuilt from it with column 0 renumbered 1..M, and the snapshot is refreshed afterwards.
/// The bounds are passed in, so this is the part that runs inside exclusive list access.
void filterRows(results::ResultsList& list, results::ColumnSnapshot& snapshot, int column, double lower, double upper);

/// Rebuilds the list from `snapshot`, which must hold one entry per list row: the entries that
/// `keep` accepts (given their 1-based index) become the list's rows in their order, column 0
/// renumbered 1..M, columns 1 to 9 copied unchanged; the snapshot is refreshed afterwards. What
/// every filter of the list does once it knows which rows stay.
void keepRows(results::ResultsList& list, results::ColumnSnapshot& snapshot,
              const std::function<bool(int index)>& keep);

/// Status part 1 after a filter: "过滤后还有：N件宝贝！" (GBK).
std::string remainingRowsText(int rows);

/// The click handler of 按钮_高佣金过滤 / 按钮_高佣支出过滤: status part 0 running text, the
/// filter in one withList step, status part 0 done text, part 1 "过滤后还有：N件宝贝！".
/// Reports nothing and changes nothing when the window is closing.
void runFilter(results::WindowPort& window, results::ColumnSnapshot& snapshot, FilterKind kind);

} // namespace listtools
