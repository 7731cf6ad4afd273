/*
 * Checks the commission and expenditure filters, which keep the rows whose tested column lies
 * strictly between two bounds typed into boxes. A shared fixture fills a recording window's list
 * together with a column snapshot, runs the filter, and compares both with the original rows
 * picked by index. A table of cases covers how numbers are read and compared, and further tests
 * cover filters run in sequence, a closing window and a filter running beside a thread that
 * appends rows. List and snapshot must describe the same rows, so the code here that adds rows
 * refreshes the snapshot within the same withList step.
 */
#include "listtools/Filters.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "results/ColumnSnapshot.h"
#include "support/RecordingWindow.h"
#include "text/Codepage.h"
#include "text/GbkText.h"

namespace {

using listtools::FilterKind;
using results::Box;
using results::Row;

// A row as the page reading writes it, with the two tested columns given.
Row makeRow(int number, const std::string& commission, const std::string& expenditure) {
    // Most cells derive from the row number, so rows differ from each other and a cell moved into
    // the wrong row or column is noticed. Column 4 holds the expenditure and column 7 the
    // commission.
    Row row;
    row[0] = text::decimal(number);
    row[1] = text::gbk("韩版男装外套 ") + text::decimal(number);
    row[2] = text::decimal(number * 3);
    row[3] = text::decimal(number * 7);
    row[4] = expenditure;
    row[5] = text::decimal(number % 30);
    row[6] = "99.90";
    row[7] = commission;
    row[8] = "35.50%";
    row[9] = "http://item.example/?id=" + text::decimal(1000 + number) + text::gbk("&来源=高佣");
    return row;
}

// Holds the list, its snapshot and an untouched copy of the starting rows. Expected results are
// given as indices into that copy, even after several filters have run.
struct Fixture {
    testsupport::RecordingWindow window;
    results::ColumnSnapshot snapshot;
    std::vector<Row> original;

    // Call it once per fixture: it appends to the list but replaces the copy, so a second call
    // would leave the indices pointing at the wrong rows. The snapshot is refreshed inside the
    // same step as the appends, so the two never differ between steps.
    void fill(const std::vector<Row>& rows) {
        original = rows;
        window.withList([&](results::ResultsList& list) {
            for (const Row& row : rows)
                list.appendFilledRow(row);
            snapshot.refresh(list);
        });
    }

    // Copies the cells out within one withList step, so the result is a consistent picture that
    // can be examined after the step has ended.
    std::vector<Row> listRows() {
        std::vector<Row> rows;
        window.withList([&](results::ResultsList& list) {
            for (int r = 0; r < list.rowCount(); ++r) {
                Row row;
                for (int c = 0; c < results::kColumnCount; ++c)
                    row[static_cast<std::size_t>(c)] = list.cellText(r, c);
                rows.push_back(row);
            }
        });
        return rows;
    }

