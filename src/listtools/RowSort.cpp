/*
 * Works out a row order for one column and applies it to the list. Rows become (key, row index)
 * pairs, with a double as key for numeric columns and a rank for text columns, so both kinds go
 * through the same sort. The list is only read until the whole order is known; sortRows then moves
 * the rows and refreshes the snapshot, in that order.
 */
#include "listtools/RowSort.h"
#include "results/PackedRow.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "text/GbkText.h"

namespace listtools {
namespace {

// Sorts (key, row) pairs: by key in the order asked for, then by row, which makes the sort
// stable without a stable sort's extra memory and moves.
template <typename Key> std::vector<int> orderByKeys(std::vector<std::pair<Key, int>>& keyed, SortOrder order) {
    if (order == SortOrder::Ascending)
        std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
            // Two keys count as equal when neither is less, and then the smaller row index goes
            // first. Keys 5, 3, 5 in rows 0, 1, 2 give the order 1, 0, 2.
            return a.first < b.first || (!(b.first < a.first) && a.second < b.second);
        });
    else
        std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
            // Only the key test is turned round, not the tie-break: the same keys give 0, 2, 1,
            // while reversing the ascending result would give 2, 0, 1.
            return b.first < a.first || (!(a.first < b.first) && a.second < b.second);
        });
    std::vector<int> rows;
    rows.reserve(keyed.size());
    for (const auto& entry : keyed)
        rows.push_back(entry.second);
    return rows;
}

} // namespace

SortOrder orderForHeaderClick(int column, int sortedColumn, SortOrder sortedOrder) {
    return column == sortedColumn && sortedOrder == SortOrder::Ascending ? SortOrder::Descending : SortOrder::Ascending;
}

bool sortsByNumber(int column) {
    return column >= 0 && column < results::kColumnCount && column != results::kTitleColumn &&
           column != results::kLinkColumn;
}

std::vector<std::uint32_t> byteOrderRanks(const std::vector<std::string_view>& texts) {
    // string_view compares bytes as unsigned values, so GBK lead bytes sort after ASCII.
    return denseRanks(texts.size(), [&](std::size_t a, std::size_t b) { return texts[a] < texts[b]; });
}

std::vector<int> sortedRowOrder(const results::ResultsList& list, int column, SortOrder order,
                                const TextRanking& ranking) {
    const int count = list.rowCount();
    // Kept for the whole function, so the views that cell returns do not outlive the row objects
    // they were read from.
    std::vector<results::PackedRow> rows;
    rows.reserve(static_cast<std::size_t>(count));
    for (int row = 0; row < count; ++row)
        rows.push_back(list.packedRow(row));
    const auto cell = [&](int row) -> std::string_view { return rows[static_cast<std::size_t>(row)].cell(column); };

    // Must come before the first call of cell, which passes the column on without a check.
    if (column < 0 || column >= results::kColumnCount) {
        std::vector<int> unchanged(static_cast<std::size_t>(count));
        std::iota(unchanged.begin(), unchanged.end(), 0);
        return unchanged;
    }
    if (sortsByNumber(column)) {
        std::vector<std::pair<double, int>> keyed;
        keyed.reserve(rows.size());
        for (int row = 0; row < count; ++row)
            keyed.emplace_back(text::toNumber(cell(row)), row);
        return orderByKeys(keyed, order);
    }
    std::vector<std::string_view> texts;
    texts.reserve(rows.size());
    for (int row = 0; row < count; ++row)
        texts.push_back(cell(row));
    const std::vector<std::uint32_t> ranks = ranking ? ranking(texts) : byteOrderRanks(texts);
    std::vector<std::pair<std::uint32_t, int>> keyed;
    keyed.reserve(rows.size());
    // If a ranking returns fewer ranks than there are texts, the remaining rows get rank 0 instead
    // of a read past the end.
    for (int row = 0; row < count; ++row)
        keyed.emplace_back(row < static_cast<int>(ranks.size()) ? ranks[static_cast<std::size_t>(row)] : 0, row);
    return orderByKeys(keyed, order);
}

void sortRows(results::ResultsList& list, results::ColumnSnapshot& snapshot, int column, SortOrder order,
              const TextRanking& ranking) {
    list.reorderRows(sortedRowOrder(list, column, order, ranking));
    snapshot.refresh(list);
}

} // namespace listtools
