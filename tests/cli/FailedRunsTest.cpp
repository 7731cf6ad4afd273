// Runs of kestrava-collect some or all of whose pages fail, against a real loopback platform:
// the exit status, the summary's first reason of each cause, and what the history makes of
// them (the listing, `history diff`, `--new-since`).
#include <httplib.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ProgramRun.h"
#include "RawListener.h"
#include "cli/ExitStatus.h"
#include "os/WholeFile.h"
#include "support/RecordingServer.h"
#include "support/ResultPage.h"

namespace {

namespace fs = std::filesystem;
using clitest::ProgramResult;

constexpr int kItems = 3;

// A platform keyed by the search keyword: 好… answers result pages (two of them), 登录… a login
// page, 忙… 503 with a result page as its body, 缺… a first page and then 404 for the second.
// Items are numbered by the keyword's first letter after it, so that two keywords may share
// items: 好A and 忙A both answer items 1 to 3.
class KeywordPlatform {
public:
    KeywordPlatform()
        : m_server([](const httplib::Request& request, httplib::Response& response) {
              const std::string keyword = request.get_param_value("q");
              const std::string page = request.get_param_value("toPage");
              const auto startsWith = [&](const char* prefix) { return keyword.rfind(prefix, 0) == 0; };
              response.set_header("Set-Cookie", "sid=cookie-secret-1; Path=/");
              const int serial = keyword.empty() ? 0 : 100 * (keyword.back() - 'A');
              if (startsWith("登录")) {
                  response.set_content("<html><body>\x1b[2J请登录</body></html>", "text/html");
              } else if (startsWith("忙")) {
                  response.status = 503;
                  response.set_content(testsupport::resultPage(kItems, 1, serial), "application/json");
              } else if (startsWith("缺") && page == "2") {
                  response.status = 404;
                  response.set_content("not here", "text/plain");
              } else {
                  response.set_content(testsupport::resultPage(kItems, 2, serial + (page == "2" ? 50 : 0)),
                                       "application/json");
              }
          }) {}

