#include "posts/PostsExport.h"

#include <gtest/gtest.h>

#include "results/RowStore.h"
#include "text/Codepage.h"

namespace {

using text::gbk;

results::Row row(const char* number, const char* utf8Title, const char* link) {
    return {number, gbk(utf8Title), "", "", "", "", "9.90", "2.00", "20", link};
}

class PostsOfRows : public testing::Test {
protected:
    void SetUp() override {
        list.appendFilledRow(row("1", "甲", "https://item.example/1"));
        list.appendFilledRow(row("2", "乙", "https://item.example/2"));
        list.appendFilledRow(row("3", "丙", "https://item.example/3"));
        auto parsed = posts::PostTemplate::parse(gbk("{序号} {标题} {关键词}"));
        postTemplate = std::get<posts::PostTemplate>(std::move(parsed));
    }
    std::string posts(const std::vector<int>& rows) {
        const auto keywordOf = [](const std::string& link) {
            return link == "https://item.example/2" ? gbk("女装") : std::string();
        };
        return text::gbkToUtf8(
            posts::postsOfRows(list, rows, *postTemplate, keywordOf, "2027-01-04", posts::LineEnds::Lf));
    }
    results::RowStore list;
    std::optional<posts::PostTemplate> postTemplate;
};

TEST_F(PostsOfRows, EveryRowInListOrderWithoutASelection) {
    EXPECT_EQ(posts({}), "1 甲 \n\n2 乙 女装\n\n3 丙 \n");
}

TEST_F(PostsOfRows, TheSelectionInTheOrderGivenNumberedAfresh) {
    EXPECT_EQ(posts({2, 1, 7}), "1 丙 \n\n2 乙 女装\n");
}

TEST(PostsFileBytes, Utf8AfterAByteOrderMarkOrGbkAsItIs) {
    const std::string gbkPosts = gbk("标题\r\n");
    EXPECT_EQ(posts::postsFileBytes(gbkPosts, listtools::TableEncoding::Gbk), gbkPosts);
    EXPECT_EQ(posts::postsFileBytes(gbkPosts, listtools::TableEncoding::Utf8WithBom), "\xEF\xBB\xBF标题\r\n");
}

} // namespace
