// The rows' posted and alerted marks, decided once for both windows, from a real history of
// several runs in a temporary program directory.
#include "window-core/RowMarks.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RecordingView.h"
#include "history/HistoryStore.h"
#include "os/WholeFile.h"
#include "support/MarkedHistory.h"
#include "support/TempDir.h"
#include "text/Codepage.h"
#include "window-core/WindowSession.h"

namespace {

using testsupport::markedItemLink;
using windowcore::RowMarks;

constexpr std::int64_t kNowMs = 1'799'064'000'000;

TEST(RowMarksTest, postedWithinTheDaysAndAlertedInTheLastOrTheGivenRun) {
    testsupport::TempDir dir;
    const auto runs = testsupport::writeMarkedHistory(dir.path(), kNowMs);
    ASSERT_TRUE(runs);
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
        {"the second run", 7, (*runs)[1], {alerted, 0, 0, posted, 0}},
        {"the first run, none alerted; 1 day", 1, (*runs)[0], {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const RowMarks marks = RowMarks::read(dir.path(), c.postedDays, kNowMs, c.run);
        std::vector<unsigned> got;
        for (const char* id : {"a", "b", "c", "d", "e"})
            got.push_back(marks.marksOf(markedItemLink(id)));
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

TEST(RowMarksTest, theMarksLeadTheNumberCellOnly) {
    testsupport::TempDir dir;
    ASSERT_TRUE(testsupport::writeMarkedHistory(dir.path(), kNowMs));
    // c posted now as well: both marks.
    {
        history::HistoryStore store;
        ASSERT_TRUE(store.open(history::historyFile(dir.path()), false).opened());
        ASSERT_TRUE(store.markPosted({markedItemLink("c")}, history::PostedHow::Copied, kNowMs));
    }
    const RowMarks marks = RowMarks::read(dir.path(), 7, kNowMs);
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
        {9, "d", markedItemLink("d")},
    };
    for (const Case& c : cases) {
        results::RowStore rows;
        results::Row cells = testsupport::markedItem(c.id, "9");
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
    const RowMarks marks = RowMarks::read(dir.path(), 7, kNowMs);
    EXPECT_TRUE(marks.empty());
    results::RowStore rows;
    rows.appendFilledRow(testsupport::markedItem("a", "1"));
    std::string scratch;
    EXPECT_EQ(marks.shownCell(rows, 0, 0, scratch), "1");
    EXPECT_FALSE(std::filesystem::exists(history::historyFile(dir.path())));
}

// A window session started over the history writeMarkedHistory() makes.
class MarkedSession : public ::testing::Test {
protected:
    void SetUp() override {
        runs = testsupport::writeMarkedHistory(dir.path(), testsupport::nowMs());
        ASSERT_TRUE(runs);
        session.startUp(false);
    }
    void TearDown() override { session.close(); }

    testsupport::TempDir dir;
    std::optional<std::vector<std::int64_t>> runs;
    collector::CollectorState state;
    results::ColumnSnapshot snapshot;
    sessiontest::RecordingView view;
    windowcore::WindowSession session{view, state, snapshot, dir.path(), {}};
};

// The session shows the marks at start and reads them again when posts were marked.
TEST_F(MarkedSession, theMarksShowAtStartAndAfterPostsWereMarked) {
    ASSERT_EQ(view.marksShown, 1);
    EXPECT_EQ(view.marks.marksOf(markedItemLink("c")), unsigned(RowMarks::Alerted));
    EXPECT_EQ(view.marks.marksOf(markedItemLink("d")), unsigned(RowMarks::Posted));
    EXPECT_EQ(view.marks.marksOf(markedItemLink("e")), unsigned(RowMarks::None));
    {
        history::HistoryStore store;
        ASSERT_TRUE(store.open(history::historyFile(dir.path()), false).opened());
        ASSERT_TRUE(store.markPosted({markedItemLink("e")}, history::PostedHow::Copied, testsupport::nowMs()));
    }
    session.postsMarked();
    ASSERT_EQ(view.marksShown, 2);
    EXPECT_EQ(view.marks.marksOf(markedItemLink("e")), unsigned(RowMarks::Posted));
}

// 导出网址 counts as posting the links written: they are marked posted and the marks read again.
TEST_F(MarkedSession, linksExportedArePostedAndMarked) {
    view.rows.appendFilledRow(testsupport::markedItem("e", "9"));
    ASSERT_EQ(view.marks.marksOf(markedItemLink("e")), unsigned(RowMarks::None));
    const int shown = view.marksShown;
    session.exportLinksClicked(); // cancelled: nothing written, nothing posted
    EXPECT_EQ(view.marksShown, shown);
    view.saveAnswer = dir.path() / "links.txt";
    session.exportLinksClicked();
    EXPECT_EQ(os::readWholeFile(dir.path() / "links.txt"), markedItemLink("e") + "\r\n");
    EXPECT_EQ(view.marks.marksOf(markedItemLink("e")), unsigned(RowMarks::Posted));
    history::HistoryStore store;
    ASSERT_TRUE(store.open(history::historyFile(dir.path()), false).opened());
    const auto posted = store.posted();
    ASSERT_TRUE(posted);
    ASSERT_FALSE(posted->empty());
    EXPECT_EQ(posted->back().link, markedItemLink("e"));
    EXPECT_EQ(posted->back().how, history::PostedHow::Exported);
}

// A run loaded from the history: its own alerts are marked, and its rows' keywords fill the
// posts' {关键词}, until a new run starts.
TEST_F(MarkedSession, aLoadedRunShowsItsOwnAlertsAndKeywords) {
    std::optional<std::vector<history::RecordedRow>> rows;
    {
        history::HistoryStore store;
        ASSERT_TRUE(store.open(history::historyFile(dir.path()), false).opened());
        rows = store.rows((*runs)[1]);
    }
    ASSERT_TRUE(rows);
    ASSERT_FALSE(rows->empty());
    const std::string keyword = rows->front().keyword;
    ASSERT_FALSE(keyword.empty());
    ASSERT_TRUE(session.recording().loadRun((*runs)[1], std::move(*rows), snapshot));
    // Run 2 alerted a, not c (the last run's).
    EXPECT_EQ(view.marks.marksOf(markedItemLink("a")), unsigned(RowMarks::Alerted));
    EXPECT_EQ(view.marks.marksOf(markedItemLink("c")), unsigned(RowMarks::None));
    EXPECT_EQ(session.keywordOf(markedItemLink("a")), keyword);
    // Marks read again (posts were copied) are still the loaded run's.
    session.postsMarked();
    EXPECT_EQ(view.marks.marksOf(markedItemLink("a")), unsigned(RowMarks::Alerted));
    EXPECT_EQ(view.marks.marksOf(markedItemLink("c")), unsigned(RowMarks::None));
}

} // namespace
