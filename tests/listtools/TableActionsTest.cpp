#include "listtools/TableActions.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/TempDir.h"
#include "listtools/TableExport.h"
#include "os/WholeFile.h"
#include "results/RowStore.h"
#include "text/Codepage.h"

namespace {

namespace fs = std::filesystem;
using listtools::TableAction;

struct LinkCase {
    const char* name;
    const char* cell; // UTF-8; the list holds it as GBK
    const char* link; // UTF-8; nullptr: not a web address
};

const LinkCase kLinkCases[] = {
    {"http", "http://item.example/item.htm?id=7", "http://item.example/item.htm?id=7"},
    {"https in upper case", "HTTPS://Item.Example/X?Y=Z", "https://item.example/X?Y=Z"},
    {"surrounding white space", " \t http://item.example/a \r\n", "http://item.example/a"},
    {"scheme-less", "//item.example/a?b=c", "https://item.example/a?b=c"},
    {"Chinese query kept", "http://item.example/?q=男装", "http://item.example/?q=男装"},
    {"port kept", "http://item.example:8080/a", "http://item.example:8080/a"},
    {"IPv6 host", "http://[::1]:18080/a", "http://[::1]:18080/a"},
    {"host alone", "https://item.example", "https://item.example"},
    {"empty", "", nullptr},
    {"spaces only", "   ", nullptr},
    {"file", "file:///etc/passwd", nullptr},
    {"script", "javascript:alert(1)", nullptr},
    {"no host", "http:///item", nullptr},
    {"no scheme", "item.example/a", nullptr},
    {"program path", "/usr/bin/xterm", nullptr},
    {"windows program", "C:\\Windows\\System32\\cmd.exe", nullptr},
    {"ftp", "ftp://item.example/a", nullptr},
    {"user part", "http://me:secret@item.example/a", nullptr},
    {"bad port", "http://item.example:0/a", nullptr},
    {"space inside host", "http://item example/a", nullptr},
};

class WebLinkTest : public ::testing::TestWithParam<LinkCase> {};

TEST_P(WebLinkTest, IsTheWebAddressOrNothing) {
    const LinkCase& c = GetParam();
    const std::optional<std::string> link = listtools::webLink(text::gbk(c.cell));
    if (c.link == nullptr) {
        EXPECT_FALSE(link.has_value()) << text::gbkToUtf8(link.value_or(""));
    } else {
        ASSERT_TRUE(link.has_value());
        EXPECT_EQ(text::gbkToUtf8(*link), c.link);
    }
}

INSTANTIATE_TEST_SUITE_P(Cells, WebLinkTest, ::testing::ValuesIn(kLinkCases),
                         [](const ::testing::TestParamInfo<LinkCase>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

results::Row gbkRow(const std::vector<std::string>& utf8Cells) {
    results::Row row;
    for (std::size_t i = 0; i < utf8Cells.size() && i < row.size(); ++i)
        row[i] = text::gbk(utf8Cells[i]);
    return row;
}

TEST(TabSeparatedRows, RowsAsASpreadsheetPastesThem) {
    results::RowStore list;
    list.appendFilledRow(gbkRow({"1", "两行\r\n标题", "", "", "", "", "", "", "", "http://a.example/"}));
    list.appendFilledRow(gbkRow({"2", "夹克\t\"制表\"", "3", "-4", "5", "6", "7", "8", "9%", "http://b.example/"}));
    list.appendFilledRow(gbkRow({"3", "=1+1", "+5", "@x", "-", "6", "7", "8", "9%", "http://c.example/"}));

    // In the order asked for, a row out of the list skipped; a formula start gets "'" (a plain
    // number such as -4 does not), a cell with a line break, tab or quote is quoted.
    const std::string expected = "3\t'=1+1\t'+5\t'@x\t'-\t6\t7\t8\t9%\thttp://c.example/\n"
                                 "1\t\"两行\r\n标题\"\t\t\t\t\t\t\t\thttp://a.example/\n"
                                 "2\t\"夹克\t\"\"制表\"\"\"\t3\t-4\t5\t6\t7\t8\t9%\thttp://b.example/\n";
    EXPECT_EQ(text::gbkToUtf8(listtools::tabSeparatedRows(list, {2, 0, 7, 1, -1})), expected);
    EXPECT_EQ(listtools::tabSeparatedRows(list, {}), "");
}

TEST(TableActions, OfferedByWhatIsUnderThePointerAndSelected) {
    struct Case {
        TableAction action;
        bool offered[2][2]; // [row under the pointer][rows selected]
    };
    const Case cases[] = {
        {TableAction::CopyLink, {{false, false}, {true, true}}},
        {TableAction::CopyTitle, {{false, false}, {true, true}}},
        {TableAction::CopyRows, {{false, true}, {false, true}}},
        {TableAction::CopyPosts, {{false, true}, {false, true}}},
        {TableAction::OpenLink, {{false, false}, {true, true}}},
        {TableAction::ExportTable, {{true, true}, {true, true}}},
        {TableAction::ExportPosts, {{true, true}, {true, true}}},
    };
    for (const Case& c : cases)
        for (const bool under : {false, true})
            for (const bool selected : {false, true})
                EXPECT_EQ(listtools::tableActionOffered(c.action, under, selected), c.offered[under][selected])
                    << text::gbkToUtf8(listtools::tableActionCaption(c.action)) << " under " << under << " selected "
                    << selected;
}

TEST(TableActions, MenuInItsOrderWithSeparatorsBeforeOpenAndExport) {
    std::string menu;
    for (const TableAction action : listtools::kTableActions)
        menu += std::string(listtools::separatorBefore(action) ? "|" : "") +
                text::gbkToUtf8(listtools::tableActionCaption(action)) + ";";
    EXPECT_EQ(menu, "复制链接;复制标题;复制选中行;复制为文案;|在浏览器中打开链接;|导出表格…;导出文案…;");
}

class TableFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_list.appendFilledRow(gbkRow(
            {"1", "夹克, \"长款\"", "12", "345", "150", "20", "99.00", "10", "30.00%", "http://item.example/?id=1"}));
        m_list.appendFilledRow(gbkRow({"2", "=cmd", "1", "2", "3", "4", "5", "6", "7%", ""}));
    }

    testsupport::TempDir m_dir;
    results::RowStore m_list;
};

TEST_F(TableFileTest, CsvIsTheTableInUtf8WithByteOrderMark) {
    const std::string expected = "\xEF\xBB\xBF"
                                 "序号,商品标题,月推广量,月销量,月支出佣金,剩余天数,单价,佣金,佣金比率,链接\r\n"
                                 "1,\"夹克, \"\"长款\"\"\",12,345,150,20,99.00,10,30.00%,http://item.example/?id=1\r\n"
                                 "2,'=cmd,1,2,3,4,5,6,7%,\r\n";
    for (const char* name : {"表格.csv", "表格.txt", "表格"}) {
        const fs::path file = m_dir.path() / fs::u8path(name);
        ASSERT_TRUE(listtools::writeTableFile(m_list, file)) << name;
        EXPECT_EQ(os::readWholeFile(file).value_or("<missing>"), expected) << name;
    }
}

TEST_F(TableFileTest, XlsxNameInAnyCaseGetsAWorkbook) {
    const fs::path file = m_dir.path() / "table.XLSX";
    ASSERT_TRUE(listtools::writeTableFile(m_list, file));
    // A workbook is a zip archive.
    EXPECT_EQ(os::readWholeFile(file).value_or("").substr(0, 2), "PK");
    const std::vector<listtools::TableFileType> types = listtools::tableFileTypes();
    ASSERT_EQ(types.size(), 2u);
    EXPECT_EQ(types[0].suffix, "csv");
    EXPECT_EQ(types[1].suffix, "xlsx");
}

TEST_F(TableFileTest, MissingFolderFailsAndLeavesNothing) {
    const fs::path folder = m_dir.path() / "gone";
    EXPECT_FALSE(listtools::writeTableFile(m_list, folder / "t.csv"));
    EXPECT_FALSE(fs::exists(folder));
}

} // namespace
