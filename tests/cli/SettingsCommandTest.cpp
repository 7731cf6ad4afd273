// kestrava-collect with a settings file and the options over it, run as a program against
// scripted platforms on loopback ports.
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>

#include "ProgramRun.h"
#include "cli/ProgressDisplay.h"
#include "cli/RunReport.h"
#include "os/WholeFile.h"
#include "support/RecordingServer.h"
#include "support/ResultPage.h"
#include "support/TestProxy.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using clitest::ProgramCopy;
using clitest::ProgramResult;
using clitest::runProgram;

using testsupport::resultPage;

struct Answer {
    Answer(int status = 200, std::string retryAfter = {}) : status(status), retryAfter(std::move(retryAfter)) {}
    int status;
    std::string retryAfter;
};

// A platform answering the item search (scripted statuses first, then result pages of two
// items) and the filter keyword list.
class ScriptedPlatform {
public:
    explicit ScriptedPlatform(std::vector<Answer> script = {}, int pages = 1)
        : m_script(script.begin(), script.end()), m_pages(pages),
          m_server(
              [this](const httplib::Request& request, httplib::Response& response) { answer(request, response); }) {}

    std::string base() const { return m_server.baseUrl(); }
    std::vector<testsupport::RecordedRequest> requests() const { return m_server.requests(); }
    int searches() const {
        int count = 0;
        for (const auto& request : requests())
            count += request.target.find("/items/channel/qqhd.json?") != std::string::npos;
        return count;
    }

private:
    void answer(const httplib::Request& request, httplib::Response& response) {
        if (request.target.find("/keywords/guolv.txt") != std::string::npos) {
            response.set_content("item 11|nothing", "text/plain");
            return;
        }
        Answer next;
        int serial = 0;
        {
            std::lock_guard lock(m_mutex);
            if (!m_script.empty()) {
                next = m_script.front();
                m_script.pop_front();
            }
            serial = 10 * ++m_served;
        }
        response.status = next.status;
        if (!next.retryAfter.empty())
            response.set_header("Retry-After", next.retryAfter);
        if (next.status == 200)
            response.set_content(resultPage(2, m_pages, serial), "application/json");
    }

    std::mutex m_mutex;
    std::deque<Answer> m_script;
    int m_pages;
    int m_served = 0;
    testsupport::RecordingServer m_server;
};

fs::path writeSettings(const ProgramCopy& program, const std::string& content) {
    const fs::path file = program.directory / "data" / "settings.toml";
    EXPECT_TRUE(os::writeWholeFile(file, content));
    return file;
}

int summaryNumber(const std::string& err, const std::string& label) {
    const std::size_t at = err.find(label);
    return at == std::string::npos ? -1 : std::atoi(err.c_str() + at + label.size());
}