    // The list holds exactly the original rows at `keptIndices`, in that order, renumbered
    // 1..M with columns 1-9 unchanged, and the snapshot matches the list entry for entry.
    void expectKept(const std::vector<int>& keptIndices) {
        const std::vector<Row> rows = listRows();
        // The size check is an ASSERT because the loop below indexes keptIndices by list row. It
        // leaves only this helper, so the calling test goes on after a mismatch.
        ASSERT_EQ(rows.size(), keptIndices.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // Column 0 is compared with the position, not with the old value, because filtering
            // renumbers the rows: if indices 1 and 2 are kept, they become 1 and 2 where they had
            // been 2 and 3.
            EXPECT_EQ(rows[i][0], text::decimal(static_cast<long long>(i) + 1));
            const Row& before = original[static_cast<std::size_t>(keptIndices[i])];
            for (std::size_t c = 1; c < before.size(); ++c)
                EXPECT_EQ(rows[i][c], before[c]) << "row " << i << " column " << c;
        }
        // Checked before the entries are read. Snapshot rows are addressed from 1, hence the added
        // 1 in the loop below, and column 0 is left out of the comparison.
        ASSERT_EQ(snapshot.size(), static_cast<int>(rows.size()));
        for (std::size_t i = 0; i < rows.size(); ++i)
            for (int c = 1; c < results::kColumnCount; ++c)
                EXPECT_EQ(snapshot.entry(c, static_cast<int>(i) + 1), rows[i][static_cast<std::size_t>(c)]);
    }
};

std::string remainingText(std::size_t count) {
    return text::gbk("过滤后还有：") + text::decimal(static_cast<long long>(count)) + text::gbk("件宝贝！");
}

struct FilterCase {
    const char* name;
    std::vector<std::string> values; // GBK texts of the tested column, one row each
    std::string lower;
    std::string upper;
    std::vector<int> kept; // indices into `values`
};

// Both bounds are exclusive, and nearly equal counts as equal: 10.00000005 is dropped against a
// bound of 10, while 10.0000002 is kept. Text without a number reads as 0, so empty bounds mean 0
// to 0 and keep nothing, and a lower bound of 1 with an empty upper one keeps nothing either.
// Number parsing accepts full-width digits, trailing units, signs and exponents: "1.5e1" is 15 and
// passes 10 to 20, whereas "1e1" equals the bound and fails.
std::vector<FilterCase> filterCases() {
    return {
        {"empty list", {}, "10", "20", {}},
        {"empty bounds", {"0", "5", "12.5", "-3"}, "", "", {}},
        {"exclusive bounds", {"10", "10.5", "19.99", "20", "9", "21"}, "10", "20", {1, 2}},
        {"within tolerance of a bound", {"10.00000005", "19.99999995", "10.0000002", "19.9999998"}, "10", "20", {2, 3}},
        {"lower above upper", {"5", "15", "25"}, "20", "10", {}},
        {"lower equal to upper", {"14.9", "15", "15.1"}, "15", "15", {}},
        {"only the lower bound", {"3", "10", "-2", "0"}, "1", "", {}},
        {"full-width bounds", {"10", "10.5", "19.99", "20"}, text::gbk("１０"), text::gbk("２０"), {1, 2}},
        {"ideographic space before a bound", {"10", "15"}, text::gbk("　１２"), "20", {1}},
        {"bounds with a unit", {"10", "10.5", "19.99", "20"}, text::gbk("10元"), text::gbk("20元"), {1, 2}},
        {"letters as bounds", {"-1", "0", "0.5"}, "abc", "xyz", {}},
        {"letters as the lower bound", {"-1", "0", "0.5", "19"}, "abc", "20", {2, 3}},
        {"cells with units and full-width digits",
         {text::gbk("15元"), text::gbk("１５"), "15%", "abc"},
         "10",
         "20",
         {0, 1, 2}},
        {"empty and non-numeric cells, negative lower bound", {"", "abc", "0", "2", "-2"}, "-1", "1", {0, 1, 2}},
        {"empty cell, lower bound zero", {"", "0.5"}, "0", "1", {1}},
        {"exponent and sign", {"1e1", "1.5e1", "+12", "2e1"}, "10", "20", {1, 2}},
    };
}

class FilterTable : public ::testing::TestWithParam<FilterKind> {};

TEST_P(FilterTable, KeepsRowsStrictlyBetweenTheBounds) {
    const FilterKind kind = GetParam();
    const listtools::FilterSettings settings = listtools::filterSettings(kind);
    // The boxes belonging to the filter that is not under test, which get misleading bounds
    // further down.
    const Box otherLow = kind == FilterKind::Commission ? Box::ExpenditureLow : Box::CommissionLow;
    const Box otherHigh = kind == FilterKind::Commission ? Box::ExpenditureHigh : Box::CommissionHigh;
    for (const FilterCase& c : filterCases()) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case, so no rows, bounds or status texts carry over from the case
        // before.
        Fixture f;
        std::vector<Row> rows;
        for (std::size_t i = 0; i < c.values.size(); ++i) {
            // The untested column holds 15, which the 10/20 cases would keep if read by mistake.
            const int number = static_cast<int>(i) + 1;
            rows.push_back(kind == FilterKind::Commission ? makeRow(number, c.values[i], "15")
                                                          : makeRow(number, "15", c.values[i]));
        }
        f.fill(rows);
        f.window.setBoxText(settings.lowerBox, c.lower);
        f.window.setBoxText(settings.upperBox, c.upper);
        // The other filter's boxes would keep everything if they were read by mistake.
        f.window.setBoxText(otherLow, "-1000000");
        f.window.setBoxText(otherHigh, "1000000");

        listtools::runFilter(f.window, f.snapshot, kind);

        f.expectKept(c.kept);
        const std::vector<std::string> part0 = f.window.statusHistory(0);
        // Guards the size() - 2 index below. Only the last two texts are compared, so whatever the
        // window showed before the run does not matter.
        ASSERT_GE(part0.size(), 2u);
        EXPECT_EQ(part0[part0.size() - 2], settings.runningText);
        EXPECT_EQ(part0.back(), settings.doneText);
        EXPECT_EQ(f.window.statusText(1), remainingText(c.kept.size()));
    }
}

