#pragma once

#include <string_view>

#include "results/ColumnSnapshot.h"
#include "results/WindowPort.h"

namespace listtools {

/// Removes every row whose title holds a keyword of `keywordList` (matchesFilterKeyword, the
/// match a collection run applies); the rows kept are rebuilt as the other filters rebuild them
/// (keepRows). `snapshot` must hold one entry per list row.
void keywordFilterRows(results::ResultsList& list, results::ColumnSnapshot& snapshot, std::string_view keywordList);

/// The click handler of 按钮_高佣关键词过滤: with the filter keyword box as it stands, status
/// part 0 "正在进行关键词过滤，请稍候......", the filter in one withList step, part 0
/// "关键词过滤完成！", part 1 "过滤后还有：N件宝贝！". An empty box changes nothing, and so does
/// a closing window.
void runKeywordFilter(results::WindowPort& window, results::ColumnSnapshot& snapshot);

} // namespace listtools
