#pragma once

#include <string_view>

namespace listtools {

/// True when the title holds one of the filter keywords: the pieces of `keywordList` split
/// at "|", searched case-sensitively at character starts. An empty piece is found in every
/// non-empty title; an empty list matches nothing.
bool matchesFilterKeyword(std::string_view title, std::string_view keywordList);

} // namespace listtools
