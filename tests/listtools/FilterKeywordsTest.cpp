// The filter keyword fetch runs on a worker thread.
// Test labels: threads
#include "listtools/FilterKeywords.h"

#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <httplib.h>

#include "os/WholeFile.h"
#include "support/RecordingWindow.h"
#include "support/RecordingServer.h"
#include "support/TempDir.h"
#include "text/Codepage.h"

namespace {

using results::Box;
using testsupport::RecordingServer;
using testsupport::RecordingWindow;
using testsupport::TempDir;

// Put into both the box and the file before a fetch. It differs from the bodies the servers here
// send, so a wrongly stored reply, or a list wrongly left in place, shows up in the comparison.
const std::string kOldList = "old|list";

/// Answers and closes the connection, so that stopping the server does not wait out the
/// keep-alive of a connection the client keeps for reuse.
void answer(httplib::Response& response, const std::string& body, int status = 200) {
    response.status = status;
    response.set_header("Connection", "close");
    response.set_content(body, "text/plain");
}

// Binary mode keeps CR LF and NUL bytes as given. The parent folder must already exist, because
// ofstream does not create one and nothing here reports the failed open.
void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// ---- start-up load -------------------------------------------------------------------------

struct LoadCase {
    const char* name;
    std::optional<std::string> file; // nullopt: no file
    // Expected box text after the load, in GBK bytes.
    std::string box;
    listtools::LoadOutcome outcome = listtools::LoadOutcome::Loaded;
};

// The two NUL cases pass an explicit length, since building a string from the bare literal would
// stop at the NUL and the case would test nothing. The six bytes of "a|b\0|c" must load as "a|b",
// and a NUL in first place must give an empty box while still counting as Loaded. Rows that name
// no outcome rely on the Loaded default.
const LoadCase kLoadCases[] = {
    {"NoFile", std::nullopt, "", listtools::LoadOutcome::NoFile},
    {"EmptyFile", std::string(), ""},
    {"ThreeKeywords", std::string("a|b|c"), "a|b|c"},
    {"GbkAndLineBreaksUnchanged", text::gbk("男装|女装\r\n童装|") + "\n", text::gbk("男装|女装\r\n童装|") + "\n"},
    {"CutAtNul", std::string("a|b\0|c", 6), "a|b"},
    {"NulFirst", std::string("\0a", 2), ""},
};

class FilterKeywordLoadTest : public testing::TestWithParam<LoadCase> {};

TEST_P(FilterKeywordLoadTest, FillsTheBoxFromTheFile) {
    const LoadCase& c = GetParam();
    TempDir dir;
    // The folder is made for the NoFile row too, so that row tests a missing file only; a missing
    // folder has its own test.
    std::filesystem::create_directory(dir.path() / "data");
    if (c.file)
        writeFile(dir.path() / "data" / "filtration.ini", *c.file);
    RecordingWindow window;
    // The box starts with a prompt text, so the rows expecting an empty box prove that the load
    // clears it and does not merely leave it untouched.
    window.setBoxText(Box::FilterKeywords, text::gbk("【重要】请点击下方【在线获取】按钮！"));

    EXPECT_EQ(listtools::loadFilterKeywords(window, dir.path()), c.outcome);

    EXPECT_EQ(window.boxText(Box::FilterKeywords), c.box);
    // The load reads only: a missing file stays missing.
    EXPECT_EQ(std::filesystem::exists(dir.path() / "data" / "filtration.ini"), c.file.has_value());
}

INSTANTIATE_TEST_SUITE_P(Table, FilterKeywordLoadTest, testing::ValuesIn(kLoadCases),
                         [](const testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

// Here even the data folder is absent. The outcome must be the same NoFile as for a missing file,
// and the load must not create the folder on the way.
TEST(FilterKeywordLoad, MissingDataFolderGivesEmptyBoxAndCreatesNothing) {
    TempDir dir;
    RecordingWindow window;
    window.setBoxText(Box::FilterKeywords, "prompt");
    EXPECT_EQ(listtools::loadFilterKeywords(window, dir.path()), listtools::LoadOutcome::NoFile);
    EXPECT_EQ(window.boxText(Box::FilterKeywords), "");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "data"));
}

TEST(FilterKeywordLoad, AFileThatCannotBeReadGivesAnEmptyBoxAndSaysSo) {
    // A folder in the file's place cannot be read, whoever runs the program.
    TempDir dir;
    // This makes a directory that bears the file's name, so the path exists but cannot be read as
    // a file. That separates Unreadable from NoFile.
    std::filesystem::create_directories(dir.path() / "data" / "filtration.ini");
    RecordingWindow window;
    window.setBoxText(Box::FilterKeywords, "prompt");
    EXPECT_EQ(listtools::loadFilterKeywords(window, dir.path()), listtools::LoadOutcome::Unreadable);
    EXPECT_EQ(window.boxText(Box::FilterKeywords), "");
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "data" / "filtration.ini"));
}

