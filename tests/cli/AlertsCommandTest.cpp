// kestrava-collect --alert, --alerts and the memory of what was posted (--posts, history show
// --posts, history posted, --new-since, --include-posted), run as a program from a temporary
// program directory against a loopback platform whose figures change between runs.
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ProgramRun.h"
#include "history/Database.h"
#include "os/WholeFile.h"
#include "support/RecordingServer.h"

namespace {

namespace fs = std::filesystem;
using clitest::ProgramCopy;
using clitest::ProgramResult;
using clitest::runProgram;

std::string item(const std::string& id, const char* title, const std::string& price, int rate) {
    return "{\"title\":\"" + std::string(title) + "\",\"totalNum\":12,\"biz30day\":340,\"totalFee\":\"56.78\"," +
           "\"dayLeft\":30,\"zkPrice\":" + price + ",\"tkCommFee\":8.97,\"eventRate\":" + std::to_string(rate) +
           ",\"auctionUrl\":\"http://item.example/item.htm?id=" + id + "\"}";
}

// Item 1's 单价 at each stage of the platform.
const char* const kPrices[] = {"29.9", "19.9", "9.9", "4.9"};

class AlertsCommand : public ::testing::Test {
protected:
    AlertsCommand()
        : platform([this](const httplib::Request&, httplib::Response& response) {
              // Items 1 and 2 always; item 3 from the second stage on. Item 1 gets cheaper and
              // item 2's rate rises as the stages go.
              const int at = stage.load();
              std::string items = item("1", "连衣裙", kPrices[std::min(at, 3)], 60) + "," +
                                  item("2", "半身裙", "49", at == 0 ? 60 : 70);
              if (at > 0)
                  items += "," + item("3", "衬衫", "59", 50);
              response.set_content("{\"data\":{\"pageList\":[" + items + "],\"paginator\":{\"pages\":1}}}",
                                   "application/json");
          }) {}

    ProgramResult collect(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(),
                         {"--search-base", platform.baseUrl(), "--pages", "1", "--no-filter-keywords", "裙子"});
        return runProgram(program.executable, arguments);
    }
    ProgramResult history(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "history");
        return runProgram(program.executable, arguments);
    }
    fs::path file(const char* name) const { return program.directory / name; }
    std::string fileText(const char* name) const { return os::readWholeFile(file(name)).value_or("<missing>"); }
    void writeSettings(const std::string& text) {
        ASSERT_TRUE(os::writeWholeFile(program.directory / "data" / "settings.toml", text));
    }
    // Moves every recorded run `days` days into the past, as if it had been made then.
    void ageRuns(int days) {
        history::Database database;
        ASSERT_TRUE(database.open(program.directory / "data" / "history.sqlite", false));
        ASSERT_TRUE(database.execute("UPDATE runs SET started_ms = started_ms - " +
                                     std::to_string(std::int64_t{days} * 86'400'000)));
    }

    std::atomic<int> stage{0};
    testsupport::RecordingServer platform;
    ProgramCopy program;
};

const std::vector<std::string> kRules = {"--alert", "price-down:10", "--alert", "rate-up:5", "--alert", "new"};