    std::string base() const { return m_server.baseUrl(); }

private:
    testsupport::RecordingServer m_server;
};

class FailedRuns : public ::testing::Test {
protected:
    ProgramResult collect(std::vector<std::string> arguments, const std::string& base = {},
                          const clitest::RunSettings& settings = {}) {
        arguments.insert(arguments.begin(), {"--search-base", base.empty() ? platform.base() : base, "--pages", "2",
                                             "--no-filter-keywords", "--links", file("links.txt").string()});
        return clitest::runProgram(program.executable, arguments, settings);
    }
    ProgramResult history(const std::vector<std::string>& arguments) {
        std::vector<std::string> all = {"history"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        return clitest::runProgram(program.executable, all);
    }
    fs::path file(const char* name) const { return program.directory / name; }
    // The lines of the history listing after its header.
    std::vector<std::string> listedRuns() {
        const ProgramResult list = history({});
        EXPECT_EQ(list.exitCode, cli::kExitDone) << list.err;
        std::vector<std::string> lines;
        std::size_t at = list.out.find('\n');
        while (at != std::string::npos && at + 1 < list.out.size()) {
            const std::size_t end = list.out.find('\n', at + 1);
            lines.push_back(list.out.substr(at + 1, end - at - 1));
            at = end;
        }
        return lines;
    }

    KeywordPlatform platform;
    clitest::ProgramCopy program;
};

TEST_F(FailedRuns, TheExitStatusAndTheSummarySayWhatBecameOfThePages) {
    struct Case {
        const char* name;
        std::vector<std::string> keywords;
        int exitCode;
        std::vector<std::string> summaryLines; // each found in the summary
        const char* listed;                    // how the run ends in the history listing
    };
    const Case cases[] = {
        {"every page answered", {"好A"}, cli::kExitDone, {"  pages failed:     0 (no connection 0"}, "normal "},
        {"a page of two failed",
         {"缺A"},
         cli::kExitSomeFailed,
         {"  pages failed:     1 (no connection 0, time-out 0, HTTP status 1 [404 x1], not a result page 0)\n"
          "    HTTP status: 404 Not Found\n"},
         "normal (1/2 pages failed) "},
        {"every page failed, for two causes",
         {"登录A", "忙B"},
         cli::kExitAllFailed,
         {"    HTTP status: 503 Service Unavailable\n",
          // The control character of the login page shows as ?.
          "    not a result page: answer begins: <html><body>?[2J请登录</body></html>\n",
          "warning: 1 answer(s) were not result pages"},
         "failed "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(file("links.txt"));
        const ProgramResult run = collect(c.keywords);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        for (const std::string& line : c.summaryLines)
            EXPECT_NE(run.err.find(line), std::string::npos) << line << "\n" << run.err;
        // The outputs are written whatever the pages did.
        EXPECT_TRUE(fs::exists(file("links.txt")));
        const std::vector<std::string> runs = listedRuns();
        ASSERT_FALSE(runs.empty());
        EXPECT_NE(runs.back().find(c.listed), std::string::npos) << runs.back();
    }
    // A run without failures lists as it always did, with no failure text beside it.
    EXPECT_EQ(listedRuns().front().find("pages failed"), std::string::npos);
}

TEST_F(FailedRuns, ARefusedConnectionSaysSo) {
    const ProgramResult run = collect({"好A"}, "http://127.0.0.1:" + std::to_string(webtest::unusedPort()));
    EXPECT_EQ(run.exitCode, cli::kExitAllFailed) << run.err;
    EXPECT_NE(run.err.find("    no connection: Failed to connect to 127.0.0.1"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("(Connection refused)\n"), std::string::npos) << run.err;
}

// A failed run says nothing of what the platform holds: a diff against it says so instead of
// calling every item gone, and --new-since does not count what it brought.
TEST_F(FailedRuns, ADiffAgainstAFailedRunSaysItFailedAndNewSinceLooksPastIt) {
    const ProgramResult good = collect({"好B"});
    ASSERT_EQ(good.exitCode, cli::kExitDone) << good.err;
    // 503 answers whose bodies are result pages of items 1 to 3: rows are kept, the run failed.
    const ProgramResult busy = collect({"忙A"});
    ASSERT_EQ(busy.exitCode, cli::kExitAllFailed) << busy.err;

    for (const std::vector<std::string>& diff :
         {std::vector<std::string>{"diff", "1", "2"}, std::vector<std::string>{"diff", "2", "1"},
          std::vector<std::string>{"diff", "1", "2", "--csv", file("d.csv").string()}}) {
        const ProgramResult compared = history(diff);
        EXPECT_EQ(compared.exitCode, cli::kExitAllFailed) << compared.err;
        EXPECT_EQ(compared.out, "");
        EXPECT_EQ(compared.err,
                  "kestrava-collect history: run 2 failed (every page it asked failed): there is nothing to compare\n");
    }
    EXPECT_FALSE(fs::exists(file("d.csv")));

    // Items 1 to 3 again (page 1) with items 51 to 53 (page 2): only the failed run recorded
    // the first three, so all six are new. (Its links file made them posted: that memory is
    // left out here, so that only the runs speak.)
    const ProgramResult again = collect({"好A", "--new-since", "0", "--include-posted"});
    ASSERT_EQ(again.exitCode, cli::kExitDone) << again.err;
    EXPECT_NE(again.err.find("--new-since 0: 6 of 6 rows are new"), std::string::npos) << again.err;
    // Against the good run the diff is there as always.
    const ProgramResult compared = history({"diff", "1", "3"});
    EXPECT_EQ(compared.exitCode, cli::kExitDone) << compared.err;
    EXPECT_NE(compared.out.find("gone\thttp://item.example/"), std::string::npos) << compared.out;
}

// Lines of `text` that begin with `prefix`.
std::vector<std::string> linesStartingWith(const std::string& text, const std::string& prefix) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        if (line.rfind(prefix, 0) == 0)
            lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

TEST_F(FailedRuns, VerboseSaysEveryRequestWithoutCookiesOrPasswords) {
    clitest::RunSettings settings;
    settings.environment = {{"KESTRAVA_PROXY_PASSWORD", "password-secret-2"}};
    const ProgramResult run = collect({"--verbose", "--proxy-user", "someone", "缺A", "登录B"}, {}, settings);
    EXPECT_EQ(run.exitCode, cli::kExitSomeFailed) << run.err;
    const std::vector<std::string> requests = linesStartingWith(run.err, "request: ");
    ASSERT_EQ(requests.size(), 3u) << run.err;
    const std::string search = "request: " + platform.base() + "/items/channel/qqhd.json?q=";
    for (const std::string& line : requests)
        EXPECT_EQ(line.rfind(search, 0), 0u) << line;
    EXPECT_NE(requests[0].find("&toPage=1&"), std::string::npos) << requests[0];
    EXPECT_NE(requests[0].find(" -> 200, "), std::string::npos) << requests[0];
    EXPECT_NE(requests[1].find("&toPage=2&"), std::string::npos) << requests[1];
    EXPECT_NE(requests[1].find(" -> 404, "), std::string::npos) << requests[1];
    EXPECT_NE(requests[1].find(" ms: 404 Not Found"), std::string::npos) << requests[1];
    EXPECT_EQ(linesStartingWith(run.err, "answer: not a result page: answer begins: <html><body>?[2J").size(), 1u)
        << run.err;
    EXPECT_EQ(run.err.find("cookie-secret-1"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("password-secret-2"), std::string::npos) << run.err;
    // Without --verbose none of it.
    const ProgramResult quiet = collect({"缺A"});
    EXPECT_TRUE(linesStartingWith(quiet.err, "request: ").empty()) << quiet.err;
}

TEST_F(FailedRuns, AProxyVariableTheRunIgnoresGetsAHintNamingItButNotItsValue) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::optional<std::string>>> environment;
        std::vector<std::string> arguments;
        const char* hint; // empty: none
    };
    const std::string unused = "http://127.0.0.1:" + std::to_string(webtest::unusedPort());
    const Case cases[] = {
        {"one variable",
         {{"http_proxy", "http://user:proxy-secret-3@127.0.0.1:9"}},
         {"好A"},
         "kestrava-collect: note: http_proxy set in the environment but not used; requests go direct unless "
         "--proxy or [proxy] url in data/settings.toml names a proxy\n"},
        {"two variables",
         {{"HTTPS_PROXY", "http://a:1"}, {"all_proxy", "socks5://b:2"}},
         {"好A"},
         "kestrava-collect: note: HTTPS_PROXY, all_proxy set in the environment"},
        {"a proxy given", {{"http_proxy", "http://127.0.0.1:9"}}, {"--proxy", unused, "好A"}, ""},
        {"none set", {}, {"好A"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clitest::RunSettings settings;
        settings.environment = c.environment;
        for (const char* variable :
             {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            if (std::none_of(c.environment.begin(), c.environment.end(),
                             [&](const auto& set) { return set.first == variable; }))
                settings.environment.emplace_back(variable, std::nullopt);
        const ProgramResult run = collect(c.arguments, {}, settings);
        if (std::string(c.hint).empty())
            EXPECT_EQ(run.err.find("note: "), std::string::npos) << run.err;
        else
            EXPECT_NE(run.err.find(c.hint), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("proxy-secret-3"), std::string::npos) << run.err;
    }
}

} // namespace
