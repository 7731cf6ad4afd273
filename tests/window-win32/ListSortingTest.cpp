// Header-click sorting in the Win32 window: titles in the core's one title order, the rest as
// every window sorts them; stable, whole rows, the snapshot in step.
#include "window-win32/ListSorting.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "WindowDriving.h"
#include "results/ColumnSnapshot.h"
#include "results/RowStore.h"
#include "text/Codepage.h"
#include "window-core/TitleOrder.h"

namespace {

// Titles (UTF-8) in an order no collation keeps: pinyin initials a, b, c, z mixed with Latin
// letters, case pairs, a repeated title and an empty one.
const char* const kTitles[] = {"钻石 耳钉", "波司登 羽绒服", "阿迪达斯 跑鞋", "Zippo",
                               "车载 支架", "波司登 羽绒服", "apple 数据线",  "Apple 数据线",
                               "",          "波司登 羽绒服", "重庆 火锅底料"};

int compareByCollation(const std::string& a, const std::string& b) {
    return windowcore::compareTitles(text::gbk(a), text::gbk(b));
}

class ListSortingTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        for (std::size_t at = 0; at < std::size(kTitles); ++at)
            m_list.appendFilledRow({std::to_string(at + 1), text::gbk(kTitles[at]), "", "", "", "", "", "", "",
                                    "http://item.example/?id=" + std::to_string(at + 1)});
        m_snapshot.refresh(m_list);
    }

    results::RowStore m_list;
    results::ColumnSnapshot m_snapshot;
};

TEST_P(ListSortingTest, TitlesInTheSystemsChineseOrderStableWithWholeRows) {
    const bool descending = GetParam();
    win32window::sortByColumn(m_list, m_snapshot, results::kTitleColumn, descending);

    ASSERT_EQ(m_list.rowCount(), static_cast<int>(std::size(kTitles)));
    for (int row = 0; row < m_list.rowCount(); ++row) {
        // The row moved whole: its number, title and link belong together.
        const int number = std::stoi(m_list.cellText(row, 0));
        EXPECT_EQ(m_list.cellText(row, results::kTitleColumn), text::gbk(kTitles[number - 1]));
        EXPECT_EQ(m_list.cellText(row, results::kLinkColumn), "http://item.example/?id=" + std::to_string(number));
        // The snapshot, which the filters rebuild from, holds the order shown.
        EXPECT_EQ(m_snapshot.entry(results::kTitleColumn, row + 1), m_list.cellText(row, results::kTitleColumn));
        if (row == 0)
            continue;
        const std::string before = kTitles[std::stoi(m_list.cellText(row - 1, 0)) - 1];
        const std::string title = kTitles[number - 1];
        const int compared = compareByCollation(before, title);
        // In the title order, and titles it holds equal in the order they came.
        EXPECT_TRUE(descending ? compared >= 0 : compared <= 0) << before << " / " << title;
        if (compared == 0) {
            EXPECT_LT(std::stoi(m_list.cellText(row - 1, 0)), number) << title;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, ListSortingTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Descending" : "Ascending");
                         });

TEST(ListSortingPinyin, ChineseTitlesByTheirReadingNotByCodeOrBytes) {
    // 阿 (a), 亳 (bo), 车 (che), 钻 (zuan): GBK's bytes put 亳 last, Unicode's code points put 阿 last.
    const char* const titles[] = {"钻", "车", "亳", "阿"};
    results::RowStore list;
    for (const char* title : titles)
        list.appendFilledRow({"", text::gbk(title), "", "", "", "", "", "", "", ""});
    results::ColumnSnapshot snapshot;
    win32window::sortByColumn(list, snapshot, results::kTitleColumn, false);
    std::string order;
    for (int row = 0; row < list.rowCount(); ++row)
        order += text::gbkToUtf8(list.cellText(row, results::kTitleColumn));
    EXPECT_EQ(order, "阿亳车钻");
}

TEST(ListSortingNumbers, OtherColumnsByTheirNumbersAsEveryWindowSortsThem) {
    results::RowStore list;
    const char* const prices[] = {"29.90", "5", "abc", "１２", "100元", "5.0"};
    for (std::size_t at = 0; at < std::size(prices); ++at)
        list.appendFilledRow({std::to_string(at + 1), "t", "", "", "", "", text::gbk(prices[at]), "", "", ""});
    results::ColumnSnapshot snapshot;
    win32window::sortByColumn(list, snapshot, 6, false);
    std::string numbers;
    for (int row = 0; row < list.rowCount(); ++row)
        numbers += list.cellText(row, 0) + " ";
    // abc reads as 0; "5" and "5.0" are equal and keep their order; full-width 12 is 12.
    EXPECT_EQ(numbers, "3 2 6 4 1 5 ");
}

} // namespace
