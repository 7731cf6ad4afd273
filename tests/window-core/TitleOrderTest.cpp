// The one title order of both windows' header-click sort: pinyin for Chinese characters, with
// punctuation, digits and Latin letters in their places, case only where nothing else differs.
#include "window-core/TitleOrder.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "text/Codepage.h"

namespace {

// Converts the UTF-8 literals to GBK, the encoding the ranking takes, and returns one rank for
// each title in the order given.
std::vector<std::uint32_t> ranksOf(const std::vector<const char*>& utf8) {
    std::vector<std::string> titles;
    for (const char* title : utf8)
        titles.push_back(text::gbk(title));
    // Built only after the last push_back: a reallocation while titles still grew would move the
    // strings and leave earlier views dangling.
    const std::vector<std::string_view> views(titles.begin(), titles.end());
    return windowcore::rankTitles(views);
}

struct OrderCase {
    const char* what;
    std::vector<const char*> ascending; // each strictly before the next
};

const OrderCase kOrders[] = {
    {"pinyin, also for a level-2 character (亍 chù lies after 中 in GBK)",
     {"阿胶糕", "安全帽", "波点裙", "亍字衬衫", "中国风"}},
    {"syllables alphabetically", {"阿", "埃", "八", "擦", "哈", "座"}},
    {"a title before its longer titles", {"", "男装", "男装 夹克", "男装T恤"}},
    {"punctuation, symbols, then digits, then Chinese, then Latin",
     {"【包邮】男装", "~特价~", "123", "１２４", "阿胶", "Apple 壳", "Zippo"}},
    {"Latin letters without case first, lower case before upper case on a tie",
     {"apple 壳", "Apple 壳", "APPLE 壳", "banana"}},
    {"digits by value of each character", {"波点裙 2023", "波点裙 2024"}},
};

TEST(TitleOrder, TitlesInTheirOrder) {
    for (const OrderCase& c : kOrders) {
        const std::vector<std::uint32_t> ranks = ranksOf(c.ascending);
        // Neighbours are enough, since a strict order between them carries over to the whole list.
        // The loop starts at 1 because the first title has nothing before it.
        for (std::size_t at = 1; at < ranks.size(); ++at)
            EXPECT_LT(ranks[at - 1], ranks[at]) << c.what << ": " << c.ascending[at - 1] << " / " << c.ascending[at];
    }
}

TEST(TitleOrder, RanksAreDenseAndEqualForEqualTitles) {
    const std::vector<std::uint32_t> ranks = ranksOf({"女装", "男装", "女装", "", "男装"});
    // The empty title comes first and takes 0, both 男装 share 1 and both 女装 share 2. A repeated
    // title uses up no number, so five titles need only the ranks 0 to 2.
    EXPECT_EQ(ranks, (std::vector<std::uint32_t>{2, 1, 2, 0, 1}));
}

TEST(TitleOrder, CompareAgreesWithTheRanks) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    const Case cases[] = {
        {"阿", "中", -1},    {"中", "阿", 1}, {"Apple", "苹果", 1}, {"apple", "Apple", -1},
        {"男装", "男装", 0}, {"", "a", -1},   {"1", "a", -1},       {"亍", "中", -1},
    };
    for (const Case& c : cases) {
        const int compared = windowcore::compareTitles(text::gbk(c.a), text::gbk(c.b));
        // Reduces the result to its sign, so that its size does not matter: 5 gives 1 - 0 = 1, and
        // -3 gives 0 - 1 = -1.
        EXPECT_EQ((compared > 0) - (compared < 0), c.sign) << c.a << " / " << c.b;
    }
}

TEST(TitleOrder, BrokenGbkNeverReadsPastTheTitle) {
    // A lead byte at the end, bytes the code page does not use: ranked, never read beyond.
    const std::vector<std::string> titles = {std::string("\x81"), std::string("a\xFE"), std::string("\xFF\xFF"),
                                             std::string("\x80")};
    const std::vector<std::string_view> views(titles.begin(), titles.end());
    // Only the number of ranks is checked; which broken title comes first is left open.
    EXPECT_EQ(windowcore::rankTitles(views).size(), titles.size());
}

} // namespace