TEST_F(AlertsCommand, RulesAlertOverTheHistoryInTheSummaryAndTheAlertsFileOncePerCap) {
    // A run without rules prints no alerts part: its summary is as it was.
    const ProgramResult first = collect({"--csv", file("rows.csv").string()});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(first.err.find("alerts"), std::string::npos) << first.err;

    stage = 1;
    std::vector<std::string> options = kRules;
    options.insert(options.end(), {"--alerts", file("alerts.csv").string(), "--csv", file("rows.csv").string()});
    const ProgramResult second = collect(options);
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(fileText("alerts.csv"), "\xEF\xBB\xBF"
                                      "规则,链接,商品标题,之前,之后\r\n"
                                      "price-down:10,http://item.example/item.htm?id=1,连衣裙,29.9,19.9\r\n"
                                      "rate-up:5,http://item.example/item.htm?id=2,半身裙,60,70\r\n"
                                      "new,http://item.example/item.htm?id=3,衬衫,,\r\n");
    EXPECT_NE(second.err.find("  alerts:           3 (price-down:10 1, rate-up:5 1, new 1)\n"
                              "    price-down:10  连衣裙  29.9 -> 19.9\n"
                              "    rate-up:5  半身裙  60 -> 70\n"
                              "    new  衬衫\n"),
              std::string::npos)
        << second.err;
    EXPECT_NE(second.err.find("wrote 3 alerts to"), std::string::npos) << second.err;

    // Cheaper again the same day: the cap of 7 days keeps item 1 quiet; the alerts to standard
    // output in GBK are the header alone.
    stage = 2;
    options = kRules;
    options.insert(options.end(), {"--alerts", "-", "--encoding", "gbk", "--csv", file("rows.csv").string()});
    const ProgramResult capped = collect(options);
    ASSERT_EQ(capped.exitCode, 0) << capped.err;
    EXPECT_EQ(capped.out, "\xB9\xE6\xD4\xF2,\xC1\xB4\xBD\xD3,\xC9\xCC\xC6\xB7\xB1\xEA\xCC\xE2,"
                          "\xD6\xAE\xC7\xB0,\xD6\xAE\xBA\xF3\r\n");
    EXPECT_NE(capped.err.find("  alerts:           0 (price-down:10 0, rate-up:5 0, new 0)\n"), std::string::npos)
        << capped.err;

    // With the cap at 0 days the same fall alerts again; only the alerts file asked for, the
    // rows are printed as a table.
    stage = 3;
    writeSettings("[alerts]\ncap_days = 0\n");
    const ProgramResult uncapped = collect({"--alert", "price-down:10", "--alerts", file("again.csv").string()});
    ASSERT_EQ(uncapped.exitCode, 0) << uncapped.err;
    EXPECT_NE(fileText("again.csv").find("price-down:10,http://item.example/item.htm?id=1,连衣裙,9.9,4.9\r\n"),
              std::string::npos)
        << fileText("again.csv");
    EXPECT_NE(uncapped.out.find("http://item.example/item.htm?id=3"), std::string::npos) << uncapped.out;
}

TEST_F(AlertsCommand, AlertOptionsThatCannotWorkAreRefusedBeforeAnyRequest) {
    struct Case {
        std::vector<std::string> options;
        const char* said;
    };
    const Case cases[] = {
        {{"--alert", "price-up:5"}, "unknown rule price-up"},
        {{"--alert", "rate-up"}, "rate-up needs an amount"},
        {{"--alerts", "alerts.csv"}, "--alerts goes with --alert RULE"},
        {{"--alert", "new", "--no-history"}, "cannot go with --no-history"},
        {{"--alert", "new", "--alerts", "-", "--csv", "-"}, "cannot both write to standard output"},
    };
    for (const Case& c : cases) {
        const ProgramResult run = collect(c.options);
        EXPECT_EQ(run.exitCode, 2) << c.said;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    }
    writeSettings("[history]\nkeep = false\n");
    const ProgramResult unrecorded = collect({"--alert", "new"});
    EXPECT_EQ(unrecorded.exitCode, 2);
    EXPECT_NE(unrecorded.err.find("this run is not recorded"), std::string::npos) << unrecorded.err;
    writeSettings("[alerts]\ncap_days = -1\n");
    const ProgramResult badSetting = collect({"--alert", "new"});
    EXPECT_EQ(badSetting.exitCode, 2);
    EXPECT_NE(badSetting.err.find("alerts.cap_days"), std::string::npos) << badSetting.err;
    EXPECT_TRUE(platform.requests().empty());
}

// Links exported are posted as well, as the links file is what many users paste; a table is not.
TEST_F(AlertsCommand, LinksWrittenAreRememberedAsPostedButTablesAreNot) {
    const auto postedLinks = [&] {
        const ProgramResult listed = history({"posted", "--csv", file("posted.csv").string()});
        EXPECT_EQ(listed.exitCode, 0) << listed.err;
        std::vector<std::string> links;
        const std::string csv = fileText("posted.csv");
        for (std::size_t at = csv.find("http://"); at != std::string::npos; at = csv.find("http://", at + 1))
            links.push_back(csv.substr(at, csv.find('\r', at) - at));
        return links;
    };
    ASSERT_EQ(collect({"--links", file("links.txt").string(), "--csv", file("rows.csv").string()}).exitCode, 0);
    EXPECT_EQ(postedLinks(),
              (std::vector<std::string>{"http://item.example/item.htm?id=1", "http://item.example/item.htm?id=2"}));
    stage = 1;
    ASSERT_EQ(collect({"--csv", file("rows.csv").string(), "--json", file("rows.json").string()}).exitCode, 0);
    EXPECT_EQ(postedLinks().size(), 2u);
    const ProgramResult shown = history({"show", "2", "--links", file("again.txt").string()});
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    // Each posting is listed: 1 and 2 again, and 3.
    const std::vector<std::string> links = postedLinks();
    ASSERT_EQ(links.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(links.begin() + 2, links.end()),
              (std::vector<std::string>{"http://item.example/item.htm?id=1", "http://item.example/item.htm?id=2",
                                        "http://item.example/item.htm?id=3"}));
}

