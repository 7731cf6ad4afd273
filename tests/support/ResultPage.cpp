/*
 * Joins result pages as JSON text by hand. Both public builders end in pageWith(), one with
 * generated items and the other with the caller's, and jsonText() quotes the strings that go in as
 * values.
 */
#include "support/ResultPage.h"

namespace testsupport {

namespace {

// The page's JSON: its items, then the paginator's object when there is one.
std::string pageWith(const std::vector<ResultItem>& items, const std::string& paginator) {
    std::string json = "{\"data\":{\"pageList\":[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        json += i ? ",{" : "{";
        // The value is pasted in raw, so it must already be JSON text: title with "x" in quotes
        // gives "title":"x", while 30 stays a number.
        for (std::size_t field = 0; field < items[i].size(); ++field)
            json += (field ? ",\"" : "\"") + items[i][field].first + "\":" + items[i][field].second;
        json += "}";
    }
    json += "]";
    if (!paginator.empty())
        json += ",\"paginator\":" + paginator;
    return json + "}}";
}

} // namespace

std::string resultPage(int items, int pages, int serialBase) {
    std::vector<ResultItem> page;
    for (int i = 0; i < items; ++i) {
        // Two items from serial base 10 become item 10 and item 11, so pages with bases far enough
        // apart share no link.
        const std::string n = std::to_string(serialBase + i);
        page.push_back({{"title", jsonText("item " + n)},
                        {"totalNum", "1"},
                        {"biz30day", "2"},
                        {"totalFee", "\"3\""},
                        {"dayLeft", "30"},
                        {"zkPrice", "4"},
                        {"tkCommFee", "5"},
                        {"eventRate", "50"},
                        {"auctionUrl", jsonText("http://item.example/" + n)}});
    }
    // The platform's paginator carries the page length as well.
    return pageWith(page, std::string("{\"pages\":") + std::to_string(pages) + ",\"length\":40}");
}

std::string resultPageOf(const std::vector<ResultItem>& items, int pages) {
    // A negative count leaves the paginator key out altogether, while 0 still writes one with zero
    // pages.
    return pageWith(items, pages < 0 ? std::string() : std::string("{\"pages\":") + std::to_string(pages) + "}");
}

std::string jsonText(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        // Control characters pass through unescaped, so the text must hold none for the result to
        // be valid JSON.
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

} // namespace testsupport
