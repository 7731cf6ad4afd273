#pragma once

#include <functional>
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

/// The rows the page adds, in page order, column 0 left empty for the number: the items that
/// are not duplicates (every title is recorded as seen, kept or not), whose title holds none
/// of `filterKeywords` (the filter keyword box's text) and whose days left are above
/// `leastDaysLeft`. `counts`, when given, receives how many items were kept and left out by
/// each test.
std::vector<results::Row> keptRows(const ParsedPage& page, CollectorState& state, const std::string& filterKeywords,
                                   double leastDaysLeft, ItemCounts* counts = nullptr);
/// The same, taking the kept items' texts out of `page` rather than copying them.
std::vector<results::Row> keptRows(ParsedPage&& page, CollectorState& state, const std::string& filterKeywords,
                                   double leastDaysLeft, ItemCounts* counts = nullptr);

/// Appends `rows` to the list, column 0 set to each row's position right after its append,
/// then refreshes the snapshot. Runs inside one exclusive step on the list.
void appendRows(std::vector<results::Row> rows, results::ResultsList& list, results::ColumnSnapshot& snapshot);

/// Work done in the same list step as a page's rows, right after them (a status text).
using AfterRows = std::function<void(results::ResultsList&)>;

/// Hears the rows a page adds, on the worker, before they are handed to the window.
using RowsHeard = std::function<void(const std::vector<results::Row>&)>;

/// The page reading: parses the answer, records the reported page count, picks the rows the
/// page adds with the filter keyword and days-left boxes as they read now, and hands them to
/// the window as one list step together with the snapshot refresh and `afterRows`. The step
/// may still be on its way when this returns (see WindowPort::postListStep). Answers whether
/// the answer was a result page and what became of its items. `heard`, when given, gets the
/// rows first (only when there are any).
PageReport readPage(std::string_view answer, results::WindowPort& window, CollectorState& state,
                    results::ColumnSnapshot& snapshot, AfterRows afterRows = {}, const RowsHeard& heard = {});

} // namespace collector
