/*
 * Checks how post templates are parsed, rendered for one item and joined into the text for
 * several. The parser works on GBK, so the helpers convert templates on the way in and results
 * back to UTF-8 for comparison. Parsing yields either a template or a problem with its line,
 * column and reason, and the two parameterized suites cover one outcome each. The last tests build
 * items from result rows and check numbering, separators and line ends, then the built-in
 * template.
 */
#include "posts/PostTemplate.h"
#include "posts/PostText.h"

#include <gtest/gtest.h>

#include "text/Codepage.h"

namespace {

using posts::PostItem;
using posts::PostTemplate;
using posts::TemplateProblem;
using text::gbk;

PostItem sampleItem() {
    // Cells are found by position: index 1 is the title and index 9 the link, which later tests
    // overwrite by number. Text cells are GBK, as the renderer takes them.
    PostItem item;
    item.cells = {"3",     gbk("夏季 纯棉T恤 男款"), "120", "5600", "88.5", "12", "39.90", "15.96",
                  "40.00", "https://item.example/3"};
    item.keyword = gbk("男装");
    item.number = 2;
    item.date = "2027-01-04";
    return item;
}

std::string rendered(std::string_view utf8Template, const PostItem& item = sampleItem()) {
    auto parsed = PostTemplate::parse(gbk(utf8Template));
    const auto* postTemplate = std::get_if<PostTemplate>(&parsed);
    // A refused template comes back as text with its reason, so a failed comparison shows why and
    // nothing is read from a missing template.
    if (!postTemplate)
        return "refused: " + text::gbkToUtf8(std::get<TemplateProblem>(parsed).reason);
    return text::gbkToUtf8(postTemplate->render(item));
}

// The name becomes part of the test's name in gtest, so it must be unique and made of letters,
// digits and underscores.
struct RenderCase {
    const char* name;
    const char* templateText;
    const char* expected;
};

class Rendering : public testing::TestWithParam<RenderCase> {};

TEST_P(Rendering, GivesTheCellsAsShown) {
    EXPECT_EQ(rendered(GetParam().templateText), GetParam().expected);
}

// Doubled braces give one literal brace, so "{{{标题:2}}}" is a brace, the field cut to 2
// characters, and a brace. A length counts characters, the space among them: 4 gives "夏季 纯" and
// the ellipsis comes on top. "39.90" has exactly 5, so {单价:5} adds none. In the template's own
// text CRLF and a lone CR become LF, and a tab is dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, Rendering,
    testing::Values(RenderCase{"every_cell_field",
                               "{标题}|{月推广量}|{月销量}|{月支出佣金}|{剩余天数}|{单价}|{佣金}|{佣金比率}|{链接}",
                               "夏季 纯棉T恤 男款|120|5600|88.5|12|39.90|15.96|40.00|https://item.example/3"},
                    RenderCase{"keyword_number_date", "{序号}. [{关键词}] {日期}", "2. [男装] 2027-01-04"},
                    RenderCase{"braces_doubled", "{{标题}} {{{标题:2}}}", "{标题} {夏季…}"},
                    RenderCase{"length_cuts_at_a_character", "{标题:4}", "夏季 纯…"},
                    RenderCase{"length_not_reached_keeps_it_whole", "{单价:5}", "39.90"},
                    RenderCase{"crlf_and_controls_in_the_text", "a\r\nb\tc\rd", "a\nbc\nd"},
                    RenderCase{"no_fields", "只有文字", "只有文字"}),
    [](const testing::TestParamInfo<RenderCase>& info) { return std::string(info.param.name); });

TEST(PostTemplate, ControlCharactersInACellBecomeSpaces) {
    PostItem item = sampleItem();
    // Two control bytes, 0x01 and 0x1b, turn into one space each; the printable rest of the escape
    // sequence, "[31m", stays.
    item.cells[1] = std::string("a\x01") + gbk("标") + "\x1b[31m";
    EXPECT_EQ(rendered("<{标题}>", item), "<a 标 [31m>");
}

TEST(PostTemplate, ALengthNeverSplitsADoubleByteCharacter) {
    PostItem item = sampleItem();
    // Five characters are ten bytes in GBK. A limit of 3 counted in bytes would end inside the
    // second character; counted in characters it keeps six bytes.
    item.cells[1] = gbk("一二三四五");
    const std::string out = rendered("{标题:3}", item);
    EXPECT_EQ(out, "一二三…");
}

