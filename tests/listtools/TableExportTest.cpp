/*
 * Checks the text that a results list is exported as, in CSV and in JSON. The tests fill a
 * results::RowStore with GBK cells through gbkRow and rowWithTitle, hand it to listtools::tableCsv
 * or listtools::tableJson, and compare the answer with text built here. CSV is asked for as UTF-8
 * with a byte order mark and as GBK, and both expectations start from the same UTF-8 header. JSON
 * is parsed back where keys, order and values matter apart from layout; one test fixes the
 * complete text.
 */
#include "listtools/TableExport.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "results/RowStore.h"
#include "text/Codepage.h"

namespace {

using listtools::TableEncoding;
using results::Row;

// The UTF-8 byte order mark. It is expected once, ahead of the header, and only in the Utf8WithBom
// form.
const std::string kBom = "\xEF\xBB\xBF";
const std::string kUtf8Header = "序号,商品标题,月推广量,月销量,月支出佣金,剩余天数,单价,佣金,佣金比率,链接\r\n";

// A row whose cells are given in UTF-8 and stored as GBK, as the collector stores them.
Row gbkRow(const std::vector<std::string>& utf8Cells) {
    Row row;
    // Stops at the shorter of the two: surplus cells are dropped, and a short list leaves the
    // remaining cells as Row made them.
    for (std::size_t i = 0; i < utf8Cells.size() && i < row.size(); ++i)
        row[i] = text::gbk(utf8Cells[i]);
    return row;
}

// Ten plain cells with `field` in the title column.
Row rowWithTitle(const std::string& gbkTitle) {
    Row row = gbkRow({"1", "", "120", "35", "88.5", "12", "29.90", "4.49", "15.00", "http://item.example/?id=7"});
    // Set after gbkRow has converted the other cells, because the title is already GBK and a
    // second conversion would spoil it.
    row[results::kTitleColumn] = gbkTitle;
    return row;
}

TEST(TableCsv, EmptyListIsTheHeaderAloneWithBom) {
    results::RowStore list;
    EXPECT_EQ(listtools::tableCsv(list, TableEncoding::Utf8WithBom), kBom + kUtf8Header);
}

TEST(TableCsv, GbkHeaderHasNoBomAndGbkCaptions) {
    results::RowStore list;
    EXPECT_EQ(listtools::tableCsv(list, TableEncoding::Gbk), text::utf8ToGbk(kUtf8Header));
}

TEST(TableCsv, RowsFollowInListOrderWithAllTenColumns) {
    results::RowStore list;
    list.appendFilledRow(
        gbkRow({"1", "男装外套", "120", "35", "88.5", "12", "29.90", "4.49", "15.00", "http://a.example/1"}));
    list.appendFilledRow(gbkRow({"2", "女鞋", "7", "5", "1", "30", "20", "3", "50.00", "http://a.example/2"}));
    const std::string body = "1,男装外套,120,35,88.5,12,29.90,4.49,15.00,http://a.example/1\r\n"
                             "2,女鞋,7,5,1,30,20,3,50.00,http://a.example/2\r\n";

    // One body serves both checks: the GBK output must equal the UTF-8 text converted as a whole,
    // without the mark.
    EXPECT_EQ(listtools::tableCsv(list, TableEncoding::Utf8WithBom), kBom + kUtf8Header + body);
    EXPECT_EQ(listtools::tableCsv(list, TableEncoding::Gbk), text::utf8ToGbk(kUtf8Header + body));
}

TEST(TableCsv, FieldsAreQuotedOnlyWhenTheyMustBe) {
    struct Case {
        const char* name;
        std::string title;   // GBK, as the list holds it
        std::string written; // GBK, as the GBK record holds it
    };
    // A comma, quote, CR or LF gets the field quoted, and quotes inside it are doubled. For
    // example, say "hi" has 8 characters: doubling its two quotes gives 10, and the enclosing pair
    // makes 12. A lone quote therefore becomes four.
    const std::vector<Case> cases = {
        {"plain", text::gbk("夏季T恤"), text::gbk("夏季T恤")},
        {"comma", "a,b", "\"a,b\""},
        {"quote", "say \"hi\"", "\"say \"\"hi\"\"\""},
        {"lone quote", "\"", "\"\"\"\""},
        {"carriage return", "a\rb", "\"a\rb\""},
        {"line feed", "a\nb", "\"a\nb\""},
        {"CR LF", "a\r\nb", "\"a\r\nb\""},
        {"semicolon and tab stay bare", "a;b\tc", "a;b\tc"},
        {"leading and trailing spaces stay bare", " x ", " x "},
        {"empty", "", ""},
        {"full-width comma is not a separator", text::gbk("甲，乙"), text::gbk("甲，乙")},
        {"Chinese with a comma", text::gbk("男装,外套"), text::gbk("\"男装,外套\"")},
        // 0x95 0x5C: a GBK character whose trail byte is a backslash.
        {"backslash trail byte", std::string("\x95\x5C"), std::string("\x95\x5C")},
    };
    const std::string rest = ",120,35,88.5,12,29.90,4.49,15.00,http://item.example/?id=7\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        results::RowStore list;
        list.appendFilledRow(rowWithTitle(c.title));
        EXPECT_EQ(listtools::tableCsv(list, TableEncoding::Gbk),
                  text::utf8ToGbk(kUtf8Header) + "1," + c.written + rest);
        // The expected field is converted after quoting, so both encodings must decide alike which
        // fields to quote.
        EXPECT_EQ(listtools::tableCsv(list, TableEncoding::Utf8WithBom),
                  kBom + kUtf8Header + "1," + text::gbkToUtf8(c.written) + rest);
    }
}