TEST_F(AlertsCommand, PostsWrittenAreRememberedAndLeftOutOfWhatIsNew) {
    ASSERT_EQ(collect({"--posts", file("posts.txt").string()}).exitCode, 0);
    stage = 1;
    ASSERT_EQ(collect({"--csv", file("rows.csv").string()}).exitCode, 0);
    const ProgramResult shown = history({"show", "2", "--posts", file("again.txt").string()});
    ASSERT_EQ(shown.exitCode, 0) << shown.err;

    // Items 1 and 2 posted by the first run, 1, 2 and 3 by history show.
    const ProgramResult listed = history({"posted"});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < listed.out.size();) {
        const std::size_t end = listed.out.find('\n', at);
        lines.push_back(listed.out.substr(at, end - at));
        at = end + 1;
    }
    ASSERT_EQ(lines.size(), 6u) << listed.out;
    EXPECT_EQ(lines[0].rfind("posted", 0), 0u) << lines[0];
    const std::size_t howColumn = lines[0].find("how");
    const std::size_t titleColumn = lines[0].find("title");
    EXPECT_EQ(lines[1].substr(howColumn, 8), "exported");
    EXPECT_NE(lines[5].find("衬衫"), std::string::npos) << lines[5];
    EXPECT_NE(lines[5].find("http://item.example/item.htm?id=3"), std::string::npos) << lines[5];
    EXPECT_EQ(lines[3].substr(titleColumn, 9), "连衣裙"); // 9 bytes, 6 columns: aligned by width
    const ProgramResult asCsv = history({"posted", "--csv", file("posted.csv").string()});
    ASSERT_EQ(asCsv.exitCode, 0) << asCsv.err;
    EXPECT_NE(fileText("posted.csv").find(",exported,衬衫,http://item.example/item.htm?id=3\r\n"), std::string::npos)
        << fileText("posted.csv");

    // The runs are older than --new-since's day now, so their items would be new again; posted
    // this week, they are not, unless --include-posted or posts.posted_days = 0.
    ageRuns(3);
    const struct {
        std::vector<std::string> options;
        const char* settings;
        const char* said;
    } cases[] = {
        {{"--new-since", "1"}, "", "--new-since 1: 0 of 3 rows are new"},
        {{"--new-since", "1", "--include-posted"}, "", "--new-since 1: 3 of 3 rows are new"},
        {{"--new-since", "1"}, "[posts]\nposted_days = 0\n", "--new-since 1: 3 of 3 rows are new"},
        {{"--new-since", "1"}, "[posts]\nposted_days = 2\n", "--new-since 1: 0 of 3 rows are new"},
    };
    for (const auto& c : cases) {
        writeSettings(c.settings);
        std::vector<std::string> options = c.options;
        options.insert(options.end(), {"--no-history", "--csv", file("new.csv").string()});
        const ProgramResult run = collect(options);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << c.settings << run.err;
    }
    // The new rule hears the same memory: once the runs are pruned no run recorded the items,
    // but they were posted this week.
    writeSettings("[history]\nkeep_days = 10\n");
    ageRuns(30);
    const ProgramResult quiet = collect({"--alert", "new"});
    ASSERT_EQ(quiet.exitCode, 0) << quiet.err;
    EXPECT_NE(quiet.err.find("  alerts:           0 (new 0)\n"), std::string::npos) << quiet.err;
    ageRuns(30);
    const ProgramResult included = collect({"--alert", "new", "--include-posted"});
    ASSERT_EQ(included.exitCode, 0) << included.err;
    EXPECT_NE(included.err.find("  alerts:           3 (new 3)\n"), std::string::npos) << included.err;
}

} // namespace
