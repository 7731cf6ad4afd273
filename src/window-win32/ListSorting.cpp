/*
 * Sorts the results list by one column, with titles in the system's Chinese collation.
 * sortByColumn gives listtools::sortRows a ranking function for the title column and an empty one
 * for the others. The ranks come from one sort key per title, so the collation is consulted per
 * title and not per comparison.
 */
#include "window-win32/ListSorting.h"

#include <string>

#include <windows.h>

#include "window-win32/WideText.h"
#include "listtools/RowSort.h"

namespace win32window {
namespace {

// The collation's sort key of one title: bytes that compare (memcmp) as CompareStringEx
// compares the titles. Empty when the system has no key for it.
std::string sortKey(std::string_view title) {
    const std::wstring wide = fromCoreText(title);
    if (wide.empty())
        return {};
    const int length = static_cast<int>(wide.size());
    // Without a buffer the call only reports the size. For sort keys that size is in bytes, hence
    // the char string and the cast in the second call.
    const int size = LCMapStringEx(L"zh-CN", LCMAP_SORTKEY, wide.data(), length, nullptr, 0, nullptr, nullptr, 0);
    if (size <= 0)
        return {};
    std::string key(static_cast<std::size_t>(size), '\0');
    const int written = LCMapStringEx(L"zh-CN", LCMAP_SORTKEY, wide.data(), length,
                                      reinterpret_cast<LPWSTR>(key.data()), size, nullptr, nullptr, 0);
    key.resize(static_cast<std::size_t>(written > 0 ? written : 0));
    return key;
}

} // namespace

std::vector<std::uint32_t> systemTitleRanks(const std::vector<std::string_view>& titles) {
    std::vector<std::string> keys;
    keys.reserve(titles.size());
    for (const std::string_view title : titles)
        keys.push_back(sortKey(title));
    // The views point into `keys`, which must stay alive and unchanged until the ranks are made.
    std::vector<std::string_view> views(keys.begin(), keys.end());
    return listtools::byteOrderRanks(views);
}

void sortByColumn(results::ResultsList& list, results::ColumnSnapshot& snapshot, int column, bool descending) {
    const listtools::TextRanking ranking =
        column == results::kTitleColumn ? listtools::TextRanking(systemTitleRanks) : listtools::TextRanking();
    listtools::sortRows(list, snapshot, column,
                        descending ? listtools::SortOrder::Descending : listtools::SortOrder::Ascending, ranking);
}

} // namespace win32window