// ---- splitting count -----------------------------------------------------------------------

TEST(FilterKeywordCount, FollowsTheSplittingRule) {
    // A separator ends a piece, and a trailing one opens no further piece: "a|b|" counts 2, "|"
    // counts 1 and "||" counts 2. Empty pieces before a separator do count, so "|a" gives 2 and
    // "a||b" gives 3. Line breaks do not split. In "\x81|b" the pipe byte is the trail byte of a
    // double-byte character, so the whole text is one piece.
    const std::pair<std::string, int> cases[] = {
        {"", 0},  {"a", 1},  {"a|b|c", 3},  {"a|b|", 2},    {"|a", 2},     {"a||b", 3},
        {"|", 1}, {"||", 2}, {"a\r\nb", 1}, {"a|b\r\n", 2}, {"\x81|b", 1}, {text::gbk("男装|女装"), 2},
    };
    for (const auto& [list, count] : cases)
        EXPECT_EQ(listtools::countFilterKeywords(list), count) << list;
}

// ---- fetch against a loopback server ---------------------------------------------------------

struct FetchCase {
    const char* name;
    int status;
    std::string body;
    std::string box; // expected box and file content
    // Only the digits; the test puts the status wording around them.
    std::string countText;
};

// The NUL row is eight bytes long, and what follows the NUL is dropped before storing and
// counting: the box gets "a|b" and the count is 2, not 4. Empty replies are successes that store
// an empty list, which must overwrite the old one.
const FetchCase kFetchCases[] = {
    {"ThreeKeywords", 200, "a|b|c", "a|b|c", "3"},
    {"TrailingSeparator", 200, "a|b|", "a|b|", "2"},
    {"NulInBody", 200, std::string("a|b\0|c|d", 8), "a|b", "2"},
    {"EmptyBody", 200, "", "", "0"},
    {"TrailingLineBreakKept", 200, "x|y\r\n", "x|y\r\n", "2"},
    {"GbkKeywords", 200, text::gbk("男装|女装|童装"), text::gbk("男装|女装|童装"), "3"},
    {"NoContentIsSuccess", 204, "", "", "0"},
};

class FilterKeywordFetchTest : public testing::TestWithParam<FetchCase> {};

TEST_P(FilterKeywordFetchTest, StoresTheListInBoxAndFileAndCountsIt) {
    const FetchCase& c = GetParam();
    RecordingServer server(
        [&](const httplib::Request&, httplib::Response& response) { answer(response, c.body, c.status); });
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "data");
    // File and box both start with the old list, so the empty-body rows can pass only if the fetch
    // really overwrites both.
    writeFile(dir.path() / "data" / "filtration.ini", kOldList);
    RecordingWindow window;
    window.setBoxText(Box::FilterKeywords, kOldList);

    EXPECT_EQ(listtools::fetchFilterKeywords(window, dir.path(), server.baseUrl()), listtools::FetchOutcome::Stored);

    // An ASSERT, because the next line indexes the first request and must not run on an empty
    // list.
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].target, "/keywords/guolv.txt");
    EXPECT_EQ(window.boxText(Box::FilterKeywords), c.box);
    EXPECT_EQ(os::readWholeFile(dir.path() / "data" / "filtration.ini"), c.box);
    // The complete history is compared, so a missing, extra or reordered text fails the test, not
    // only a wrong final one.
    EXPECT_EQ(window.statusHistory(0),
              (std::vector<std::string>{text::gbk("无任务"), text::gbk("正在获取过滤关键词，请稍候......"),
                                        text::gbk("获取过滤关键词完成！")}));
    EXPECT_EQ(window.statusText(1), text::gbk("共获取到：") + c.countText + text::gbk("个过滤关键词！"));
}

INSTANTIATE_TEST_SUITE_P(Table, FilterKeywordFetchTest, testing::ValuesIn(kFetchCases),
                         [](const testing::TestParamInfo<FetchCase>& info) { return std::string(info.param.name); });

// Works only if the caller put kOldList into both the box and the file before the fetch. Status
// part 0 must report the failure and part 1 must say that the keywords were not changed.
void expectUnchangedAfterFailure(RecordingWindow& window, const std::filesystem::path& dir) {
    EXPECT_EQ(window.boxText(Box::FilterKeywords), kOldList);
    EXPECT_EQ(os::readWholeFile(dir / "data" / "filtration.ini"), kOldList);
    EXPECT_EQ(window.statusText(0), text::gbk("获取过滤关键词失败！"));
    EXPECT_EQ(window.statusText(1), text::gbk("过滤关键词未更改"));
}

