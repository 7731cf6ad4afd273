// What the table outputs make of cells that a spreadsheet could run: the formula rule itself,
// CSV, JSON and the link export with hostile titles, and the workbook read back by openpyxl.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "listtools/LinkExport.h"
#include "listtools/SpreadsheetCell.h"
#include "listtools/TableExport.h"
#include "listtools/TableWorkbook.h"
#include "os/PathText.h"
#include "os/WholeFile.h"
#include "results/RowStore.h"
#include "support/Environment.h"
#include "support/HostileTitles.h"
#include "support/TempDir.h"
#include "support/WorkbookReader.h"
#include "text/Codepage.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Two rules side by side. A plain number has an optional minus, no needless leading zero, digits
// on both sides of any point, and 15 digits are accepted where 16 are not. A quote goes before a
// cell that starts with =, +, -, @, tab or carriage return, unless it is a plain number: "-5"
// stays as it is, while "-" and "-1+2" get the quote.
TEST(SpreadsheetCell, PlainNumbersAndFormulaStarts) {
    struct Case {
        const char* cell;
        bool plainNumber;
        const char* safe; // as CSV and the clipboard carry it
    };
    const Case cases[] = {
        {"0", true, "0"},
        {"12", true, "12"},
        {"-5", true, "-5"},
        {"29.90", true, "29.90"},
        {"0.5", true, "0.5"},
        {"-0.25", true, "-0.25"},
        {"123456789012345", true, "123456789012345"},
        {"1234567890123456", false, "1234567890123456"}, // more than a double holds exactly
        {"007", false, "007"},                           // an identifier, not a number
        {"1e5", false, "1e5"},
        {".5", false, ".5"},
        {"1.", false, "1."},
        {"30.00%", false, "30.00%"},
        {"", false, ""},
        {"-", false, "'-"},
        {"+1", false, "'+1"},
        {"-1+2", false, "'-1+2"},
        {"=1+1", false, "'=1+1"},
        {"=cmd|' /C calc'!A0", false, "'=cmd|' /C calc'!A0"},
        {"@SUM(1)", false, "'@SUM(1)"},
        {"\t=1", false, "'\t=1"},
        {"\r=1", false, "'\r=1"},
        {" =1", false, " =1"}, // only the first character counts
        {"a=1", false, "a=1"},
        {"\n=1", false, "\n=1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(listtools::isPlainNumber(c.cell), c.plainNumber) << c.cell;
        // Cells that are neither numbers nor formula starts, such as "007" or "30.00%", must come
        // back unchanged, so the two results are checked independently.
        EXPECT_EQ(listtools::formulaSafeCell(c.cell), c.safe) << c.cell;
    }
    // GBK lead bytes are never taken for a formula start, and the rule looks at bytes only.
    const std::string chinese = text::gbk("=男装");
    EXPECT_EQ(listtools::formulaSafeCell(chinese), "'" + chinese);
    // An equals sign after the first character does not matter, in GBK text as in "a=1".
    EXPECT_EQ(listtools::formulaSafeCell(text::gbk("男装=1")), text::gbk("男装=1"));
}

// The hostile items as the list holds them after a run.
void fillHostileRows(results::RowStore& list) {
    // Numbers run from 1 in the order of hostileItems(), so list row i belongs to item i. The
    // tests below rely on that. The fixed cells, such as "3.25" and "19.90", are repeated in their
    // expectations and must be changed together with them.
    int number = 0;
    for (const testsupport::HostileItem& item : testsupport::hostileItems()) {
        ++number;
        list.appendFilledRow({std::to_string(number), text::gbk(item.shownTitle), std::to_string(number), "12", "3.25",
                              "30", "19.90", "1.5", "20", text::gbk(item.link)});
    }
}

// Builds the expected file by hand from the same items, without calling formulaSafeCell, so a
// mistake in that function cannot hide in the expectation.
TEST(HostileTitles, CsvPutsAQuoteBeforeEveryFormulaAndLeavesTheRestAlone) {
    results::RowStore list;
    fillHostileRows(list);
    // Begins with the three bytes of the UTF-8 byte order mark, followed by the ten captions.
    std::string expected = "\xEF\xBB\xBF序号,商品标题,月推广量,月销量,月支出佣金,剩余天数,单价,佣金,佣金比率,链接\r\n";
    const auto field = [](const std::string& cell) {
        return cell.find_first_of(",\"\r\n") == std::string::npos ? cell : "\"" + cell + "\"";
    };
    int number = 0;
    for (const testsupport::HostileItem& item : testsupport::hostileItems()) {
        ++number;
        const std::string title = std::string(item.shownTitle);
        // "-5" is exempt although it starts with a minus, because it is a plain number and has to
        // stay one in the spreadsheet.
        const bool formula = title != "-5" && (title[0] == '=' || title[0] == '+' || title[0] == '-' ||
                                               title[0] == '@' || title[0] == '\t');
        const std::string link = item.link;
        // The quote is put on before field() wraps the cell, so it ends up inside the CSV quotes:
        // a title =A(1,2) would be written as "'=A(1,2)". The other way round, the cell would no
        // longer start with the CSV quote.
        expected += std::to_string(number) + "," + field((formula ? "'" : "") + title) + "," + std::to_string(number) +
                    ",12,3.25,30,19.90,1.5,20," + (link[0] == '=' ? "'" : "") + link + "\r\n";
    }
    EXPECT_EQ(listtools::tableCsv(list, listtools::TableEncoding::Utf8WithBom), expected);
    // The GBK file has the same content without the mark, so the first three bytes are cut off
    // before converting.
    EXPECT_EQ(listtools::tableCsv(list, listtools::TableEncoding::Gbk), text::utf8ToGbk(expected.substr(3)));
}

// Neither format gets the protecting quote that CSV has: readers of the JSON and of the link file
// need the exact text, even where it starts with an equals sign.
TEST(HostileTitles, JsonAndLinksCarryTheTextsUnchanged) {
    results::RowStore list;
    fillHostileRows(list);
    const std::string written = listtools::tableJson(list);
    // JSON escapes control characters; none reaches the file raw.
    EXPECT_EQ(written.find('\x1b'), std::string::npos);
    EXPECT_EQ(written.find('\x07'), std::string::npos);
    // Proves that the escape character was written as an escape sequence and not dropped, which
    // the two checks above would also accept.
    EXPECT_NE(written.find("\\u001b[2J"), std::string::npos);
    const json rows = json::parse(written);
    ASSERT_EQ(rows.size(), testsupport::hostileItems().size());
    std::string links;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Comparing by index works because the JSON array keeps the order of the rows.
        EXPECT_EQ(rows[i]["商品标题"], testsupport::hostileItems()[i].shownTitle);
        EXPECT_EQ(rows[i]["链接"], testsupport::hostileItems()[i].link);
        links += std::string(testsupport::hostileItems()[i].link) + "\r\n";
    }
    EXPECT_EQ(listtools::linkExportText(list), links);
}