// Line and column count from 1, and the column counts characters, not bytes: in "标题：{价格}" three
// characters stand before the brace, so it is column 4, though they take six bytes in GBK. For a
// bad or unclosed field the place is its opening brace, even when the closing one is on the next
// line.
struct RefusalCase {
    const char* name;
    const char* templateText;
    int line;
    int column;
    const char* reasonPart;
};

class Refusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(Refusal, SaysWhereAndWhy) {
    auto parsed = PostTemplate::parse(gbk(GetParam().templateText));
    const auto* problem = std::get_if<TemplateProblem>(&parsed);
    // Stops the case here if the template was accepted, as the lines below dereference the
    // pointer.
    ASSERT_NE(problem, nullptr);
    EXPECT_EQ(problem->line, GetParam().line);
    EXPECT_EQ(problem->column, GetParam().column);
    EXPECT_NE(text::gbkToUtf8(problem->reason).find(GetParam().reasonPart), std::string::npos)
        << text::gbkToUtf8(problem->reason);
}

INSTANTIATE_TEST_SUITE_P(Cases, Refusal,
                         testing::Values(RefusalCase{"unknown_field", "标题：{价格}", 1, 4, "未知字段“{价格}”"},
                                         RefusalCase{"unknown_on_a_later_line", "{标题}\n佣金 {佣金率}", 2, 4,
                                                     "{佣金率}"},
                                         RefusalCase{"left_open", "{标题", 1, 1, "缺少“}”"},
                                         RefusalCase{"open_across_a_line", "{标题\n}", 1, 1, "缺少“}”"},
                                         RefusalCase{"lone_closing_brace", "ab}", 1, 3, "单独的“}”"},
                                         RefusalCase{"length_zero", "{标题:0}", 1, 1, "长度"},
                                         RefusalCase{"length_not_a_number", "{标题:abc}", 1, 1, "长度"},
                                         RefusalCase{"length_too_long", "{标题:10000}", 1, 1, "长度"},
                                         RefusalCase{"empty_name", "x{}", 1, 2, "未知字段"}),
                         [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST(PostsText, BlocksArePartedByAnEmptyLineAndEndAsTheTargetWants) {
    auto parsed = PostTemplate::parse(gbk("{序号}) {标题:2}\n{链接}\n"));
    const auto& postTemplate = std::get<PostTemplate>(parsed);
    // The rows differ in the link alone, so the output shows which row each block came from.
    std::vector<results::Row> rows(2, sampleItem().cells);
    rows[1][9] = "https://item.example/9";
    const auto items = posts::postItems(rows, {gbk("男装")}, "2027-01-04");
    ASSERT_EQ(items.size(), 2u);
    // One keyword was given for two rows; the row without one gets an empty keyword and is still
    // kept.
    EXPECT_EQ(items[1].keyword, "");
    // The template already ends in a line end, and that does not add a second empty line between
    // the blocks or at the end.
    EXPECT_EQ(text::gbkToUtf8(posts::postsText(postTemplate, items, posts::LineEnds::Lf)),
              "1) 夏季…\nhttps://item.example/3\n\n2) 夏季…\nhttps://item.example/9\n");
    EXPECT_EQ(text::gbkToUtf8(posts::postsText(postTemplate, items, posts::LineEnds::CrLf)),
              "1) 夏季…\r\nhttps://item.example/3\r\n\r\n2) 夏季…\r\nhttps://item.example/9\r\n");
    // No items give no text at all, not a lone line end.
    EXPECT_EQ(posts::postsText(postTemplate, {}, posts::LineEnds::Lf), "");
}

TEST(PostsText, TheBuiltInTemplateReadsWellInAGroup) {
    // The built-in text goes to the parser without gbk(), being in the parser's encoding already.
    auto parsed = PostTemplate::parse(posts::builtInTemplateText());
    ASSERT_TRUE(std::holds_alternative<PostTemplate>(parsed));
    // A single rendered item carries no line end after its last line.
    EXPECT_EQ(text::gbkToUtf8(std::get<PostTemplate>(parsed).render(sampleItem())),
              "夏季 纯棉T恤 男款\n单价：39.90元　佣金：15.96元（40.00%）\nhttps://item.example/3");
}

} // namespace
