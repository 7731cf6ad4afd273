/*
 * Turns one search answer into rows of the results list. readPage drives the path: parsePage
 * copies the item texts out of the JSON, keptRows sorts out the items that don't qualify, and
 * appendRows numbers and adds the rest in a list step posted to the window. Parsing and testing
 * run on the calling thread, and only the append waits for that step. The pages of a run share the
 * seen titles in CollectorState, so the order in which pages are read decides which of two equal
 * titles is kept.
 */
#include "collector/PageReading.h"

#include <type_traits>
#include <utility>

#include "json/JsonDocument.h"
#include "listtools/KeywordMatch.h"
#include "text/GbkText.h"

namespace collector {

namespace {

// Makes a single pass that resumes behind each match, so a mark formed by joining the text around
// a removed one stays. `mark` must not be empty: find would match at the same place forever.
std::string removeAll(std::string text, std::string_view mark) {
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, from)) {
        out.append(text, from, at - from);
        from = at + mark.size();
    }
    out.append(text, from, std::string::npos);
    return out;
}

// The pageList document, taken afresh from the answer as the reading order has it.
std::unique_ptr<json::JsonDocument> pageListOf(const json::JsonDocument& answer) {
    return answer.GetMemberDocument("data")->GetMemberDocument("pageList");
}

} // namespace

std::string cleanTitle(std::string_view title) {
    // The inner call takes out the opening tags first. A span tag written any other way stays,
    // though its closing tag still goes.
    return removeAll(removeAll(std::string(title), "<span class=H>"), "</span>");
}

ParsedPage parsePage(std::string_view answer) {
    ParsedPage page;
    json::JsonDocument document;
    document.Parse(answer);

    const int count = pageListOf(document)->GetArrayLength("");
    // A page without items and an answer of another shape can both leave `items` empty, so the
    // kind of pageList is recorded separately.
    page.resultPage = document.GetMemberKind("data.pageList") == json::kindArray;
    page.reportedPages = document.GetMemberDocument("data")->GetMemberDocument("paginator")->GetMemberText("pages");

    // A negative count must not reach the cast, where it would become a huge size. The loop below
    // simply doesn't run for one.
    page.items.reserve(count > 0 ? static_cast<std::size_t>(count) : 0);
    for (int n = 0; n < count; ++n) {
        const std::unique_ptr<json::JsonDocument> item = pageListOf(document)->GetArrayItemDocument(n, "");
        // Filled by position, and every member is a string, so the compiler won't notice two
        // swapped lines: keep the order of PageItem.
        page.items.push_back(PageItem{
            cleanTitle(item->GetMemberText("title")),
            item->GetMemberText("totalNum"),
            item->GetMemberText("biz30day"),
            item->GetMemberText("totalFee"),
            item->GetMemberText("dayLeft"),
            item->GetMemberText("zkPrice"),
            item->GetMemberText("tkCommFee"),
            item->GetMemberText("eventRate"),
            item->GetMemberText("auctionUrl"),
        });
    }
    return page;
}

