#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "collector/CollectorState.h"
#include "results/ColumnSnapshot.h"
#include "results/ResultsList.h"
#include "results/WindowPort.h"

namespace collector {

/// One item of a result page: the member texts the list shows, title already cleaned.
struct PageItem {
    std::string title;
    std::string totalNum;
    std::string biz30day;
    std::string totalFee;
    std::string dayLeft;
    std::string zkPrice;
    std::string tkCommFee;
    std::string eventRate;
    std::string auctionUrl;
};

/// What a result page holds: its items in array order and the "pages" text it reported.
struct ParsedPage {
    std::vector<PageItem> items;
    std::string reportedPages;
    /// True when the answer had the shape of a result page ("data" -> "pageList" an array),
    /// even an empty one; false for an empty answer, an error, login or captcha page.
    bool resultPage = false;
};

/// What became of a page's items: added to the list, or left out and why.
struct ItemCounts {
    int kept = 0;
    int duplicates = 0;
    int filterKeyword = 0;
    int daysLeft = 0;
};

/// What the page reading made of one answer.
struct PageReport {
    bool resultPage = false;
    ItemCounts items;
};

/// Removes every "<span class=H>" and then every "</span>" (byte-exact, case-sensitive).
std::string cleanTitle(std::string_view title);

/// Reads a decoded answer text through the JSON document object. An answer that is not the
/// expected JSON gives no items and an empty page count.
ParsedPage parsePage(std::string_view answer);

/// Appends the page's items that pass the duplicate, filter keyword and days-left tests to
/// the list, numbered by their position, then refreshes the snapshot. Runs inside one
/// exclusive step on the list; reads the filter keyword and days-left boxes from `window`.
/// Answers how many items were kept and left out by each test.
ItemCounts appendPageItems(const ParsedPage& page, results::ResultsList& list, results::WindowPort& window,
                           CollectorState& state, results::ColumnSnapshot& snapshot);

/// The page reading: parses the answer, records the reported page count, and adds the
/// page's items to the list in one exclusive step together with the snapshot refresh.
/// Answers whether the answer was a result page and what became of its items.
PageReport readPage(std::string_view answer, results::WindowPort& window, CollectorState& state,
                    results::ColumnSnapshot& snapshot);

} // namespace collector