INSTANTIATE_TEST_SUITE_P(BothFilters, FilterTable, ::testing::Values(FilterKind::Commission, FilterKind::Expenditure),
                         [](const auto& info) {
                             return info.param == FilterKind::Commission ? "Commission" : "Expenditure";
                         });

// The table test takes its boxes and texts from filterSettings itself, so it would not notice a
// swapped box or a wrong text. The literal values here pin them down.
TEST(Filters, SettingsFollowTheFilterTable) {
    const listtools::FilterSettings commission = listtools::filterSettings(FilterKind::Commission);
    EXPECT_EQ(commission.column, 7);
    EXPECT_EQ(commission.lowerBox, Box::CommissionLow);
    EXPECT_EQ(commission.upperBox, Box::CommissionHigh);
    EXPECT_EQ(commission.runningText, text::gbk("正在进行佣金过滤，请稍候......"));
    EXPECT_EQ(commission.doneText, text::gbk("佣金过滤完成！"));
    const listtools::FilterSettings expenditure = listtools::filterSettings(FilterKind::Expenditure);
    EXPECT_EQ(expenditure.column, 4);
    EXPECT_EQ(expenditure.lowerBox, Box::ExpenditureLow);
    EXPECT_EQ(expenditure.upperBox, Box::ExpenditureHigh);
    EXPECT_EQ(expenditure.runningText, text::gbk("正在进行支出过滤，请稍候......"));
    EXPECT_EQ(expenditure.doneText, text::gbk("支出过滤完成！"));
}

TEST(Filters, BothFiltersInTurnKeepTheRowsPassingBoth) {
    Fixture f;
    // The commission bounds 10 and 20 drop row 2 with 5 and row 5 with 25. The expenditure bounds
    // 100 and 200 then drop row 3 with 50, leaving indices 0, 3 and 5.
    f.fill({makeRow(1, "15", "150"), makeRow(2, "5", "150"), makeRow(3, "15", "50"), makeRow(4, "12", "199"),
            makeRow(5, "25", "120"), makeRow(6, "19", "101")});
    f.window.setBoxText(Box::CommissionLow, "10");
    f.window.setBoxText(Box::CommissionHigh, "20");
    f.window.setBoxText(Box::ExpenditureLow, "100");
    f.window.setBoxText(Box::ExpenditureHigh, "200");

    listtools::runFilter(f.window, f.snapshot, FilterKind::Commission);
    f.expectKept({0, 2, 3, 5});
    EXPECT_EQ(f.window.statusText(1), remainingText(4));

    // The second filter works on the list that the first one shortened and renumbered, so it
    // succeeds only if the first left the snapshot in step.
    listtools::runFilter(f.window, f.snapshot, FilterKind::Expenditure);
    f.expectKept({0, 3, 5});
    EXPECT_EQ(f.window.statusText(0), text::gbk("支出过滤完成！"));
    EXPECT_EQ(f.window.statusText(1), remainingText(3));
}

TEST(Filters, TheSameFilterTwiceChangesNothingTheSecondTime) {
    Fixture f;
    f.fill({makeRow(1, "15", "0"), makeRow(2, "5", "0"), makeRow(3, "18.5", "0"), makeRow(4, "30", "0")});
    f.window.setBoxText(Box::CommissionLow, "10");
    f.window.setBoxText(Box::CommissionHigh, "20");

    listtools::runFilter(f.window, f.snapshot, FilterKind::Commission);
    // Taken between the runs, so the later comparison shows that the second run altered no cell,
    // including the row numbers.
    const std::vector<Row> afterFirst = f.listRows();
    listtools::runFilter(f.window, f.snapshot, FilterKind::Commission);

    EXPECT_EQ(f.listRows(), afterFirst);
    f.expectKept({0, 2});
    const std::vector<std::string> part0 = f.window.statusHistory(0);
    const std::string running = text::gbk("正在进行佣金过滤，请稍候......");
    const std::string done = text::gbk("佣金过滤完成！");
    ASSERT_GE(part0.size(), 4u);
    // The second run must announce itself and finish just like the first, although it removes
    // nothing.
    EXPECT_EQ(std::vector<std::string>(part0.end() - 4, part0.end()),
              (std::vector<std::string>{running, done, running, done}));
    const std::vector<std::string> part1 = f.window.statusHistory(1);
    ASSERT_GE(part1.size(), 2u);
    // The count is posted again by the second run, even though the text is the same as before.
    EXPECT_EQ(part1[part1.size() - 2], remainingText(2));
    EXPECT_EQ(part1.back(), remainingText(2));
}

