// The page reading: an answer text, percent-decoded as a search answer is, read into a results
// list with the filter keywords and days-left bound from the input; checks what reaches the list,
// and that the reason an answer that is no result page gets is safe to print.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "FuzzInput.h"
#include "collector/CollectorState.h"
#include "collector/FailureReason.h"
#include "collector/PageReading.h"
#include "listtools/KeywordMatch.h"
#include "results/ColumnSnapshot.h"
#include "results/RowStore.h"
#include "results/WindowPort.h"
#include "text/GbkText.h"
#include "web/Encoding.h"

using fuzzinput::check;

namespace {

// The window as the page reading sees it: two boxes and the list, all on this one thread.
class BoxesOnlyWindow : public results::WindowPort {
public:
    BoxesOnlyWindow(std::string filterKeywords, std::string daysLeft)
        : m_filterKeywords(std::move(filterKeywords)), m_daysLeft(std::move(daysLeft)) {}

    std::string boxText(results::Box box) override {
        if (box == results::Box::FilterKeywords)
            return m_filterKeywords;
        return box == results::Box::DaysLeft ? m_daysLeft : std::string();
    }
    void setBoxText(results::Box, const std::string&) override {}
    int shopTypeSelection() override { return 0; }
    void setStartButtonEnabled(bool) override {}
    void setStatusText(int, const std::string&) override {}
    bool withList(const std::function<void(results::ResultsList&)>& work) override {
        work(rows);
        return true;
    }
    bool stopRequested() const override { return false; }
    bool runSaveDialog(const std::filesystem::path&, std::filesystem::path&) override { return false; }

    results::RowStore rows;

private:
    std::string m_filterKeywords;
    std::string m_daysLeft;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // filter keywords \n days-left bound \n answer text
    const auto field = fuzzinput::fields(data, size, 3);
    BoxesOnlyWindow window{std::string(field[0]), std::string(field[1])};
    collector::CollectorState state;
    results::ColumnSnapshot snapshot;

    const std::string answer = web::percentDecode(text::cutAtNul(field[2]), true);
    const collector::ParsedPage page = collector::parsePage(answer);
    collector::readPage(answer, window, state, snapshot);
    // A second reading of the same page adds nothing: every title has been seen.
    const int rowsAfterFirst = window.rows.rowCount();
    collector::readPage(answer, window, state, snapshot);

    const results::RowStore& rows = window.rows;
    check(rows.rowCount() == rowsAfterFirst, "a page read twice added rows");
    check(rows.rowCount() <= static_cast<int>(page.items.size()), "more rows than items");
    check(snapshot.size() == rows.rowCount(), "snapshot out of step with the list");
    check(state.reportedPageCount == page.reportedPages, "reported page count not recorded");

    const double leastDaysLeft = text::toNumber(field[1]);
    std::set<std::string_view> titles;
    for (int row = 0; row < rows.rowCount(); ++row) {
        const std::string_view title = rows.cellView(row, results::kTitleColumn);
        check(rows.cellView(row, results::kNumberColumn) == text::decimal(row + 1), "rows not numbered in order");
        check(titles.insert(title).second, "a title listed twice");
        check(!listtools::matchesFilterKeyword(title, field[0]), "a filtered title was listed");
        check(text::isAbove(text::toNumber(rows.cellView(row, results::kDaysLeftColumn)), leastDaysLeft),
              "a row at or below the days-left bound was listed");
        check(snapshot.entry(results::kTitleColumn, row + 1) == title, "snapshot entry differs from the row");
    }

    // The reason an answer that is no result page gets: bounded, with no control character.
    const std::string reason = collector::notAResultPageReason(answer);
    check(reason.size() <= 15 + 60, "the reason passed its bound");
    for (const char byte : reason)
        check(static_cast<unsigned char>(byte) >= 0x20 && byte != 0x7F, "a control character in the reason");
    return 0;
}
