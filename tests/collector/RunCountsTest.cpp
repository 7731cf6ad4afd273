// A run's page outcomes counted by cause, and the texts both front ends tell the failures with.
#include "collector/RunCounts.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using collector::PageFailure;
using collector::PageOutcome;

// Fills four fields of a page outcome and leaves the others as constructed; status 0 is used here
// for pages that ended without an HTTP status.
PageOutcome outcome(PageFailure failure, long status = 0, int retries = 0, int kept = 0) {
    PageOutcome page;
    page.failure = failure;
    page.httpStatus = status;
    page.retries = retries;
    page.items.kept = kept;
    return page;
}

// The 11 outcomes are 2 good pages, 1 interrupted one and 8 failures (1 + 2 + 3 + 1 + 1), so an
// aborted page counts as asked but not as failed.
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
    // Page 1 of 1 goes in with each outcome: pagesAsked has to grow per call, not follow the page
    // numbers.
    for (const PageOutcome& page : outcomes)
        counter.pageFinished(1, 1, page);
    const collector::RunCounts counts = counter.counts();
    EXPECT_EQ(counts.pagesAsked, 11);
    EXPECT_EQ(counts.noConnection, 1);
    EXPECT_EQ(counts.timedOut, 2);
    EXPECT_EQ(counts.httpStatus, 3);
    // Statuses are kept for HttpStatus failures alone; the 200 of the good pages and of the page
    // that is no result page must not show up here.
    EXPECT_EQ(counts.statuses, (std::map<long, int>{{403, 1}, {503, 2}}));
    EXPECT_EQ(counts.notAResultPage, 1);
    EXPECT_EQ(counts.otherError, 1);
    EXPECT_EQ(counts.interrupted, 1);
    EXPECT_EQ(counts.failed(), 8);
    // Retries add up over good and failed pages alike, 2 + 3 + 3, while recoveredByRetry takes
    // just the good page that needed 2 of them.
    EXPECT_EQ(counts.retries, 8);
    EXPECT_EQ(counts.recoveredByRetry, 1);
    EXPECT_EQ(counts.items.kept, 52);

    counter.reset();
    EXPECT_EQ(counter.counts().pagesAsked, 0);
    EXPECT_EQ(counter.counts().failed(), 0);
    EXPECT_TRUE(counter.counts().statuses.empty());
}

TEST(RunCounts, TheFailureLinesNameEveryCauseAndWarnOfPagesThatAreNoResultPages) {
    struct Case {
        const char* name;
        std::vector<PageOutcome> outcomes;
        std::vector<std::string> lines;
    };
    // In the mixed case the 6 failures are 1 + 1 + 2 + 1 + 1; the statuses come out ascending
    // although 500 is added before 404, and "other" is named only when its count is not zero.
    const std::vector<Case> cases = {
        {"no failure", {outcome(PageFailure::None, 200, 0, 40), outcome(PageFailure::Aborted)}, {}},
        {"every page a login page",
         {outcome(PageFailure::NotAResultPage, 200), outcome(PageFailure::NotAResultPage, 200)},
         {"pages failed: 2 (no connection 0, time-out 0, HTTP status 0, not a result page 2)",
          "warning: 2 answer(s) were not result pages; the platform may be asking for a login or a captcha"}},
        {"503 after the retries",
         {outcome(PageFailure::HttpStatus, 503, 2), outcome(PageFailure::HttpStatus, 503, 2)},
         {"pages failed: 2 (no connection 0, time-out 0, HTTP status 2 [503 x2], not a result page 0)"}},
        {"good and failed pages mixed",
         {outcome(PageFailure::None, 200, 0, 40), outcome(PageFailure::NoConnection),
          outcome(PageFailure::HttpStatus, 500), outcome(PageFailure::TimedOut), outcome(PageFailure::HttpStatus, 404),
          outcome(PageFailure::NotAResultPage, 200), outcome(PageFailure::OtherError)},
         {"pages failed: 6 (no connection 1, time-out 1, HTTP status 2 [404 x1, 500 x1], not a result page 1, "
          "other 1)",
          "warning: 1 answer(s) were not result pages; the platform may be asking for a login or a captcha"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        collector::RunCounts counts;
        for (const PageOutcome& page : c.outcomes)
            counts.add(page);
        EXPECT_EQ(collector::pageFailureLines(counts), c.lines);
        // Taken on its own, the warning must be empty exactly when no such page was counted,
        // whatever else failed.
        EXPECT_EQ(collector::notAResultPageWarning(counts).empty(), counts.notAResultPage == 0);
    }
}

} // namespace
