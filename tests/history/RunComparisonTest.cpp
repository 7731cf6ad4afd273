// The windows' 比较 of two recorded runs: the diff, or in its place what the dialog says when
// one of the runs failed (every page it asked failed) or the file cannot be read.
#include "history/RunComparison.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "history/HistoryStore.h"
#include "history/HistoryTexts.h"
#include "support/TempDir.h"
#include "text/Codepage.h"

namespace {

history::RecordedRow item(const std::string& link, const std::string& rate) {
    history::RecordedRow row;
    // Cell by cell from strings: GCC 12 at -O3 warns of an overlapping copy when a literal is
    // assigned to a cell here.
    row.cells[results::kTitleColumn] = text::utf8ToGbk("标题");
    row.cells[results::kLinkColumn] = link;
    row.cells[8] = rate;
    row.keyword = link;
    row.page = 1;
    return row;
}

TEST(RunComparison, AFailedRunIsComparedWithNothingAndSaysSo) {
    testsupport::TempDir dir;
    history::HistoryStore store;
    ASSERT_TRUE(store.open(dir.path() / "history.sqlite", true).opened());
    // Run 2 failed with rows kept from its error answers; 1 and 3 answered.
    const struct {
        history::RunEnd end;
        std::vector<history::RecordedRow> rows;
    } runs[] = {
        {history::RunEnd::Normal, {item("http://a/1", "50"), item("http://a/2", "50")}},
        {history::RunEnd::Failed, {item("http://a/1", "50")}},
        {history::RunEnd::Normal, {item("http://a/1", "60"), item("http://a/3", "50")}},
    };
    for (const auto& run : runs) {
        const auto number = store.beginRun({}, 1000);
        ASSERT_TRUE(number);
        std::vector<history::RecordedRow> rows = run.rows;
        ASSERT_TRUE(store.appendRows(*number, rows, 1));
        ASSERT_TRUE(store.endRun(*number, run.end, 2000, {2, 0, 0, 2}));
    }

    struct Case {
        std::int64_t before;
        std::int64_t after;
        bool compared;
        std::size_t lines;
        std::string said;
    };
    const Case cases[] = {
        {1, 2, false, 0, text::utf8ToGbk("第 2 次采集失败（每个页面都失败了），无法比较。")},
        {2, 3, false, 0, text::utf8ToGbk("第 2 次采集失败（每个页面都失败了），无法比较。")},
        {1, 3, true, 3, history::comparedText(1, 3, 3)}, // a/3 new, a/1 changed, a/2 gone
        {1, 9, false, 0, history::cannotReadText("")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after);
        const history::RunComparison comparison = history::compareRecordedRuns(store, c.before, c.after);
        EXPECT_EQ(comparison.compared, c.compared);
        EXPECT_EQ(comparison.lines.size(), c.lines);
        EXPECT_EQ(comparison.said, c.said);
    }
    EXPECT_EQ(history::failedRunAmong(store, 1, 3), 0);
    EXPECT_EQ(history::failedRunAmong(store, 2, 3), 2);
}

} // namespace
