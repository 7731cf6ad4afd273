#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace app {

/// Ranks GBK titles in a Chinese reader's order (the zh locale's collation: Chinese characters
/// by their pinyin), for listtools::sortRows: one rank per title, smaller first, equal for
/// titles the collation holds equal.
/// Titles compare character by character by each character's place in that collation, first
/// without case, then with it (so the few words the collation reads as a whole, such as 重庆,
/// sort by their characters' own readings); the places of all GBK characters are worked out at the first
/// call (or at prepareTitleOrder()).
std::vector<std::uint32_t> chineseTitleRanks(const std::vector<std::string_view>& titles);

/// Works out the characters' places now, so the first title sort does not wait for it.
void prepareTitleOrder();

} // namespace app