TEST(FilterKeywordFetchFailure, ServerErrorLeavesBoxAndFileUnchanged) {
    // The error replies carry a body on purpose: a fetch that ignored the status code would store
    // "error page" as the keyword list.
    for (int status : {500, 404}) {
        RecordingServer server(
            [&](const httplib::Request&, httplib::Response& response) { answer(response, "error page", status); });
        TempDir dir;
        std::filesystem::create_directory(dir.path() / "data");
        writeFile(dir.path() / "data" / "filtration.ini", kOldList);
        RecordingWindow window;
        window.setBoxText(Box::FilterKeywords, kOldList);
        EXPECT_EQ(listtools::fetchFilterKeywords(window, dir.path(), server.baseUrl()),
                  listtools::FetchOutcome::RequestFailed);
        EXPECT_EQ(server.requests().size(), 1u);
        expectUnchangedAfterFailure(window, dir.path());
    }
}

TEST(FilterKeywordFetchFailure, RefusedConnectionLeavesBoxAndFileUnchanged) {
    std::string closedUrl;
    {
        // The server lives only in this inner block. Its address is copied out while it is
        // running, and once the block ends nothing listens there, so the later fetch gets a
        // refused connection.
        RecordingServer server([](const httplib::Request&, httplib::Response&) {});
        closedUrl = server.baseUrl();
    }
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "data");
    writeFile(dir.path() / "data" / "filtration.ini", kOldList);
    RecordingWindow window;
    window.setBoxText(Box::FilterKeywords, kOldList);
    EXPECT_EQ(listtools::fetchFilterKeywords(window, dir.path(), closedUrl), listtools::FetchOutcome::RequestFailed);
    expectUnchangedAfterFailure(window, dir.path());
}

TEST(FilterKeywordFetch, AListThatCannotBeStoredStaysInTheBoxAndTheStatusSaysSo) {
    RecordingServer server([](const httplib::Request&, httplib::Response& response) { answer(response, "a|b"); });
    // Two ways for the save to fail after a good download. One server answers both, while the
    // folder and window are new in each pass.
    const struct {
        const char* name;
        bool folderInPlaceOfTheFile; // otherwise there is no data folder at all
    } cases[] = {{"no data folder", false}, {"a folder in place of the file", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::filesystem::path file = dir.path() / "data" / "filtration.ini";
        if (c.folderInPlaceOfTheFile)
            std::filesystem::create_directories(file);
        RecordingWindow window;
        EXPECT_EQ(listtools::fetchFilterKeywords(window, dir.path(), server.baseUrl()),
                  listtools::FetchOutcome::NotSaved);
        // The box takes the list even though the file could not be written, so the user can still
        // work with what was fetched.
        EXPECT_EQ(window.boxText(Box::FilterKeywords), "a|b");
        // No folder is made, and one in the file's place stays as it was.
        EXPECT_EQ(std::filesystem::exists(dir.path() / "data"), c.folderInPlaceOfTheFile);
        EXPECT_EQ(std::filesystem::is_directory(file), c.folderInPlaceOfTheFile);
        if (c.folderInPlaceOfTheFile) {
            // An empty folder shows that no partly written file was left inside it.
            EXPECT_TRUE(std::filesystem::is_empty(file));
        }
        EXPECT_EQ(window.statusText(0), text::gbk("获取过滤关键词完成，但未能保存！"));
        // The count is still reported after a failed save: "a|b" gives 2.
        EXPECT_EQ(window.statusText(1), text::gbk("共获取到：2个过滤关键词！"));
    }
}

TEST(FilterKeywordFetch, HandEditsAreReplacedButTheFileHoldsOnlyTheFetchedList) {
    RecordingServer server(
        [](const httplib::Request&, httplib::Response& response) { answer(response, "new|list|here"); });
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "data");
    RecordingWindow window;
    // No file exists beforehand, only the data folder, so this also covers a fetch that creates
    // the file. The typed text must appear in neither place afterwards.
    window.setBoxText(Box::FilterKeywords, "typed by hand");
    listtools::fetchFilterKeywords(window, dir.path(), server.baseUrl());
    EXPECT_EQ(window.boxText(Box::FilterKeywords), "new|list|here");
    EXPECT_EQ(os::readWholeFile(dir.path() / "data" / "filtration.ini"), "new|list|here");
}

} // namespace
