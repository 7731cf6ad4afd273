#include "collector/PageReading.h"

#include "json/JsonDocument.h"
#include "listtools/KeywordMatch.h"
#include "text/GbkText.h"

namespace collector {

namespace {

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
    return removeAll(removeAll(std::string(title), "<span class=H>"), "</span>");
}

ParsedPage parsePage(std::string_view answer) {
    ParsedPage page;
    json::JsonDocument document;
    document.Parse(answer);

    const int count = pageListOf(document)->GetArrayLength("");
    page.resultPage = document.GetMemberKind("data.pageList") == json::kindArray;
    page.reportedPages = document.GetMemberDocument("data")->GetMemberDocument("paginator")->GetMemberText("pages");

    page.items.reserve(count > 0 ? static_cast<std::size_t>(count) : 0);
    for (int n = 0; n < count; ++n) {
        const std::unique_ptr<json::JsonDocument> item = pageListOf(document)->GetArrayItemDocument(n, "");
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

ItemCounts appendPageItems(const ParsedPage& page, results::ResultsList& list, results::WindowPort& window,
                           CollectorState& state, results::ColumnSnapshot& snapshot) {
    ItemCounts counts;
    // Both boxes are read once for the page: the step runs where the window lives, so
    // nobody can change them while it runs.
    const std::string filterKeywords = window.boxText(results::Box::FilterKeywords);
    const double leastDaysLeft = text::toNumber(window.boxText(results::Box::DaysLeft));

    for (const PageItem& item : page.items) {
        // A title counts as seen even when a later test drops the item.
        if (!state.seenTitles.insert(item.title).second) {
            ++counts.duplicates;
            continue;
        }
        if (listtools::matchesFilterKeyword(item.title, filterKeywords)) {
            ++counts.filterKeyword;
            continue;
        }
        if (!text::isAbove(text::toNumber(item.dayLeft), leastDaysLeft)) {
            ++counts.daysLeft;
            continue;
        }
        ++counts.kept;
        const int number = list.rowCount() + 1;
        list.appendFilledRow(results::Row{text::decimal(number), item.title, item.totalNum, item.biz30day,
                                          item.totalFee, item.dayLeft, item.zkPrice, item.tkCommFee, item.eventRate,
                                          item.auctionUrl});
    }
    snapshot.refresh(list);
    return counts;
}

PageReport readPage(std::string_view answer, results::WindowPort& window, CollectorState& state,
                    results::ColumnSnapshot& snapshot) {
    // Parsing happens here on the worker; only the list changes need the exclusive step.
    const ParsedPage page = parsePage(answer);
    state.reportedPageCount = page.reportedPages;
    PageReport report;
    report.resultPage = page.resultPage;
    window.withList(
        [&](results::ResultsList& list) { report.items = appendPageItems(page, list, window, state, snapshot); });
    return report;
}

} // namespace collector