TEST(SettingsCommand, AddressesFromTheSettingsFileReachTheirServersAndOptionsOverrideThem) {
    ScriptedPlatform search;
    ScriptedPlatform keywords;
    ScriptedPlatform other;
    ProgramCopy program;
    writeSettings(program,
                  "[platform]\nsearch_base = \"" + search.base() + "\"\nkeyword_base = \"" + keywords.base() + "/\"\n");
    ProgramResult result = runProgram(program.executable, {"--fetch-filter-keywords", "--pages", "1", "kw"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(search.searches(), 1);
    ASSERT_EQ(keywords.requests().size(), 1u);
    EXPECT_EQ(keywords.requests()[0].target, "/keywords/guolv.txt");
    EXPECT_EQ(keywords.searches(), 0);
    // The fetched list ("item 11|...") left one of the two rows out.
    EXPECT_EQ(summaryNumber(result.err, "rows kept:"), 1) << result.err;

    result = runProgram(program.executable, {"--search-base", other.base(), "--no-filter-keywords", "kw"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(other.searches(), 1);
    EXPECT_EQ(search.searches(), 1);
}

TEST(SettingsCommand, TheIntervalOfTheFileAndOfTheOptionIsKeptBetweenRequests) {
    for (const bool fromOption : {false, true}) {
        ScriptedPlatform platform({}, 3);
        ProgramCopy program;
        writeSettings(program, fromOption ? "[pace]\ninterval_ms = 5\n" : "[pace]\ninterval_ms = 400\n");
        std::vector<std::string> arguments = {"--search-base", platform.base(), "--pages", "3", "kw"};
        if (fromOption)
            arguments.insert(arguments.begin(), {"--interval", "400"});
        const ProgramResult result = runProgram(program.executable, arguments);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        const auto requests = platform.requests();
        ASSERT_EQ(requests.size(), 3u);
        EXPECT_GE(requests[1].arrival - requests[0].arrival, 400ms);
        EXPECT_GE(requests[2].arrival - requests[1].arrival, 400ms);
    }
}

TEST(SettingsCommand, RetriedPagesAreCountedInTheSummaryAndTheirRowsKeptOnce) {
    ScriptedPlatform platform(std::vector<Answer>{{503}, {503}});
    ProgramCopy program;
    writeSettings(program, "[pace]\nretries = 1\nretry_wait_ms = 50\n");
    const ProgramResult result =
        runProgram(program.executable, {"--search-base", platform.base(), "--retries", "3", "--csv",
                                        (program.directory / "rows.csv").string(), "kw"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(platform.searches(), 3);
    EXPECT_NE(result.err.find("  retries made:     2 (pages recovered by a retry 1)\n"), std::string::npos)
        << result.err;
    EXPECT_EQ(summaryNumber(result.err, "pages asked for:"), 1);
    EXPECT_EQ(summaryNumber(result.err, "pages failed:"), 0);
    EXPECT_EQ(summaryNumber(result.err, "rows kept:"), 2);
}

TEST(SettingsCommand, AWaitForRetryAfterShowsInTheProgressWithItsSeconds) {
    ScriptedPlatform platform(std::vector<Answer>{{429, "2"}});
    ProgramCopy program;
    const ProgramResult result =
        runProgram(program.executable, {"--search-base", platform.base(), "--retries", "1", "kw"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const auto requests = platform.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_GE(requests[1].arrival - requests[0].arrival, 1900ms);
    EXPECT_NE(result.err.find("keyword 1/1:  retrying in 2 s"), std::string::npos) << result.err;
}

TEST(SettingsCommand, CtrlCDuringALongPauseEndsTheRunPromptly) {
    ScriptedPlatform platform({}, 3);
    ProgramCopy program;
    clitest::RunningProgram running(program.executable,
                                    {"--search-base", platform.base(), "--pages", "3", "--interval", "600000", "kw"});
    const auto deadline = Clock::now() + 30s;
    while (platform.requests().empty() && Clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    ASSERT_EQ(platform.requests().size(), 1u);
    // Interrupted once the ten-minute pause has begun, as its line on standard error says.
    ASSERT_TRUE(clitest::waitUntil([&] { return running.errorSoFar().find("pausing") != std::string::npos; }))
        << running.errorSoFar();
    const Clock::time_point interrupted = Clock::now();
    running.signal(SIGINT);
    const ProgramResult result = running.wait();
    EXPECT_LT(Clock::now() - interrupted, 3s);
    EXPECT_EQ(result.exitCode, 130) << result.err;
    EXPECT_EQ(platform.requests().size(), 1u);
    EXPECT_EQ(summaryNumber(result.err, "rows kept:"), 2);
}

TEST(SettingsCommand, TheProxyCarriesSearchAndKeywordFetchWithThePasswordFromTheEnvironment) {
    testsupport::TestProxy proxy("agent", "pa55:word",
                                 [](const httplib::Request& request, httplib::Response& response) {
                                     if (request.target.find("/keywords/guolv.txt") != std::string::npos)
                                         response.set_content("nothing", "text/plain");
                                     else
                                         response.set_content(resultPage(2, 1, 1), "application/json");
                                 });
    ProgramCopy program;
    writeSettings(program, "[proxy]\nurl = \"http://127.0.0.1:9\"\nuser = \"someone else\"\n");
    ASSERT_EQ(setenv("KESTRAVA_PROXY_PASSWORD", "pa55:word", 1), 0);
    const ProgramResult result = runProgram(
        program.executable, {"--search-base", "http://search.invalid", "--keyword-base", "http://keywords.invalid:8080",
                             "--fetch-filter-keywords", "--proxy", proxy.url(), "--proxy-user", "agent", "kw"});
    unsetenv("KESTRAVA_PROXY_PASSWORD");
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(summaryNumber(result.err, "rows kept:"), 2) << result.err;
    const std::vector<std::string> targets = proxy.admittedTargets();
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(targets[0], "http://keywords.invalid:8080/keywords/guolv.txt");
    EXPECT_EQ(targets[1].rfind("http://search.invalid/items/channel/qqhd.json?q=kw&", 0), 0u) << targets[1];
    // The password is never printed.
    EXPECT_EQ(result.err.find("pa55"), std::string::npos);
    EXPECT_EQ(result.out.find("pa55"), std::string::npos);
}

struct BadSettings {
    const char* content;
    const char* where; // expected in the message after the file name
};

TEST(SettingsCommand, ABadSettingsFileIsRefusedWithFileLineAndKeyBeforeAnyRequest) {
    const BadSettings cases[] = {
        {"[pace]\nretries = [\n", ", line 2: "},
        {"[pace]\nspeed = 1\n", ", line 2, key pace.speed: "},
        {"[pace]\n\nretries = \"2\"\n", ", line 3, key pace.retries: "},
        {"[pace]\nretries = 11\n", ", line 2, key pace.retries: "},
        {"[pace]\ninterval_ms = 600001\n", ", line 2, key pace.interval_ms: "},
        {"[pace]\njitter_ms = -3\n", ", line 2, key pace.jitter_ms: "},
        {"[platform]\nsearch_base = \"search.test\"\n", ", line 2, key platform.search_base: "},
        {"[proxy]\nurl = \"ftp://p.test\"\n", ", line 2, key proxy.url: "},
        {"[proxy]\npassword = \"x\"\n", ", line 2, key proxy.password: "},
    };
    ScriptedPlatform platform;
    ProgramCopy program;
    for (const BadSettings& bad : cases) {
        SCOPED_TRACE(bad.content);
        const fs::path file = writeSettings(program, bad.content);
        const ProgramResult result = runProgram(program.executable, {"--search-base", platform.base(), "kw"});
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_NE(result.err.find("settings file " + file.string() + bad.where), std::string::npos) << result.err;
        EXPECT_EQ(os::readWholeFile(file), std::string(bad.content));
    }
    // The same through --settings, with the program's own file fine.
    writeSettings(program, "");
    const fs::path other = program.directory / "other.toml";
    ASSERT_TRUE(os::writeWholeFile(other, "[pace]\nretries = 99\n"));
    ProgramResult result = runProgram(program.executable, {"--settings", other.string(), "kw"});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find("settings file " + other.string() + ", line 2, key pace.retries: "), std::string::npos)
        << result.err;
    result = runProgram(program.executable, {"--settings", (program.directory / "missing.toml").string(), "kw"});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find("cannot read the settings file"), std::string::npos) << result.err;
    EXPECT_EQ(platform.requests().size(), 0u);
}

TEST(SettingsCommand, BadPaceAndProxyOptionsAreRefused) {
    const std::vector<std::vector<std::string>> cases = {
        {"--interval", "-1"},
        {"--interval", "600001"},
        {"--jitter", "x"},
        {"--retries", "11"},
        {"--proxy", "ftp://p.test"},
        {"--proxy", "p.test:3128"},
        {"--proxy", "http://bob:hunter2@p.test:3128"},
    };
    ScriptedPlatform platform;
    ProgramCopy program;
    for (std::vector<std::string> arguments : cases) {
        SCOPED_TRACE(arguments[0] + " " + arguments[1]);
        const std::string option = arguments[0];
        arguments.insert(arguments.end(), {"--search-base", platform.base(), "kw"});
        const ProgramResult result = runProgram(program.executable, arguments);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_NE(result.err.find("kestrava-collect: " + option + ": expected "), std::string::npos) << result.err;
        // A password typed into the address is not echoed.
        EXPECT_EQ(result.err.find("hunter2"), std::string::npos) << result.err;
    }
    EXPECT_EQ(platform.requests().size(), 0u);
}

TEST(SettingsCommand, BaseAddressesWithAUserPartAreRefusedWithoutBeingRepeated) {
    ScriptedPlatform platform;
    ProgramCopy program;
    const std::vector<std::vector<std::string>> cases = {
        // The platform itself, named with a user part: the old check let it through.
        {"--search-base", "http://bob:hunter2@" + platform.base().substr(std::string("http://").size())},
        {"--search-base", "ftp://bob:hunter2@host.test"},
        {"--keyword-base", "https://bob:hunter2@host.test", "--search-base", platform.base()},
    };
    for (std::vector<std::string> arguments : cases) {
        SCOPED_TRACE(arguments[0] + " " + arguments[1]);
        const std::string option = arguments[0];
        arguments.push_back("kw");
        const ProgramResult result = runProgram(program.executable, arguments);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_NE(result.err.find("kestrava-collect: " + option + ": expected a URL without a user name or password"),
                  std::string::npos)
            << result.err;
        EXPECT_EQ(result.err.find("hunter2"), std::string::npos) << result.err;
        EXPECT_EQ(result.err.find("bob"), std::string::npos) << result.err;
    }
    EXPECT_EQ(platform.requests().size(), 0u);
}

TEST(WaitProgress, TheBarShowsTheSecondsLeftAndPlainLinesTheStartOfAWait) {
    for (const bool terminal : {true, false}) {
        std::FILE* stream = std::tmpfile();
        ASSERT_NE(stream, nullptr);
        {
            cli::ProgressDisplay progress(stream, terminal);
            cli::RunReport report(progress, cli::TerminalEncoding::Utf8);
            report.keywordStarted(1, 2, "kw");
            report.waiting(collector::WaitReason::Retry, 5, true);
            report.waiting(collector::WaitReason::Retry, 4, false);
            report.pageFinished(1, 3, {});
            report.waiting(collector::WaitReason::Pause, 2, true);
            progress.finish();
        }
        std::rewind(stream);
        std::string written;
        char buffer[512];
        while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, stream))
            written.append(buffer, n);
        std::fclose(stream);
        if (terminal) {
            // The bar redrawn in place with the seconds counting down.
            EXPECT_NE(written.find("page 1/?  0 rows  0:00  retrying in 5 s"), std::string::npos) << written;
            EXPECT_NE(written.find("page 1/?  0 rows  0:00  retrying in 4 s"), std::string::npos) << written;
            EXPECT_NE(written.find("page 2/3  0 rows  0:00  pausing 2 s"), std::string::npos) << written;
        } else {
            // One line as each wait begins, none for the seconds between.
            EXPECT_NE(written.find("keyword 1/2:  retrying in 5 s, 0:00\n"), std::string::npos) << written;
            EXPECT_EQ(written.find("retrying in 4 s"), std::string::npos) << written;
            EXPECT_NE(written.find("keyword 1/2:  pausing 2 s, 0:00\n"), std::string::npos) << written;
        }
    }
}

TEST(WaitProgress, TheSummaryCountsRetriesWhenTheyAreAllowed) {
    cli::RunCounts counts;
    counts.pagesAsked = 3;
    EXPECT_EQ(cli::RunReport::summary(counts, -1, false).find("retries made"), std::string::npos);
    counts.retriesAllowed = true;
    counts.retries = 4;
    counts.recoveredByRetry = 2;
    EXPECT_NE(cli::RunReport::summary(counts, -1, false)
                  .find("  pages failed:     0 (no connection 0, time-out 0, HTTP status 0, not a result page 0)\n"
                        "  retries made:     4 (pages recovered by a retry 2)\n"
                        "  rows kept:        0\n"),
              std::string::npos);
}

} // namespace