// 0x30 is below the GBK trail bytes, which start at 0x40, and 0xFF is no lead byte, so a round
// trip through UTF-8 could not be relied on to give these bytes back.
TEST(TableCsv, GbkOutputKeepsTheCellBytesAsHeld) {
    results::RowStore list;
    // Bytes that are not valid GBK are passed through untouched in the GBK form.
    Row row = rowWithTitle(std::string("\x81\x30\xFF"));
    list.appendFilledRow(row);
    EXPECT_EQ(listtools::tableCsv(list, TableEncoding::Gbk),
              text::utf8ToGbk(kUtf8Header) +
                  "1,\x81\x30\xFF,120,35,88.5,12,29.90,4.49,15.00,http://item.example/?id=7\r\n");
}

TEST(TableJson, EmptyListIsAnEmptyArray) {
    results::RowStore list;
    EXPECT_EQ(nlohmann::json::parse(listtools::tableJson(list)), nlohmann::json::array());
}

TEST(TableJson, OneObjectPerRowWithCaptionKeysInColumnOrder) {
    results::RowStore list;
    const std::vector<std::string> first = {"1",  "男装\"外套\"\\", "120",  "35",    "88.5",
                                            "12", "29.90",          "4.49", "15.00", "http://a.example/?a=1&b=2"};
    // The last cell is empty: its key must still be written, with an empty string as the value.
    const std::vector<std::string> second = {"2", "line\r\nbreak\ttab", "7", "5", "1", "30", "20", "3", "50.00", ""};
    list.appendFilledRow(gbkRow(first));
    list.appendFilledRow(gbkRow(second));
    const std::vector<std::string> captions = {"序号",     "商品标题", "月推广量", "月销量",   "月支出佣金",
                                               "剩余天数", "单价",     "佣金",     "佣金比率", "链接"};

    const std::string written = listtools::tableJson(list);
    // ordered_json keeps the keys as they were written; plain json sorts them, and the column
    // order could not be checked.
    const nlohmann::ordered_json parsed = nlohmann::ordered_json::parse(written);

    ASSERT_TRUE(parsed.is_array());
    // Has to end the test on failure, because the loop below indexes parsed, which is const and
    // cannot grow to hold a missing row.
    ASSERT_EQ(parsed.size(), 2u);
    const std::vector<std::vector<std::string>> expected = {first, second};
    for (std::size_t row = 0; row < expected.size(); ++row) {
        SCOPED_TRACE(row);
        ASSERT_TRUE(parsed[row].is_object());
        std::vector<std::string> keys;
        for (const auto& item : parsed[row].items()) {
            keys.push_back(item.key());
            // Cells that look like numbers, such as 120, must arrive as strings too;
            // get<std::string>() below throws for other types.
            ASSERT_TRUE(item.value().is_string());
        }
        EXPECT_EQ(keys, captions);
        for (std::size_t column = 0; column < captions.size(); ++column)
            EXPECT_EQ(parsed[row][captions[column]].get<std::string>(), expected[row][column]);
    }
    // Written as UTF-8 text, not as \u escapes of the Chinese characters.
    EXPECT_NE(written.find("男装"), std::string::npos);
}

// The stray byte 0xFF turns into one question mark, so the title is written as "ok?" and its
// closing quote survives.
TEST(TableJson, InvalidGbkBecomesAReplacementNotAFailure) {
    results::RowStore list;
    list.appendFilledRow(rowWithTitle(std::string("ok\xFF")));
    // The whole text, so a byte dropped or added anywhere shows.
    EXPECT_EQ(listtools::tableJson(list), "[\n"
                                          "  {\n"
                                          "    \"序号\": \"1\",\n"
                                          "    \"商品标题\": \"ok?\",\n"
                                          "    \"月推广量\": \"120\",\n"
                                          "    \"月销量\": \"35\",\n"
                                          "    \"月支出佣金\": \"88.5\",\n"
                                          "    \"剩余天数\": \"12\",\n"
                                          "    \"单价\": \"29.90\",\n"
                                          "    \"佣金\": \"4.49\",\n"
                                          "    \"佣金比率\": \"15.00\",\n"
                                          "    \"链接\": \"http://item.example/?id=7\"\n"
                                          "  }\n"
                                          "]\n");
}

} // namespace
