/*
 * Removes the rows whose title matches a filter keyword, using the same keepRows rebuild and
 * closing status text as the numeric filters.
 */
#include "listtools/KeywordFilter.h"

#include <string>

#include "listtools/Filters.h"
#include "listtools/KeywordMatch.h"
#include "text/Codepage.h"

namespace listtools {

void keywordFilterRows(results::ResultsList& list, results::ColumnSnapshot& snapshot, std::string_view keywordList) {
    keepRows(list, snapshot, [&](int index) {
        // Negated because keepRows asks which rows stay, while a match means removal.
        return !matchesFilterKeyword(snapshot.entry(results::kTitleColumn, index), keywordList);
    });
}

void runKeywordFilter(results::WindowPort& window, results::ColumnSnapshot& snapshot) {
    const std::string keywordList = window.boxText(results::Box::FilterKeywords);
    // With no keywords, list, snapshot and status texts all stay untouched.
    if (keywordList.empty())
        return;
    window.setStatusText(0, text::gbk("正在进行关键词过滤，请稍候......"));
    int remaining = 0;
    const bool ran = window.withList([&](results::ResultsList& list) {
        keywordFilterRows(list, snapshot, keywordList);
        remaining = list.rowCount();
    });
    if (!ran)
        return;
    window.setStatusText(0, text::gbk("关键词过滤完成！"));
    window.setStatusText(1, remainingRowsText(remaining));
}

} // namespace listtools
