// Comparing two runs item by item, and the text and CSV of the comparison.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "history/RunDiff.h"
#include "text/Codepage.h"

namespace {

using history::RecordedRow;

// Cells by column: 标题 t, 月销量 s, 月支出佣金 e, 剩余天数 d, 单价 p, 佣金 c, 佣金比率 r.
RecordedRow item(const std::string& link, const std::string& title, const std::string& rate = "30",
                 const std::string& price = "10", const std::string& promotions = "1") {
    RecordedRow row;
    row.cells = {"1", title, promotions, "100", "50.5", "20", price, "3", rate, link};
    return row;
}

TEST(RunDiff, NewGoneAndChangedItemsInTheirRunsOrder) {
    const std::vector<RecordedRow> before = {item("L1", "one"), item("L2", "two"), item("L3", "three"),
                                             item("L4", "four")};
    // L2 gone, L5 new, L3 changed in rate and price, L1 changed only in a column not compared
    // (月推广量) and its title: no line. L4 twice in the later run: the first counts.
    const std::vector<RecordedRow> after = {item("L5", text::gbk("新品")), item("L3", "three", "35", "9.9"),
                                            item("L1", "one again", "30", "10", "999"), item("L4", "four"),
                                            item("L4", "four", "99")};
    const auto lines = history::diffRuns(before, after);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].change, history::Change::New);
    EXPECT_EQ(lines[0].link, "L5");
    EXPECT_EQ(lines[1].change, history::Change::Changed);
    EXPECT_EQ(lines[1].link, "L3");
    ASSERT_EQ(lines[1].columns.size(), 2u);
    EXPECT_EQ(lines[1].columns[0].column, 8);
    EXPECT_EQ(lines[1].columns[1].column, 6);
    EXPECT_EQ(lines[2].change, history::Change::Gone);
    EXPECT_EQ(lines[2].title, "two");

    EXPECT_EQ(history::diffText(lines), "new\tL5\t" + text::gbk("新品") + "\n" + "changed\tL3\tthree\t" +
                                            text::gbk("佣金比率 30 → 35") + "\t" + text::gbk("单价 10 → 9.9") + "\n" +
                                            "gone\tL2\ttwo\n");
    EXPECT_EQ(history::diffCsv(lines, listtools::TableEncoding::Utf8WithBom),
              "\xEF\xBB\xBF" +
                  text::gbkToUtf8(text::gbk("变化,链接,商品标题,佣金比率,佣金,单价,月销量,月支出佣金,剩余天数")) +
                  "\r\n" + "new,L5," + text::gbkToUtf8(text::gbk("新品")) + ",,,,,,\r\n" + "changed,L3,three," +
                  text::gbkToUtf8(text::gbk("30 → 35")) + ",," + text::gbkToUtf8(text::gbk("10 → 9.9")) + ",,,\r\n" +
                  "gone,L2,two,,,,,,\r\n");
}

TEST(RunDiff, EveryComparedColumnIsNamedAndSameRunsGiveNothing) {
    const std::vector<RecordedRow> before = {item("L", "t")};
    RecordedRow changed = item("L", "t");
    for (const int column : history::kComparedColumns)
        changed.cells[static_cast<std::size_t>(column)] += "0";
    const auto lines = history::diffRuns(before, {changed});
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0].columns.size(), history::kComparedColumns.size());
    for (std::size_t i = 0; i < history::kComparedColumns.size(); ++i)
        EXPECT_EQ(lines[0].columns[i].column, history::kComparedColumns[i]);
    EXPECT_TRUE(history::diffRuns(before, before).empty());
    EXPECT_TRUE(history::diffRuns({}, {}).empty());
    // A title with a comma and a quote is quoted in the CSV.
    const auto gone = history::diffRuns({item("L", "a,\"b\"")}, {});
    EXPECT_EQ(history::diffCsv(gone, listtools::TableEncoding::Gbk)
                  .substr(history::diffCsv(gone, listtools::TableEncoding::Gbk).find("\r\n") + 2),
              "gone,L,\"a,\"\"b\"\"\",,,,,,\r\n");
    // Titles and links the platform wrote are text to a spreadsheet, never formulas.
    const auto hostile = history::diffRuns({item("=HYPERLINK(\"x\")", "@SUM(1)")}, {});
    EXPECT_EQ(history::diffCsv(hostile, listtools::TableEncoding::Gbk)
                  .substr(history::diffCsv(hostile, listtools::TableEncoding::Gbk).find("\r\n") + 2),
              "gone,\"'=HYPERLINK(\"\"x\"\")\",'@SUM(1),,,,,,\r\n");
}

} // namespace
