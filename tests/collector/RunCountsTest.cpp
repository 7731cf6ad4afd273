// A run's page outcomes counted by cause, and the texts both front ends tell the failures with.
#include "collector/RunCounts.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "text/Codepage.h"

namespace {

using collector::PageFailure;
using collector::PageOutcome;

// Builds page outcomes by hand, without fetching anything, and checks how they are tallied and
// reported. The first test sends them through a RunCounter, reads the totals and resets it. The
// second adds them straight to a RunCounts and compares the lines made from it for the window, in
// GBK, and for the terminal. The order of adding matters there, since the first reason met for
// each cause is the one shown.
PageOutcome outcome(PageFailure failure, long status = 0, int retries = 0, int kept = 0, std::string reason = {}) {
    PageOutcome page;
    page.failure = failure;
    page.httpStatus = status;
    page.retries = retries;
    page.items.kept = kept;
    page.reason = std::move(reason);
    return page;
}

PageOutcome failed(PageFailure failure, std::string reason, long status = 0) {
    return outcome(failure, status, 0, 0, std::move(reason));
}

// The expected lines are written in UTF-8 and converted here, so that the comparison is made on
// the GBK bytes pageFailureLines returns.
std::vector<std::string> gbkLines(const std::vector<std::string>& utf8) {
    std::vector<std::string> lines;
    for (const std::string& line : utf8)
        lines.push_back(text::utf8ToGbk(line));
    return lines;
}

TEST(RunCounts, EveryOutcomeIsCountedUnderItsCause) {
    collector::RunCounter counter;
    const std::vector<PageOutcome> outcomes = {
        outcome(PageFailure::None, 200, 0, 40),
        outcome(PageFailure::None, 200, 2, 12),
        outcome(PageFailure::NoConnection),
        outcome(PageFailure::TimedOut),
        outcome(PageFailure::TimedOut),
        outcome(PageFailure::HttpStatus, 503, 3),
        outcome(PageFailure::HttpStatus, 403),
        outcome(PageFailure::HttpStatus, 503, 3),
        outcome(PageFailure::NotAResultPage, 200),
        outcome(PageFailure::OtherError),
        outcome(PageFailure::Aborted),
    };
    for (const PageOutcome& page : outcomes)
        counter.pageFinished(1, 1, page);
    // A copy of the totals, so the later reset does not touch the values checked here.
    const collector::RunCounts counts = counter.counts();
    EXPECT_EQ(counts.pagesAsked, 11);
    EXPECT_EQ(counts.noConnection, 1);
    EXPECT_EQ(counts.timedOut, 2);
    EXPECT_EQ(counts.httpStatus, 3);
    // Pages are grouped by status code: two outcomes with 503 and one with 403 make up the three
    // HTTP failures.
    EXPECT_EQ(counts.statuses, (std::map<long, int>{{403, 1}, {503, 2}}));
    EXPECT_EQ(counts.notAResultPage, 1);
    EXPECT_EQ(counts.otherError, 1);
    EXPECT_EQ(counts.interrupted, 1);
    // 1 without connection + 2 timed out + 3 HTTP + 1 not a result page + 1 other = 8. The aborted
    // page counts as asked and interrupted, but not as failed.
    EXPECT_EQ(counts.failed(), 8);
    // Retries add up over good and failed pages alike: 2 + 3 + 3 = 8.
    EXPECT_EQ(counts.retries, 8);
    // Only the page that succeeded after 2 retries counts; the two 503 pages were retried and
    // still failed.
    EXPECT_EQ(counts.recoveredByRetry, 1);
    EXPECT_EQ(counts.items.kept, 52);

    // A reset must also empty the status map, or the next run would report old codes.
    counter.reset();
    EXPECT_EQ(counter.counts().pagesAsked, 0);
    EXPECT_EQ(counter.counts().failed(), 0);
    EXPECT_TRUE(counter.counts().statuses.empty());
}

TEST(RunCounts, TheFailureLinesNameEveryCauseItsFirstReasonAndWarnOfPagesThatAreNoResultPages) {
    struct Case {
        const char* name;
        std::vector<PageOutcome> outcomes;
        std::vector<std::string> windowLines;   // UTF-8 here, GBK in the core
        std::vector<std::string> terminalLines; // the first reasons
    };
    // In the mixed case the lines keep a fixed order of causes: the time-out comes before the HTTP
    // status although a 500 arrived first. Status codes are listed in ascending order, so 404
    // precedes 500. "Could not resolve host" is dropped because "Connection refused" came first,
    // and an empty reason is shown as a question mark. The first case shows that an aborted page
    // alone produces no line.
    const std::vector<Case> cases = {
        {"no failure", {outcome(PageFailure::None, 200, 0, 40), outcome(PageFailure::Aborted)}, {}, {}},
        {"every page a login page",
         {failed(PageFailure::NotAResultPage, "answer begins: <html>login", 200),
          failed(PageFailure::NotAResultPage, "answer begins: <html>other", 200)},
         {"失败的页面：2（无法连接 0，超时 0，HTTP 状态 0，不是结果页 2）", "不是结果页：answer begins: <html>login",
          "警告：2 个回答不是结果页，平台可能要求登录或验证码。"},
         {"not a result page: answer begins: <html>login"}},
        {"503 after the retries",
         {failed(PageFailure::HttpStatus, "503 Service Unavailable", 503),
          failed(PageFailure::HttpStatus, "503 Busy", 503)},
         {"失败的页面：2（无法连接 0，超时 0，HTTP 状态 2 [503 x2]，不是结果页 0）",
          "HTTP 状态：503 Service Unavailable"},
         {"HTTP status: 503 Service Unavailable"}},
        {"good and failed pages mixed, the first reason of each cause",
         {outcome(PageFailure::None, 200, 0, 40), failed(PageFailure::NoConnection, "Connection refused"),
          failed(PageFailure::HttpStatus, "500 Internal Server Error", 500),
          failed(PageFailure::NoConnection, "Could not resolve host"),
          failed(PageFailure::TimedOut, "no data for 15000 ms"), failed(PageFailure::HttpStatus, "404 Not Found", 404),
          failed(PageFailure::NotAResultPage, "empty answer", 200), failed(PageFailure::OtherError, "")},
         {"失败的页面：7（无法连接 2，超时 1，HTTP 状态 2 [404 x1, 500 x1]，不是结果页 1，其他 1）",
          "无法连接：Connection refused", "超时：no data for 15000 ms", "HTTP 状态：500 Internal Server Error",
          "不是结果页：empty answer", "其他：?", "警告：1 个回答不是结果页，平台可能要求登录或验证码。"},
         {"no connection: Connection refused", "time-out: no data for 15000 ms",
          "HTTP status: 500 Internal Server Error", "not a result page: empty answer", "other: ?"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh counts for each case, since a first reason kept from an earlier case would hide
        // the new one.
        collector::RunCounts counts;
        for (const PageOutcome& page : c.outcomes)
            counts.add(page);
        EXPECT_EQ(collector::pageFailureLines(counts), gbkLines(c.windowLines));
        // These expected lines are plain ASCII, so they need no conversion.
        EXPECT_EQ(collector::firstReasonLines(counts), c.terminalLines);
        // The warning text is empty exactly when no answer failed to be a result page.
        EXPECT_EQ(collector::notAResultPageWarning(counts).empty(), counts.notAResultPage == 0);
    }
}

} // namespace
