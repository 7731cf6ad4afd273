#pragma once

#include <string>
#include <vector>

namespace testsupport {

/// An item whose title (or link) tries to act on the program that shows or opens it.
struct HostileItem {
    const char* what;
    const char* jsonTitle;  // as the platform sends it, JSON string escapes included
    const char* shownTitle; // UTF-8, as the list shows it once read
    const char* link;
};

/// Formulas, DDE forms, terminal escape sequences (ESC, OSC, C1 CSI), a tab-led cell, a
/// plain negative number and a formula link.
const std::vector<HostileItem>& hostileItems();

/// One result page of the platform (before its percent-decoding) holding every hostile item
/// in order, each kept by a run with the window's initial criteria: 月推广量 is the item's
/// position + 1, 佣金 1.5, 剩余天数 30, one page in all.
std::string hostileResultPage();

} // namespace testsupport