TEST(Filters, ClosingWindowLeavesListAndStatusAlone) {
    Fixture f;
    f.fill({makeRow(1, "15", "0"), makeRow(2, "5", "0")});
    f.window.setBoxText(Box::CommissionLow, "10");
    f.window.setBoxText(Box::CommissionHigh, "20");
    // Closing comes after the setup and before the filter runs. The second row has commission 5
    // and would be removed by a filter that still worked on the list, so two remaining rows prove
    // that nothing was applied.
    f.window.close();
    // Read after the close, so that only changes made by the filter itself could make the later
    // comparison fail.
    const std::vector<std::string> part1Before = f.window.statusHistory(1);

    listtools::runFilter(f.window, f.snapshot, FilterKind::Commission);

    EXPECT_EQ(f.window.rows().rowCount(), 2);
    EXPECT_EQ(f.snapshot.size(), 2);
    EXPECT_NE(f.window.statusText(0), text::gbk("佣金过滤完成！"));
    EXPECT_EQ(f.window.statusHistory(1), part1Before);
}

// A collection worker appends rows and refreshes the snapshot in single withList steps while
// filters that keep every row run on this thread: no row may be lost or doubled, and the
// snapshot must stay in step with the list.
TEST(Filters, FiltersInterleavedWithACollectionRunLoseNothing) {
    Fixture f;
    // Commissions run from 1 to 1000 here, well inside these bounds, so any missing row is due to
    // the interleaving and not to the filter's choice.
    f.window.setBoxText(Box::CommissionLow, "-1");
    f.window.setBoxText(Box::CommissionHigh, "1000000");
    constexpr int kPages = 200;
    constexpr int kRowsPerPage = 5;
    // Atomic because the worker sets it while this thread polls it. It is set after the last page
    // has been appended.
    std::atomic<bool> done{false};
    std::thread worker([&] {
        int number = 0;
        for (int page = 0; page < kPages; ++page) {
            f.window.withList([&](results::ResultsList& list) {
                for (int i = 0; i < kRowsPerPage; ++i) {
                    ++number;
                    Row row = makeRow(number, text::decimal(number), "0");
                    // The number comes from the row count inside the same step as the append, so
                    // it cannot be out of date.
                    row[0] = text::decimal(list.rowCount() + 1);
                    list.appendFilledRow(row);
                }
                f.snapshot.refresh(list);
            });
            // Gives the filtering thread a chance to run between two pages, which makes
            // interleaving more likely.
            std::this_thread::yield();
        }
        done = true;
    });
    int filterRuns = 0;
    // The second condition guarantees one filter run even if the worker finishes before this loop
    // first tests the flag.
    while (!done || filterRuns == 0) {
        listtools::runFilter(f.window, f.snapshot, FilterKind::Commission);
        ++filterRuns;
    }
    // The join must come before the last filter run: that run then sees all 200 * 5 = 1000 rows,
    // and its status text can be compared with the final count.
    worker.join();
    listtools::runFilter(f.window, f.snapshot, FilterKind::Commission);

    const std::vector<Row> rows = f.listRows();
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(kPages * kRowsPerPage));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i][0], text::decimal(static_cast<long long>(i) + 1));
        // The commission was set to the running number, so it identifies the row. A lost, doubled
        // or reordered row breaks the match with its position.
        EXPECT_EQ(rows[i][7], text::decimal(static_cast<long long>(i) + 1));
    }
    ASSERT_EQ(f.snapshot.size(), static_cast<int>(rows.size()));
    EXPECT_EQ(f.window.statusText(1), remainingText(rows.size()));
}

} // namespace