// Returns a null value if the reader delivers nothing, so callers must assert is_object() before
// they look inside. The second argument is passed on to the reader and selects what it reports;
// empty leaves its default.
json readBack(const fs::path& path, const std::string& rows = {}) {
    const std::optional<std::string> read = testsupport::readWorkbookAsJson(path, rows);
    if (!read)
        return json();
    return json::parse(*read);
}

// A workbook stores a type with each cell, so text starting with = can be kept as a string without
// the quote that CSV needs. The test reads the saved file back through openpyxl, and so checks
// what another program sees and not what the writer intended.
TEST(TableWorkbook, HostileTitlesAreStringsNumbersAreNumbersHeaderIsBoldAndFrozen) {
    testsupport::TempDir dir;
    results::RowStore list;
    fillHostileRows(list);
    const fs::path path = dir.path() / "表格.xlsx";
    ASSERT_TRUE(listtools::writeTableWorkbook(list, path));

    const json book = readBack(path);
    ASSERT_TRUE(book.is_object()) << "openpyxl could not read the workbook";
    EXPECT_EQ(book["sheets"], 1);
    EXPECT_EQ(book["freeze"], "A2");
    // The filter range covers the caption row as well, so it ends at the row count plus one: three
    // rows would give A1:J4.
    EXPECT_EQ(book["autofilter"], "A1:J" + std::to_string(list.rowCount() + 1));
    const json& rows = book["rows"];
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(list.rowCount() + 1));

    const char* captions[] = {"序号",     "商品标题", "月推广量", "月销量",   "月支出佣金",
                              "剩余天数", "单价",     "佣金",     "佣金比率", "链接"};
    for (int column = 0; column < 10; ++column) {
        EXPECT_EQ(rows[0][column]["value"], captions[column]);
        EXPECT_EQ(rows[0][column]["type"], "s");
        EXPECT_TRUE(rows[0][column]["bold"].get<bool>());
    }
    for (std::size_t i = 0; i < testsupport::hostileItems().size(); ++i) {
        const testsupport::HostileItem& item = testsupport::hostileItems()[i];
        // Row 0 of the sheet data is the caption row, so item i is found at i + 1.
        const json& row = rows[i + 1];
        SCOPED_TRACE(item.what);
        EXPECT_EQ(row[0]["type"], "n");
        EXPECT_EQ(row[0]["value"], static_cast<int>(i + 1));
        EXPECT_FALSE(row[1]["bold"].get<bool>());
        // The one title that is a plain number becomes a number cell, by the same exemption as in
        // the CSV.
        if (std::string(item.shownTitle) == "-5") {
            EXPECT_EQ(row[1]["type"], "n");
            EXPECT_EQ(row[1]["value"], -5);
        } else {
            // A string, never a formula and without a quote put before it.
            EXPECT_EQ(row[1]["type"], "s");
            // The expected text goes through workbookStoredText because the titles include control
            // characters, which a workbook cannot hold as they are.
            EXPECT_EQ(row[1]["value"], testsupport::workbookStoredText(item.shownTitle));
        }
        EXPECT_EQ(row[4]["type"], "n");
        EXPECT_DOUBLE_EQ(row[4]["value"].get<double>(), 3.25);
        // The list holds "19.90". As a number it loses the trailing zero, so the value is compared
        // and not the text.
        EXPECT_EQ(row[6]["value"].get<double>(), 19.9);
        EXPECT_EQ(row[9]["value"], item.link);
        EXPECT_EQ(row[9]["type"], "s");
        const std::string link = item.link;
        // Links that do not start with http must stay plain text. Making them clickable would turn
        // arbitrary list content into something a click can open.
        if (link.starts_with("http"))
            EXPECT_EQ(row[9]["link"], link);
        else
            EXPECT_TRUE(row[9]["link"].is_null());
    }
    // Widths fit the texts: room for a caption and its filter button, and for the longest
    // title (18 characters) and link (21).
    const json& widths = book["widths"];
    // The upper bounds matter too: without them, a writer that gave all columns one large width
    // would pass.
    EXPECT_GE(widths[0].get<double>(), 7.0);
    EXPECT_LT(widths[0].get<double>(), 10.0);
    EXPECT_GE(widths[1].get<double>(), 18.0);
    EXPECT_GE(widths[9].get<double>(), 21.0);
    EXPECT_LT(widths[9].get<double>(), 25.0);
}

