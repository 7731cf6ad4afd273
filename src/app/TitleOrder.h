#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace app {

/// Ranks GBK titles in a Chinese reader's order (the zh locale's collation: Chinese characters
/// by their pinyin), for listtools::sortRows: one rank per title, smaller first, equal for
/// titles the collation holds equal.
std::vector<std::uint32_t> chineseTitleRanks(const std::vector<std::string_view>& titles);

} // namespace app