namespace {

// The kept items' texts are copied out of a page that stays, and moved out of one that goes.
template <typename Page>
std::vector<results::Row> keptRowsOf(Page&& page, CollectorState& state, const std::string& filterKeywords,
                                     double leastDaysLeft, ItemCounts* counts) {
    // For an lvalue argument Page deduces to a reference type and the texts are copied; for an
    // rvalue it is a plain type and they are moved.
    constexpr bool kMoved = !std::is_lvalue_reference_v<Page>;
    ItemCounts ownCounts;
    // Counts are added to what the caller's object already holds, not reset first.
    ItemCounts& tally = counts != nullptr ? *counts : ownCounts;
    std::vector<results::Row> rows;
    rows.reserve(page.items.size());
    // The first test an item fails decides its count, so a repeated title that also holds a filter
    // keyword is tallied under duplicates only. The four counts grow by the number of items in
    // total.
    for (auto& item : page.items) {
        // A title counts as seen even when a later test drops the item.
        if (!state.seenTitles.insert(item.title)) {
            ++tally.duplicates;
            continue;
        }
        if (listtools::matchesFilterKeyword(item.title, filterKeywords)) {
            ++tally.filterKeyword;
            continue;
        }
        if (!text::isAbove(text::toNumber(item.dayLeft), leastDaysLeft)) {
            ++tally.daysLeft;
            continue;
        }
        // Moving is left until here because the tests above still read the title and days left.
        // The empty first text holds the place of the row number.
        ++tally.kept;
        if constexpr (kMoved)
            rows.push_back(results::Row{std::string(), std::move(item.title), std::move(item.totalNum),
                                        std::move(item.biz30day), std::move(item.totalFee), std::move(item.dayLeft),
                                        std::move(item.zkPrice), std::move(item.tkCommFee), std::move(item.eventRate),
                                        std::move(item.auctionUrl)});
        else
            rows.push_back(results::Row{std::string(), item.title, item.totalNum, item.biz30day, item.totalFee,
                                        item.dayLeft, item.zkPrice, item.tkCommFee, item.eventRate, item.auctionUrl});
    }
    return rows;
}

} // namespace

// A second call with the same page and state gives no rows, because the first one recorded all its
// titles as seen.
std::vector<results::Row> keptRows(const ParsedPage& page, CollectorState& state, const std::string& filterKeywords,
                                   double leastDaysLeft, ItemCounts* counts) {
    return keptRowsOf(page, state, filterKeywords, leastDaysLeft, counts);
}

std::vector<results::Row> keptRows(ParsedPage&& page, CollectorState& state, const std::string& filterKeywords,
                                   double leastDaysLeft, ItemCounts* counts) {
    // Inside the function `page` is an lvalue; without std::move the copying variant would be
    // chosen.
    return keptRowsOf(std::move(page), state, filterKeywords, leastDaysLeft, counts);
}

void appendRows(std::vector<results::Row> rows, results::ResultsList& list, results::ColumnSnapshot& snapshot) {
    // With 12 rows in the list the next row gets number 13, and its append raises the count for
    // the one after.
    for (results::Row& row : rows) {
        // The number is the row's position at its append, which a filter between two pages
        // may have changed: it is taken here, inside the step, not when the page was read.
        row[results::kNumberColumn] = text::decimal(list.rowCount() + 1);
        list.appendFilledRow(std::move(row));
    }
    // Refreshed once per page, after the last append, and also when the page added nothing.
    snapshot.refresh(list);
}

PageReport readPage(std::string_view answer, results::WindowPort& window, CollectorState& state,
                    results::ColumnSnapshot& snapshot, AfterRows afterRows, const RowsHeard& heard) {
    ParsedPage page = parsePage(answer);
    // Replaced by every answer, so one without a page count clears the value of the page before.
    // It is taken here because `page` is given away below.
    state.reportedPageCount = std::move(page.reportedPages);
    PageReport report;
    report.resultPage = page.resultPage;
    // Both boxes once for the page, as the user sees them now; the tests run here on the
    // worker, so the window's thread only appends.
    std::vector<results::Row> rows = keptRows(std::move(page), state, window.boxText(results::Box::FilterKeywords),
                                              text::toNumber(window.boxText(results::Box::DaysLeft)), &report.items);
    // Must come before the post, which moves the rows out of this variable.
    if (heard && !rows.empty())
        heard(rows);
    // Posted even without rows, so that `afterRows` still runs. `snapshot` is held by reference
    // and has to outlive the step; the rows are moved out when it runs, so it can deliver them
    // only once.
    window.postListStep(
        [rows = std::move(rows), &snapshot, afterRows = std::move(afterRows)](results::ResultsList& list) mutable {
            appendRows(std::move(rows), list, snapshot);
            if (afterRows)
                afterRows(list);
        });
    return report;
}

} // namespace collector
