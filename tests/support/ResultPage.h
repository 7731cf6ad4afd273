#pragma once

#include <string>
#include <utility>
#include <vector>

namespace testsupport {

/// A result page of the item search as the platform answers it: `items` items numbered from
/// `serialBase` (title "item N", link http://item.example/N) that every criterion keeps, and
/// a paginator of `pages` pages.
std::string resultPage(int items, int pages, int serialBase);

/// One item of a result page: each field's name and its value's JSON text as the platform writes
/// it (`30`, `"19.90"`, `null`), in this order.
using ResultItem = std::vector<std::pair<std::string, std::string>>;

/// A result page holding `items`, with a paginator of `pages` pages, or without a paginator when
/// `pages` is negative.
std::string resultPageOf(const std::vector<ResultItem>& items, int pages);

/// `text` as a JSON string value (quoted; quotes and backslashes escaped), for a ResultItem.
std::string jsonText(const std::string& text);

} // namespace testsupport
