#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <numeric>
#include <string_view>
#include <vector>

#include "results/ColumnSnapshot.h"
#include "results/ResultsList.h"

namespace listtools {

enum class SortOrder { Ascending, Descending };

/// The order a click on `column`'s header sorts the list by: descending when the list is sorted
/// by that column ascending already (`sortedColumn` and `sortedOrder` are the last sort; -1 for
/// none), ascending otherwise. So a second click reverses a sort, a third restores it.
SortOrder orderForHeaderClick(int column, int sortedColumn, SortOrder sortedOrder);

/// True for the columns sorted by their numbers: every column but 商品标题 and 链接.
bool sortsByNumber(int column);

/// Places the texts of a text column in order: one rank per text, smaller for a text that
/// comes first, equal for texts that sort alike. The texts are GBK.
using TextRanking = std::function<std::vector<std::uint32_t>(const std::vector<std::string_view>& texts)>;

/// Dense ranks of items 0 to count - 1 in the order `less(a, b)` (a strict weak order on the
/// indices) puts them: 0 for the first, one more for each item that sorts after the one before
/// it, the same for items that sort alike.
template <typename Less> std::vector<std::uint32_t> denseRanks(std::size_t count, Less less) {
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), less);
    std::vector<std::uint32_t> ranks(count);
    std::uint32_t rank = 0;
    for (std::size_t at = 0; at < order.size(); ++at) {
        // Sorted: an item differs from the one before exactly when it sorts after it.
        if (at > 0 && less(order[at - 1], order[at]))
            ++rank;
        ranks[order[at]] = rank;
    }
    return ranks;
}

/// Ranks by the texts' bytes.
std::vector<std::uint32_t> byteOrderRanks(const std::vector<std::string_view>& texts);

/// The list's row indices in the order `column` sorts them: a numeric column by the value
/// text::toNumber reads from each cell (the filters' reading), a text column by `ranking`
/// (byte order when empty). The sort is stable: rows that sort alike keep their order, also
/// when descending. An invalid column gives the rows as they are.
std::vector<int> sortedRowOrder(const results::ResultsList& list, int column, SortOrder order,
                                const TextRanking& ranking = {});

/// Sorts the list itself by `column` (see sortedRowOrder): the rows move whole, so 序号 stays
/// with its row; the snapshot is refreshed afterwards, so it stays in step with the list.
void sortRows(results::ResultsList& list, results::ColumnSnapshot& snapshot, int column, SortOrder order,
              const TextRanking& ranking = {});

} // namespace listtools
