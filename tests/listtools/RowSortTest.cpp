// Sorting the results list by a column, and the keyword filter button's work on the list.
#include "listtools/RowSort.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "listtools/KeywordFilter.h"
#include "results/ColumnSnapshot.h"
#include "results/RowStore.h"
#include "support/RecordingWindow.h"
#include "support/UnstampedList.h"
#include "text/Codepage.h"

namespace {

using listtools::SortOrder;
using results::Box;

// Rows numbered 1..n with `cells` in `column`; the title says which row it was.
template <typename List> void fillColumn(List& list, int column, const std::vector<std::string>& cells) {
    // The tested cell is stored last, so with column 0 or the title column it replaces the number
    // or the title set just before. Callers that fill those columns cannot identify rows by them.
    for (std::size_t i = 0; i < cells.size(); ++i) {
        results::Row row;
        row[0] = std::to_string(i + 1);
        row[results::kTitleColumn] = "row" + std::to_string(i + 1);
        row[static_cast<std::size_t>(column)] = cells[i];
        list.appendFilledRow(std::move(row));
    }
}

// Reads column 0 from top to bottom. Sorting moves rows without renumbering them, so the result
// tells where each original row went: {"2", "3", "1"} means that the second row now comes first.
std::vector<std::string> numbers(const results::ResultsList& list) {
    std::vector<std::string> shown;
    for (int row = 0; row < list.rowCount(); ++row)
        shown.push_back(list.cellText(row, 0));
    return shown;
}

using Numbers = std::vector<std::string>;

// Cells are compared by the number read from them: -3, 9.5, 10, 100 gives rows 4, 2, 1, 3. Text
// without a number counts as 0, so "abc", "" and "0" tie. Descending must not be the ascending
// result reversed: that would give 5, 3, 2, 1, 4, while the expected 5, 1, 2, 3, 4 keeps the tied
// rows in their order.
TEST(RowSort, NumericColumnsSortByTheNumberTheFiltersRead) {
    struct Case {
        const char* name;
        int column;
        std::vector<std::string> cells;
        Numbers ascending;  // 序号 in order afterwards
        Numbers descending; // equal values keep their order here too
    };
    const Case cases[] = {
        {"decimals, not text order",
         results::kCommissionColumn,
         {"10", "9.5", "100", "-3"},
         {"4", "2", "1", "3"},
         {"3", "1", "2", "4"}},
        {"units and percent signs after the number", 8, {"30.00%", "5%", "12.5%"}, {"2", "3", "1"}, {"1", "3", "2"}},
        {"no number counts as 0, equal values stay in order",
         2,
         {"abc", "", "0", "-1", "1"},
         {"4", "1", "2", "3", "5"},
         {"5", "1", "2", "3", "4"}},
        {"full-width digits", 4, {text::gbk("１２"), "3", text::gbk("　7")}, {"2", "3", "1"}, {"1", "3", "2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        results::RowStore list;
        fillColumn(list, c.column, c.cells);
        results::ColumnSnapshot snapshot;
        snapshot.refresh(list);
        listtools::sortRows(list, snapshot, c.column, SortOrder::Ascending);
        EXPECT_EQ(numbers(list), c.ascending);
        // Sorts the list as the ascending sort left it, not a fresh one. The tied rows 1, 2, 3
        // still stand in that order, so a stable sort keeps them so.
        listtools::sortRows(list, snapshot, c.column, SortOrder::Descending);
        EXPECT_EQ(numbers(list), c.descending);
        // Rows move whole, and the snapshot follows the list.
        ASSERT_EQ(snapshot.size(), list.rowCount());
        for (int row = 0; row < list.rowCount(); ++row) {
            EXPECT_EQ(list.cellText(row, 1), "row" + list.cellText(row, 0));
            // The snapshot counts its entries from 1 and the list counts its rows from 0, hence
            // row + 1.
            EXPECT_EQ(snapshot.entry(c.column, row + 1), list.cellText(row, c.column));
        }
    }
}

// The commissions (i * 7) % 5 run 2, 4, 1, 3, 0 and repeat, so the first sort mixes the rows
// thoroughly and has many ties. Twelve rows are enough to tell number order from text order, in
// which 10, 11 and 12 would come before 2.
TEST(RowSort, SortingBy序号BringsBackTheOrderOfArrival) {
    results::RowStore list;
    for (int i = 1; i <= 12; ++i)
        list.appendFilledRow({std::to_string(i), "t", "", "", "", "", "", std::to_string((i * 7) % 5), "", ""});
    results::ColumnSnapshot snapshot;
    listtools::sortRows(list, snapshot, results::kCommissionColumn, SortOrder::Descending);
    // Guards against a first sort that does nothing, which would let the second pass unnoticed.
    // Rows 2, 7 and 12 hold the highest value, 4, so row 2 leads and not row 1.
    EXPECT_NE(numbers(list)[0], "1");
    listtools::sortRows(list, snapshot, results::kNumberColumn, SortOrder::Ascending);
    Numbers expected;
    for (int i = 1; i <= 12; ++i)
        expected.push_back(std::to_string(i));
    EXPECT_EQ(numbers(list), expected);
}

// Without a ranking, text is compared by its bytes. Capital H (0x48) comes before small h (0x68),
// so row 3 leads, then the two equal links in rows 2 and 4, then row 1. Descending swaps the ends
// but leaves 2 before 4.
TEST(RowSort, TextColumnsSortByTheRankingOrByBytes) {
    results::RowStore list;
    fillColumn(list, results::kLinkColumn, {"http://b", "http://a", "HTTP://c", "http://a"});
    results::ColumnSnapshot snapshot;
    listtools::sortRows(list, snapshot, results::kLinkColumn, SortOrder::Ascending);
    EXPECT_EQ(numbers(list), (Numbers{"3", "2", "4", "1"}));
    listtools::sortRows(list, snapshot, results::kLinkColumn, SortOrder::Descending);
    EXPECT_EQ(numbers(list), (Numbers{"1", "2", "4", "3"}));

    // A ranking decides for the title column: here by length, equal lengths tied.
    results::RowStore titles;
    for (const char* title : {"ccc", "a", "bb", "d"})
        titles.appendFilledRow({std::to_string(titles.rowCount() + 1), title, "", "", "", "", "", "", "", ""});
    // A ranking receives the texts together and returns one rank for each, in the same sequence.
    // Smaller ranks come first when ascending, and equal ranks tie. The lengths 3, 1, 2, 1
    // therefore give rows 2, 4, 3, 1.
    const listtools::TextRanking byLength = [](const std::vector<std::string_view>& texts) {
        std::vector<std::uint32_t> ranks;
        for (const std::string_view text : texts)
            ranks.push_back(static_cast<std::uint32_t>(text.size()));
        return ranks;
    };
    // The snapshot still describes the link list here. The expected order depends on the titles
    // alone, so the sort must not take its texts from an old snapshot.
    listtools::sortRows(titles, snapshot, results::kTitleColumn, SortOrder::Ascending, byLength);
    EXPECT_EQ(numbers(titles), (Numbers{"2", "4", "3", "1"}));
    listtools::sortRows(titles, snapshot, results::kTitleColumn, SortOrder::Descending, byLength);
    EXPECT_EQ(numbers(titles), (Numbers{"1", "3", "2", "4"}));
}

// Covers the ten columns one by one, checking both what sortsByNumber answers and how sortRows
// really orders the cells, so the two cannot drift apart. A new column needs a line in this table.
TEST(RowSort, EachColumnSortsByNumberOrByText) {
    // The same four cells in every column: by number they go abc (0), 9, 10, 100; by their
    // bytes 10, 100, 9, abc.
    const std::vector<std::string> cells = {"10", "9", "100", "abc"};
    const Numbers byNumber = {"abc", "9", "10", "100"};
    const Numbers byText = {"10", "100", "9", "abc"};
    const struct {
        int column;
        bool numeric;
    } columns[] = {
        {0, true},  // 序号
        {1, false}, // 商品标题
        {2, true},  // 月推广量
        {3, true},  // 月销量
        {4, true},  // 月支出佣金
        {5, true},  // 剩余天数
        {6, true},  // 单价
        {7, true},  // 佣金
        {8, true},  // 佣金比率
        {9, false}, // 链接
    };
    for (const auto& c : columns) {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(listtools::sortsByNumber(c.column), c.numeric);
        results::RowStore list;
        fillColumn(list, c.column, cells);
        results::ColumnSnapshot snapshot;
        listtools::sortRows(list, snapshot, c.column, SortOrder::Ascending);
        // Reads the sorted column itself and not the row numbers, because for column 0 the test
        // cells have overwritten the numbers.
        Numbers sorted;
        for (int row = 0; row < list.rowCount(); ++row)
            sorted.push_back(list.cellText(row, c.column));
        EXPECT_EQ(sorted, c.numeric ? byNumber : byText);
    }
    // No column at all: not numeric, and the rows stay as they are.
    for (const int outside : {-1, results::kColumnCount, results::kColumnCount + 1}) {
        SCOPED_TRACE(outside);
        EXPECT_FALSE(listtools::sortsByNumber(outside));
        results::RowStore list;
        // The cells go into a real column, since fillColumn would index outside the row with these
        // values.
        fillColumn(list, results::kCommissionColumn, cells);
        // The result lists row indexes from 0. By commission, a descending sort would give {2, 0,
        // 1, 3}, so the unchanged sequence shows that no other column was used in place of the
        // missing one.
        EXPECT_EQ(listtools::sortedRowOrder(list, outside, SortOrder::Descending), (std::vector<int>{0, 1, 2, 3}));
    }
}

// The same sort must work on a list type that brings no reordering of its own. The commissions 3,
// 1, 2 put the rows in the order 2, 3, 1, and the snapshot has to follow, so its first title is
// "row2".
TEST(RowSort, ListsWithoutTheirOwnReorderMoveRowsThroughTheListOperations) {
    testsupport::UnstampedList list;
    fillColumn(list, results::kCommissionColumn, {"3", "1", "2"});
    results::ColumnSnapshot snapshot;
    snapshot.refresh(list);
    listtools::sortRows(list, snapshot, results::kCommissionColumn, SortOrder::Ascending);
    EXPECT_EQ(numbers(list), (Numbers{"2", "3", "1"}));
    EXPECT_EQ(snapshot.entry(results::kTitleColumn, 1), "row2");
    // Not a permutation of the rows: nothing changes, in either kind of list.
    for (const std::vector<int>& bad : {std::vector<int>{0, 0, 1}, std::vector<int>{0, 1}, std::vector<int>{0, 1, 3}}) {
        list.reorderRows(bad);
        EXPECT_EQ(numbers(list), (Numbers{"2", "3", "1"}));
    }
    results::RowStore store;
    fillColumn(store, 2, {"a", "b"});
    // The revision must tell whether the content changed: a refused order leaves it alone, a
    // carried-out one changes it. Code that compares revisions to notice changes depends on both
    // halves.
    const std::uint64_t revision = store.revision();
    store.reorderRows({1, 1});
    EXPECT_EQ(store.revision(), revision);
    store.reorderRows({1, 0});
    EXPECT_NE(store.revision(), revision);
    EXPECT_EQ(numbers(store), (Numbers{"2", "1"}));
}

// The order flips only when the clicked column is the one already sorted. A different column
// starts ascending whatever order was in force, which is why column 1 after column 3 appears with
// both orders. A sorted column of -1 matches no column and stands for a list not sorted yet.
TEST(RowSort, HeaderClicksAlternateTheOrderOfTheirColumn) {
    struct Case {
        int column;
        int sortedColumn;
        SortOrder sortedOrder;
        SortOrder expected;
    };
    const Case cases[] = {
        {3, -1, SortOrder::Ascending, SortOrder::Ascending}, // first click
        {3, 3, SortOrder::Ascending, SortOrder::Descending}, // second click on the same column
        {3, 3, SortOrder::Descending, SortOrder::Ascending}, // third
        {1, 3, SortOrder::Ascending, SortOrder::Ascending},  // another column starts ascending
        {1, 3, SortOrder::Descending, SortOrder::Ascending},
    };
    for (const Case& c : cases)
        EXPECT_EQ(listtools::orderForHeaderClick(c.column, c.sortedColumn, c.sortedOrder), c.expected)
            << c.column << " after " << c.sortedColumn;
}

// Keywords are split at "|" and looked for anywhere in the title, with case respected. "童装|Shirt"
// removes the third and fourth titles but keeps "shirt 男装". The empty piece in "x||y" is contained
// in every title, so no row remains.
TEST(KeywordFilter, RemovesRowsWhoseTitleHoldsAKeywordAndRenumbers) {
    struct Case {
        const char* name;
        const char* keywords; // UTF-8
        Numbers kept;         // former 序号 of the rows kept, by their titles
    };
    const char* titles[] = {"男装外套", "女装连衣裙", "童装", "Shirt", "shirt 男装"};
    const Case cases[] = {
        {"one keyword", "男装", {"女装连衣裙", "童装", "Shirt"}},
        {"two keywords", "童装|Shirt", {"男装外套", "女装连衣裙", "shirt 男装"}},
        {"case-sensitive", "SHIRT", {"男装外套", "女装连衣裙", "童装", "Shirt", "shirt 男装"}},
        {"empty piece matches every title", "x||y", {}},
        {"nothing matches", "鞋", {"男装外套", "女装连衣裙", "童装", "Shirt", "shirt 男装"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::RecordingWindow window;
        results::ColumnSnapshot snapshot;
        // The list holds GBK, so the UTF-8 titles and keywords are converted on the way in, and
        // the kept titles are converted back before the comparison.
        window.withList([&](results::ResultsList& list) {
            for (const char* title : titles)
                list.appendFilledRow({std::to_string(list.rowCount() + 1), text::gbk(title), "1", "2", "3", "4", "5",
                                      "6", "7", "http://item.example/" + std::to_string(list.rowCount())});
            snapshot.refresh(list);
        });
        window.setBoxText(Box::FilterKeywords, text::gbk(c.keywords));
        // Taken after the rows are in place and extended below by the two messages expected from
        // the filter. Comparing whole histories proves their order and that nothing else was
        // shown.
        std::vector<std::string> part0 = window.statusHistory(0);
        listtools::runKeywordFilter(window, snapshot);
        part0.push_back(text::gbk("正在进行关键词过滤，请稍候......"));
        part0.push_back(text::gbk("关键词过滤完成！"));

        Numbers kept;
        window.withList([&](results::ResultsList& list) {
            // In a lambda a failed ASSERT leaves just the lambda. The checks after withList still
            // run, then with an empty list of kept titles.
            ASSERT_EQ(snapshot.size(), list.rowCount());
            for (int row = 0; row < list.rowCount(); ++row) {
                // The remaining rows are renumbered from 1 without gaps, so a row can no longer be
                // recognised by its number; the titles serve for that.
                EXPECT_EQ(list.cellText(row, 0), std::to_string(row + 1));
                EXPECT_EQ(snapshot.entry(results::kTitleColumn, row + 1), list.cellText(row, 1));
                // A cell far from the title shows that the other columns survive the removal in
                // their places.
                EXPECT_EQ(list.cellText(row, 8), "7");
                kept.push_back(text::gbkToUtf8(list.cellText(row, 1)));
            }
        });
        EXPECT_EQ(kept, c.kept);
        EXPECT_EQ(window.statusHistory(0), part0);
        EXPECT_EQ(window.statusText(1),
                  text::gbk("过滤后还有：") + std::to_string(c.kept.size()) + text::gbk("件宝贝！"));
    }
}

// A completely empty box is not treated as one empty keyword. If it were, it would match every
// title, like the empty piece in "x||y", and clear the list. Neither status part may receive a
// message.
TEST(KeywordFilter, AnEmptyBoxChangesNothing) {
    testsupport::RecordingWindow window;
    results::ColumnSnapshot snapshot;
    window.withList([&](results::ResultsList& list) {
        list.appendFilledRow({"1", "a", "", "", "", "", "", "", "", ""});
        snapshot.refresh(list);
    });
    window.setBoxText(Box::FilterKeywords, "");
    const std::vector<std::string> part0 = window.statusHistory(0);
    const std::vector<std::string> part1 = window.statusHistory(1);
    listtools::runKeywordFilter(window, snapshot);
    EXPECT_EQ(window.statusHistory(0), part0);
    EXPECT_EQ(window.statusHistory(1), part1);
    EXPECT_EQ(window.rows().rowCount(), 1);
    EXPECT_EQ(snapshot.size(), 1);
}

} // namespace
