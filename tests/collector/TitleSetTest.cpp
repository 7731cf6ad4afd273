// The set of titles a run has met: each title byte for byte once, whatever it holds, through
// the table's growth and across the blocks its bytes are kept in.
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "collector/TitleSet.h"

namespace {

using collector::TitleSet;

struct InsertCase {
    const char* name;
    std::vector<std::string> titles; // inserted in order
    std::vector<bool> added;         // what each insert answers
};

const InsertCase kInserts[] = {
    {"the same title twice", {"\xc4\xd0\xd7\xb0", "\xc4\xd0\xd7\xb0"}, {true, false}},
    {"the empty title", {"", "a", ""}, {true, true, false}},
    {"a prefix is another title", {"abc", "ab", "abcd", "ab"}, {true, true, true, false}},
    {"NUL inside",
     {std::string("a\0b", 3), "a", std::string("a\0c", 3), std::string("a\0b", 3)},
     {true, true, true, false}},
    {"case and trailing space count", {"T", "t", "T ", "T"}, {true, true, true, false}},
};

TEST(TitleSetTest, EachTitleIsAddedOnce) {
    for (const InsertCase& c : kInserts) {
        TitleSet set;
        for (std::size_t i = 0; i < c.titles.size(); ++i)
            EXPECT_EQ(set.insert(c.titles[i]), c.added[i]) << c.name << ", insert " << i;
        std::set<std::string> distinct(c.titles.begin(), c.titles.end());
        EXPECT_EQ(set.size(), distinct.size()) << c.name;
        for (const std::string& title : distinct)
            EXPECT_TRUE(set.contains(title)) << c.name;
        EXPECT_FALSE(set.contains("never inserted")) << c.name;
    }
}

// Enough titles to grow the table many times and fill several blocks, one of them longer than
// a block: every one is found again afterwards and none is taken twice.
TEST(TitleSetTest, TitlesSurviveGrowthAndBlockBoundaries) {
    TitleSet set;
    std::vector<std::string> titles;
    for (int n = 0; n < 60000; ++n)
        titles.push_back("\xd0\xc2\xbf\xee title " + std::to_string(n) +
                         std::string(static_cast<std::size_t>(n % 37), 'x'));
    titles.push_back(std::string(300 * 1024, 'L'));
    titles.push_back("after the long one");
    for (const std::string& title : titles)
        ASSERT_TRUE(set.insert(title)) << title.substr(0, 40);
    for (const std::string& title : titles)
        ASSERT_FALSE(set.insert(title)) << title.substr(0, 40);
    EXPECT_EQ(set.size(), titles.size());
    EXPECT_FALSE(set.contains(std::string(300 * 1024 - 1, 'L')));

    set.clear();
    EXPECT_EQ(set.size(), 0u);
    EXPECT_FALSE(set.contains(titles[5]));
    EXPECT_TRUE(set.insert(titles[5]));
}

} // namespace