// Turning these cells into numbers would change them: "007" would lose its zeros, "1e5" would
// become 100000, and 16 digits may be rounded. "0.5" and "-0" do count as numbers, and the empty
// cell is read back with no value. Column 4 is missing from the loop because an empty cell is no
// string.
TEST(TableWorkbook, TextCellsThatLookLikeNumbersStayText) {
    testsupport::TempDir dir;
    results::RowStore list;
    list.appendFilledRow({"1", "007", "1e5", "30.00%", "", "1234567890123456", "0.5", "-0", "", "ftp://item.example/"});
    const fs::path path = dir.path() / "text.xlsx";
    ASSERT_TRUE(listtools::writeTableWorkbook(list, path));
    const json book = readBack(path);
    ASSERT_TRUE(book.is_object());
    const json& row = book["rows"][1];
    for (const int column : {1, 2, 3, 5, 9})
        EXPECT_EQ(row[column]["type"], "s") << column;
    EXPECT_EQ(row[1]["value"], "007");
    EXPECT_EQ(row[5]["value"], "1234567890123456");
    EXPECT_TRUE(row[4]["value"].is_null());
    EXPECT_EQ(row[6]["type"], "n");
    EXPECT_EQ(row[6]["value"], 0.5);
    EXPECT_EQ(row[7]["type"], "n");
    EXPECT_TRUE(row[9]["link"].is_null()); // only http and https links are made clickable
    EXPECT_EQ(book["hyperlinks"], 0);
}

TEST(TableWorkbook, LinksPastTheLimitArePlainText) {
    testsupport::TempDir dir;
    results::RowStore list;
    // Two rows more than the limit, so that rows on both sides of it exist. Writing more links
    // must neither fail nor drop the rows past it.
    const int rows = listtools::kMostHyperlinks + 2;
    for (int row = 0; row < rows; ++row)
        list.appendFilledRow(
            {std::to_string(row + 1), "t", "", "", "", "", "", "", "", "http://item.example/" + std::to_string(row)});
    const fs::path path = dir.path() / "many.xlsx";
    ASSERT_TRUE(listtools::writeTableWorkbook(list, path));
    const json links = readBack(path, "hyperlinks");
    ASSERT_TRUE(links.is_object());
    // The first 65,530 data rows (sheet rows 2 to 65,531) have their links; the last two not.
    EXPECT_EQ(links["hyperlinks"], listtools::kMostHyperlinks);
    // The caption row shifts everything by one: the last linked data row, 65,530, lies in sheet
    // row 65,531. A limit that was off by one would show up here as J65530 or J65532 at the end.
    EXPECT_EQ(links["refs"], (json{"J65530", "J65531"}));
}

