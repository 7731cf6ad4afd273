// The rows' posted and alerted marks, decided once for both windows, from a real history of
// several runs in a temporary program directory.
#include "window-core/RowMarks.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RecordingView.h"
#include "alerts/AlertRule.h"
#include "history/HistoryStore.h"
#include "support/TempDir.h"
#include "text/Codepage.h"
#include "window-core/WindowSession.h"

namespace {

using windowcore::RowMarks;

constexpr std::int64_t kDayMs = 86'400'000;
constexpr std::int64_t kFirstStartMs = 1'799'064'000'000;

std::string linkOf(const std::string& id) {
    return "http://item.example/id=" + id;
}

history::RecordedRow item(const std::string& id, const std::string& price) {
    history::RecordedRow row;
    row.cells = {"1", text::gbk("商品 ") + id, "", "", "", "", price, "1", "10", linkOf(id)};
    row.keyword = "k";
    row.page = 1;
    return row;
}

// A history of three runs under `programDirectory`: run 1 (a, b, c, all new), run 2 (a
// cheaper: price-down alerts), run 3 (c cheaper); d posted 2 days and b 10 days before `now`.
struct MarkedHistory {
    explicit MarkedHistory(const std::filesystem::path& programDirectory) {
        std::filesystem::create_directories(programDirectory / "data");
        history::HistoryStore store;
        EXPECT_TRUE(store.open(history::historyFile(programDirectory), true).opened());
        history::RunAlertRules rules;
        rules.rules.push_back(std::get<alerts::Rule>(alerts::parseRule("price-down:10")));
        const std::vector<std::vector<history::RecordedRow>> runs = {
            {item("a", "100"), item("b", "50"), item("c", "30")},
            {item("a", "80"), item("b", "50"), item("c", "30")},
            {item("a", "80"), item("c", "20")},
        };
        for (std::size_t day = 0; day < runs.size(); ++day) {
            const std::int64_t start = kFirstStartMs + static_cast<std::int64_t>(day) * kDayMs;
            const auto run = store.beginRun({}, start);
            EXPECT_TRUE(run) << store.lastError();
            std::vector<history::RecordedRow> rows = runs[day];
            EXPECT_TRUE(store.appendRows(*run, rows, 1, &rules)) << store.lastError();
            EXPECT_TRUE(store.endRun(*run, history::RunEnd::Normal, start + 1000));
            numbers.push_back(*run);
        }
        EXPECT_TRUE(store.markPosted({linkOf("d")}, history::PostedHow::Copied, now - 2 * kDayMs));
        EXPECT_TRUE(store.markPosted({linkOf("b")}, history::PostedHow::Exported, now - 10 * kDayMs));
    }
    std::int64_t now = kFirstStartMs + 5 * kDayMs;
    std::vector<std::int64_t> numbers;
};

TEST(RowMarksTest, postedWithinTheDaysAndAlertedInTheLastOrTheGivenRun) {
    testsupport::TempDir dir;
    const MarkedHistory history(dir.path());
    struct Case {
        const char* what;
        int postedDays;
        std::optional<std::int64_t> run;
        std::vector<unsigned> expected; // a, b, c, d, e
    };
    const unsigned posted = RowMarks::Posted;
    const unsigned alerted = RowMarks::Alerted;
    const std::vector<Case> cases = {
        {"last run, 7 days", 7, std::nullopt, {0, 0, alerted, posted, 0}},
        {"last run, 30 days", 30, std::nullopt, {0, posted, alerted, posted, 0}},
        {"the second run", 7, history.numbers[1], {alerted, 0, 0, posted, 0}},
        {"the first run, none alerted", 1, history.numbers[0], {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const RowMarks marks = RowMarks::read(dir.path(), c.postedDays, history.now, c.run);
        std::vector<unsigned> got;
        for (const char* id : {"a", "b", "c", "d", "e"})
            got.push_back(marks.marksOf(linkOf(id)));
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

TEST(RowMarksTest, theMarksLeadTheNumberCellOnly) {
    testsupport::TempDir dir;
    MarkedHistory history(dir.path());
    // c posted now as well: both marks.
    {
        history::HistoryStore store;
        ASSERT_TRUE(store.open(history::historyFile(dir.path()), false).opened());
        ASSERT_TRUE(store.markPosted({linkOf("c")}, history::PostedHow::Copied, history.now));
    }
    const RowMarks marks = RowMarks::read(dir.path(), 7, history.now);
    struct Case {
        int column;
        const char* id;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {0, "c", RowMarks::alertedSign() + RowMarks::postedSign() + "12"},
        {0, "d", RowMarks::postedSign() + "12"},
        {0, "e", "12"},
        {1, "c", text::gbk("商品 c")},
        {9, "d", linkOf("d")},
    };
    for (const Case& c : cases) {
        results::RowStore rows;
        results::Row cells = item(c.id, "9").cells;
        cells[0] = "12";
        rows.appendFilledRow(cells);
        std::string scratch;
        EXPECT_EQ(marks.shownCell(rows, 0, c.column, scratch), c.expected) << c.column << " " << c.id;
        // The row itself keeps its text: copies and exports read it.
        EXPECT_EQ(rows.cellText(0, 0), "12");
    }
    EXPECT_EQ(RowMarks::alertedSign(), text::gbk("★"));
    EXPECT_EQ(RowMarks::postedSign(), text::gbk("√"));
}

TEST(RowMarksTest, noHistoryNoMarksAndNoFileMade) {
    testsupport::TempDir dir;
    const RowMarks marks = RowMarks::read(dir.path(), 7, kFirstStartMs);
    EXPECT_TRUE(marks.empty());
    results::RowStore rows;
    rows.appendFilledRow(item("a", "1").cells);
    std::string scratch;
    EXPECT_EQ(marks.shownCell(rows, 0, 0, scratch), "1");
    EXPECT_FALSE(std::filesystem::exists(history::historyFile(dir.path())));
}

// The session shows the marks at start and reads them again when posts were marked.
TEST(RowMarksTest, theSessionShowsTheMarksAtStartAndAfterPostsWereMarked) {
    testsupport::TempDir dir;
    MarkedHistory history(dir.path());
    collector::CollectorState state;
    results::ColumnSnapshot snapshot;
    sessiontest::RecordingView view;
    windowcore::WindowSession session(view, state, snapshot, dir.path(), {});
    session.startUp(false);
    ASSERT_EQ(view.marksShown, 1);
    EXPECT_EQ(view.marks.marksOf(linkOf("c")), unsigned(RowMarks::Alerted));
    EXPECT_EQ(view.marks.marksOf(linkOf("e")), unsigned(RowMarks::None));
    {
        history::HistoryStore store;
        ASSERT_TRUE(store.open(history::historyFile(dir.path()), false).opened());
        const auto now =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch());
        ASSERT_TRUE(store.markPosted({linkOf("e")}, history::PostedHow::Copied, now.count()));
    }
    session.postsMarked();
    ASSERT_EQ(view.marksShown, 2);
    EXPECT_EQ(view.marks.marksOf(linkOf("e")), unsigned(RowMarks::Posted));
    session.close();
}

} // namespace
