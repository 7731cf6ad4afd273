#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "results/ColumnSnapshot.h"
#include "results/ResultsList.h"

namespace listtools {

enum class SortOrder { Ascending, Descending };

/// True for the columns sorted by their numbers: every column but 商品标题 and 链接.
bool sortsByNumber(int column);

/// Places the texts of a text column in order: one rank per text, smaller for a text that
/// comes first, equal for texts that sort alike. The texts are GBK.
using TextRanking = std::function<std::vector<std::uint32_t>(const std::vector<std::string_view>& texts)>;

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