// TMPDIR set for the life of the object, then back to what it was.
class TemporaryFolderSetting {
public:
    explicit TemporaryFolderSetting(const fs::path& folder) {
        // The value is copied into a string at once, since the pointer from getenv may become
        // invalid when the variable is set below. An unset variable leaves m_before empty, which
        // differs from one set to an empty text.
        if (const char* value = std::getenv("TMPDIR"))
            m_before = value;
        testsupport::setEnvironmentVariable("TMPDIR", os::utf8Path(folder));
    }
    ~TemporaryFolderSetting() {
        // A variable that was not set before is removed again and not left empty, as programs may
        // treat the two differently.
        if (m_before)
            testsupport::setEnvironmentVariable("TMPDIR", *m_before);
        else
            testsupport::unsetEnvironmentVariable("TMPDIR");
    }
    // Not copyable, because a copy would restore the variable a second time when it is destroyed,
    // possibly over a newer setting.
    TemporaryFolderSetting(const TemporaryFolderSetting&) = delete;
    TemporaryFolderSetting& operator=(const TemporaryFolderSetting&) = delete;

private:
    std::optional<std::string> m_before;
};

TEST(TableWorkbook, IsBuiltAndSavedUnderChineseFolderNames) {
    // The workbook is built in the folder for temporary files, which on Windows lies in the
    // user's own folder, often named in Chinese, and saved wherever the user chose.
    testsupport::TempDir dir;
    const fs::path userFolder = dir.path() / fs::path(u8"用户");
    const fs::path temporary = userFolder / fs::path(u8"临时 文件");
    ASSERT_TRUE(fs::create_directories(temporary));
    results::RowStore list;
    list.appendFilledRow({"1", text::gbk("连衣裙"), "", "", "", "", "19.9", "", "", "http://item.example/1"});
    const fs::path path = userFolder / fs::path(u8"表格.xlsx");
    // Declared outside the block so that the result is checked after the old TMPDIR is back. The
    // reader then runs with the normal setting too.
    bool written = false;
    {
        const TemporaryFolderSetting setting(temporary);
        // Makes sure that the setting took effect. Otherwise the workbook would be built
        // elsewhere, and the final check for an empty folder would prove nothing. The folder must
        // already exist, because temp_directory_path reports an error for a missing one.
        ASSERT_EQ(fs::temp_directory_path(), temporary);
        written = listtools::writeTableWorkbook(list, path);
    }
    ASSERT_TRUE(written);
    const json book = readBack(path);
    ASSERT_TRUE(book.is_object()) << "openpyxl could not read the workbook";
    ASSERT_EQ(book["rows"].size(), 2u);
    EXPECT_EQ(book["rows"][1][1]["value"], "连衣裙");
    EXPECT_EQ(book["rows"][1][6]["value"], 19.9);
    // Built there and taken away once saved.
    EXPECT_TRUE(fs::is_empty(temporary));
}

// Two causes of failure: the target name belongs to a folder, and the target's parent folder does
// not exist. Both calls must return false without throwing, and an unrelated file in the same
// folder must keep its content.
TEST(TableWorkbook, AFailedWriteLeavesTheFileAsItWasAndNoTemporaryFile) {
    testsupport::TempDir dir;
    results::RowStore list;
    fillHostileRows(list);
    const fs::path kept = dir.path() / "kept.xlsx";
    ASSERT_TRUE(os::writeWholeFile(kept, "before"));
    // A folder in the way of the target: the rename cannot replace it.
    const fs::path blocked = dir.path() / "blocked.xlsx";
    fs::create_directory(blocked);
    EXPECT_FALSE(listtools::writeTableWorkbook(list, blocked));
    EXPECT_FALSE(listtools::writeTableWorkbook(list, dir.path() / "missing" / "t.xlsx"));
    EXPECT_TRUE(fs::is_directory(blocked));
    EXPECT_EQ(os::readWholeFile(kept), "before");
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no defined order, so the two names are sorted before the comparison.
    // A temporary file left behind would appear as a third name.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"blocked.xlsx", "kept.xlsx"}));
}

} // namespace
