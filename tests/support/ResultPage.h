#pragma once

#include <string>

namespace testsupport {

/// A result page of the item search as the platform answers it: `items` items numbered from
/// `serialBase` (title "item N", link http://item.example/N) that every criterion keeps, and
/// a paginator of `pages` pages.
std::string resultPage(int items, int pages, int serialBase);

} // namespace testsupport
