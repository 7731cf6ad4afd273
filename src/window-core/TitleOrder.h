#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// The one order of item titles in both windows' header-click sort by 商品标题.
namespace windowcore {

/// Ranks GBK titles in a Chinese reader's order, for listtools::sortRows: one rank per title,
/// smaller first, equal for titles the order holds equal. The order is the Chinese (pinyin)
/// collation of the Unicode CLDR, as a table of every GBK character (TitleOrderTable.inc): titles
/// compare character by character, first without case, then with it; spaces, punctuation and
/// symbols come first, then digits (full-width as their ASCII forms), then Chinese characters by their pinyin (阿 安 波
/// 亍 中), then Latin letters (lower case before upper case), so "Apple 原装" sorts after the Chinese titles. A
/// character that the order holds as a word (重庆) sorts by its own reading. Never fails.
std::vector<std::uint32_t> rankTitles(const std::vector<std::string_view>& titles);

/// Compares two GBK titles in the order of rankTitles(): negative, 0 or positive.
int compareTitles(std::string_view a, std::string_view b);

/// Works out the characters' places now, so the first title sort does not wait for it.
void prepareTitleOrder();

} // namespace windowcore
