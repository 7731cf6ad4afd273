// A collection run works on a worker thread.
// Test labels: threads
// The pace of a run against a real loopback platform: pauses between requests, retries of
// failed pages (with Retry-After), the proxy, and a stop that ends every wait at once.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>

#include "collector/CollectionRun.h"
#include "collector/Retries.h"
#include "support/RecordingWindow.h"
#include "support/RecordingServer.h"
#include "support/ResultPage.h"
#include "support/ScopedTransferLimits.h"
#include "support/TempDir.h"
#include "support/TestProxy.h"
#include "text/Codepage.h"
#include "web/Transfer.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using results::Box;

using testsupport::resultPage;

// A pace of no pauses and `retries` retries, the first after `waitMs`.
settings::Pace retrying(int retries, int waitMs) {
    settings::Pace pace;
    pace.retries = retries;
    pace.retryWaitMs = waitMs;
    return pace;
}

// One scripted answer: a status (200 with a result page of `items` items, or another status
// with an empty body), an optional Retry-After, or a login page.
struct Answer {
    Answer(int status = 200, int items = 2, std::string retryAfter = {}, bool loginPage = false)
        : status(status), items(items), retryAfter(std::move(retryAfter)), loginPage(loginPage) {}
    int status;
    int items;
    std::string retryAfter;
    bool loginPage;
};

// A platform that answers requests in the order they come with the scripted answers, then
// with result pages.
class ScriptedPlatform {
public:
    explicit ScriptedPlatform(std::vector<Answer> script, int pages = 1)
        : m_script(script.begin(), script.end()), m_pages(pages),
          m_server([this](const httplib::Request&, httplib::Response& response) { answer(response); }) {}

    std::string baseUrl() const { return m_server.baseUrl(); }
    std::vector<testsupport::RecordedRequest> requests() const { return m_server.requests(); }

private:
    void answer(httplib::Response& response) {
        Answer next;
        {
            std::lock_guard lock(m_mutex);
            if (!m_script.empty()) {
                next = m_script.front();
                m_script.pop_front();
            }
            ++m_served;
        }
        response.status = next.status;
        if (!next.retryAfter.empty())
            response.set_header("Retry-After", next.retryAfter);
        if (next.loginPage)
            response.set_content("<html><body>请登录</body></html>", "text/html");
        else if (next.items < 0)
            response.set_content(std::string(20000, ' ') + resultPage(1, m_pages, 0), "application/json");
        else if (next.status == 200)
            response.set_content(resultPage(next.items, m_pages, 100 * m_served), "application/json");
    }

    std::mutex m_mutex;
    std::deque<Answer> m_script;
    int m_pages;
    int m_served = 0;
    testsupport::RecordingServer m_server;
};

// Waits until `platform` has heard its first request, for 20 s at most.
void awaitFirstRequest(const ScriptedPlatform& platform) {
    const auto deadline = Clock::now() + 20s;
    while (platform.requests().empty() && Clock::now() < deadline)
        std::this_thread::sleep_for(2ms);
}

// Waits until `collection` has ended, for `limit` at most; answers whether it did.
bool awaitEnd(const collector::CollectionRun& collection, Clock::duration limit) {
    const auto deadline = Clock::now() + limit;
    while (collection.running() && Clock::now() < deadline)
        std::this_thread::sleep_for(2ms);
    return !collection.running();
}

// Records what the run tells its observer, and the order of the events that matter to a
// stop: each page's end ("page" or "page aborted"), each wait's beginning ("wait"), the run's
// end ("end" or "end stopped"), and marks the test puts in between.
class Observer : public collector::RunObserver {
public:
    void keywordStarted(std::size_t, std::size_t, const std::string&) override {}
    void pageFinished(int, int, const collector::PageOutcome& outcome) override {
        std::lock_guard lock(mutex);
        outcomes.push_back(outcome);
        events.push_back(outcome.failure == collector::PageFailure::Aborted ? "page aborted" : "page");
    }
    void waiting(collector::WaitReason reason, int secondsLeft, bool begins) override {
        std::lock_guard lock(mutex);
        waits.push_back({reason, secondsLeft, begins});
        if (begins)
            events.push_back("wait");
    }
    void runEnded(bool stopped) override {
        std::lock_guard lock(mutex);
        events.push_back(stopped ? "end stopped" : "end");
    }
    void mark(const std::string& event) {
        std::lock_guard lock(mutex);
        events.push_back(event);
    }
    std::vector<std::string> eventsSoFar() {
        std::lock_guard lock(mutex);
        return events;
    }
    // Waits until a wait has begun, for 20 s at most; answers whether one did.
    bool awaitWaitBegun() {
        const auto deadline = Clock::now() + 20s;
        while (Clock::now() < deadline) {
            {
                std::lock_guard lock(mutex);
                if (std::find(events.begin(), events.end(), "wait") != events.end())
                    return true;
            }
            std::this_thread::sleep_for(2ms);
        }
        return false;
    }
    struct Wait {
        collector::WaitReason reason;
        int secondsLeft;
        bool begins;
    };
    std::mutex mutex;
    std::vector<collector::PageOutcome> outcomes;
    std::vector<Wait> waits;
    std::vector<std::string> events;
};

class PaceRetryTest : public ::testing::Test {
protected:
    PaceRetryTest() {
        window.setBoxText(Box::SearchKeywords, "a");
        window.setBoxText(Box::DaysLeft, "0");
    }

    // A run of the fixture's window against `baseUrl`, heard by `observer`, started.
    std::unique_ptr<collector::CollectionRun> startRun(const std::string& baseUrl, const settings::Pace& pace,
                                                       const settings::Proxy& proxy = {}) {
        auto collection = std::make_unique<collector::CollectionRun>(window, state, snapshot, programDirectory.path(),
                                                                     "http://127.0.0.1:9");
        collection->setConnection(baseUrl, pace, proxy);
        collection->setObserver(&observer);
        collection->start();
        return collection;
    }

    // Runs to the end; answers how long it took.
    Clock::duration run(const std::string& baseUrl, const settings::Pace& pace, const settings::Proxy& proxy = {}) {
        const Clock::time_point started = Clock::now();
        const auto collection = startRun(baseUrl, pace, proxy);
        EXPECT_TRUE(awaitEnd(*collection, 60s)) << "the run did not end";
        collection->stop();
        return Clock::now() - started;
    }

    testsupport::TempDir programDirectory;
    testsupport::RecordingWindow window;
    collector::CollectorState state;
    results::ColumnSnapshot snapshot;
    Observer observer;
};

std::vector<Clock::duration> gaps(const std::vector<testsupport::RecordedRequest>& requests) {
    std::vector<Clock::duration> result;
    for (std::size_t i = 1; i < requests.size(); ++i)
        result.push_back(requests[i].arrival - requests[i - 1].arrival);
    return result;
}

TEST_F(PaceRetryTest, TheIntervalSeparatesEveryTwoRequestsButNotTheFirst) {
    ScriptedPlatform platform({}, 4);
    window.setBoxText(Box::SearchKeywords, "a\r\nb");
    window.setBoxText(Box::PagesPerKeyword, "4");
    settings::Pace pace;
    pace.intervalMs = 300;
    const Clock::duration took = run(platform.baseUrl(), pace);
    const auto requests = platform.requests();
    ASSERT_EQ(requests.size(), 8u);
    for (const Clock::duration gap : gaps(requests))
        EXPECT_GE(gap, 300ms);
    // No pause before the first request: the run took 7 pauses, not 8 (loose: the machine is shared).
    EXPECT_GE(took, 7 * 300ms);
    EXPECT_EQ(window.rows().rowCount(), 16);
}

TEST_F(PaceRetryTest, JitterAddsARandomPartToEachPause) {
    ScriptedPlatform platform({}, 9);
    window.setBoxText(Box::PagesPerKeyword, "9");
    settings::Pace pace;
    pace.intervalMs = 100;
    pace.jitterMs = 400;
    run(platform.baseUrl(), pace);
    const auto measured = gaps(platform.requests());
    ASSERT_EQ(measured.size(), 8u);
    Clock::duration shortest = measured.front();
    Clock::duration longest = measured.front();
    for (const Clock::duration gap : measured) {
        EXPECT_GE(gap, 100ms);
        shortest = std::min(shortest, gap);
        longest = std::max(longest, gap);
    }
    // Eight draws from 0..400 ms spread over more than 50 ms unless something is very wrong
    // (all eight within one eighth of the range: a chance of 8 * (1/8)^7, below one in 200,000).
    EXPECT_GT(longest - shortest, 50ms);
}

TEST_F(PaceRetryTest, APageThatFailsTwiceIsRetriedAndItsRowsKeptOnce) {
    ScriptedPlatform platform({{503, 0}, {503, 0}, {200, 3}});
    run(platform.baseUrl(), retrying(3, 100));
    const auto requests = platform.requests();
    ASSERT_EQ(requests.size(), 3u);
    // The waits double: 100 ms, then 200 ms.
    const auto measured = gaps(requests);
    EXPECT_GE(measured[0], 100ms);
    EXPECT_GE(measured[1], 200ms);
    EXPECT_EQ(window.rows().rowCount(), 3);
    ASSERT_EQ(observer.outcomes.size(), 1u); // one page
    EXPECT_EQ(observer.outcomes[0].failure, collector::PageFailure::None);
    EXPECT_EQ(observer.outcomes[0].retries, 2);
    EXPECT_EQ(observer.outcomes[0].items.kept, 3);
    EXPECT_EQ(observer.outcomes[0].items.duplicates, 0);
}

TEST_F(PaceRetryTest, RetriesRunOutAndThePageCountsAsFailed) {
    ScriptedPlatform platform({{500, 0}, {502, 0}, {503, 0}});
    run(platform.baseUrl(), retrying(2, 10));
    EXPECT_EQ(platform.requests().size(), 3u);
    ASSERT_EQ(observer.outcomes.size(), 1u);
    EXPECT_EQ(observer.outcomes[0].failure, collector::PageFailure::HttpStatus);
    EXPECT_EQ(observer.outcomes[0].httpStatus, 503);
    EXPECT_EQ(observer.outcomes[0].retries, 2);
    EXPECT_EQ(window.rows().rowCount(), 0);
}

TEST_F(PaceRetryTest, RetryAfterIsWaitedAndShownCountingDown) {
    ScriptedPlatform platform({{429, 0, "2"}, {200, 1}});
    run(platform.baseUrl(), retrying(1, 0));
    const auto requests = platform.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_GE(requests[1].arrival - requests[0].arrival, 1900ms);
    EXPECT_EQ(window.rows().rowCount(), 1);
    std::lock_guard lock(observer.mutex);
    ASSERT_FALSE(observer.waits.empty());
    EXPECT_EQ(observer.waits.front().reason, collector::WaitReason::Retry);
    EXPECT_EQ(observer.waits.front().secondsLeft, 2);
    EXPECT_TRUE(observer.waits.front().begins);
    EXPECT_EQ(observer.waits.back().secondsLeft, 1);
    EXPECT_FALSE(observer.waits.back().begins);
}

TEST_F(PaceRetryTest, AnAnswerPastTheBoundsIsRetried) {
    // Answers are bounded at 8 KB here; the first one is 20 KB.
    const testsupport::ScopedTransferLimits lower({8192, web::transferLimits().maxRequestMs});
    ScriptedPlatform platform({{200, -1}, {200, 2}});
    run(platform.baseUrl(), retrying(1, 10));
    EXPECT_EQ(platform.requests().size(), 2u);
    ASSERT_EQ(observer.outcomes.size(), 1u);
    EXPECT_EQ(observer.outcomes[0].failure, collector::PageFailure::None);
    EXPECT_EQ(observer.outcomes[0].retries, 1);
    EXPECT_EQ(window.rows().rowCount(), 2);
}

TEST_F(PaceRetryTest, ALoginPageAndOtherClientErrorsAreNotRetried) {
    for (const Answer& first : {Answer{200, 0, "", true}, Answer{404, 0}, Answer{403, 0}}) {
        ScriptedPlatform platform({first, {200, 2}});
        observer.outcomes.clear();
        run(platform.baseUrl(), retrying(5, 10));
        EXPECT_EQ(platform.requests().size(), 1u) << first.status;
        ASSERT_EQ(observer.outcomes.size(), 1u);
        EXPECT_EQ(observer.outcomes[0].retries, 0);
        EXPECT_NE(observer.outcomes[0].failure, collector::PageFailure::None);
    }
}

TEST_F(PaceRetryTest, NoConnectionIsRetried) {
    // Nothing listens on the discard port of loopback.
    run("http://127.0.0.1:9", retrying(2, 10));
    ASSERT_EQ(observer.outcomes.size(), 1u);
    EXPECT_EQ(observer.outcomes[0].failure, collector::PageFailure::NoConnection);
    EXPECT_EQ(observer.outcomes[0].retries, 2);
}

TEST_F(PaceRetryTest, AStopDuringALongWaitEndsTheRunAtOnce) {
    const struct {
        const char* name;
        bool retryWait;
        std::vector<std::string> events; // as the observer hears them, with the stop marked
    } cases[] = {
        // A Retry-After of a minute after the first page failed.
        {"retry wait", true, {"wait", "stop", "page aborted", "end stopped"}},
        // An interval of ten minutes after the first page came.
        {"pause", false, {"page", "wait", "stop", "page aborted", "end stopped"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPlatform platform(c.retryWait ? std::vector<Answer>{{503, 0, "60"}} : std::vector<Answer>{}, 3);
        window.setBoxText(Box::PagesPerKeyword, "3");
        settings::Pace pace;
        pace.retries = c.retryWait ? 1 : 0;
        pace.intervalMs = c.retryWait ? 0 : 600000;
        observer.events.clear();
        const auto collection = startRun(platform.baseUrl(), pace);
        ASSERT_TRUE(observer.awaitWaitBegun()) << "no wait began";
        observer.mark("stop");
        const Clock::time_point stopping = Clock::now();
        collection->stop();
        // The wait had a minute or more left; a loaded machine still stops far sooner.
        EXPECT_LT(Clock::now() - stopping, 10s);
        EXPECT_FALSE(collection->running());
        // The run ended before stop() returned, and only after the stop was asked.
        EXPECT_EQ(observer.eventsSoFar(), c.events);
        EXPECT_EQ(platform.requests().size(), 1u);
    }
}

TEST_F(PaceRetryTest, AStopTheWindowAsksForEndsAWaitAtOnce) {
    ScriptedPlatform platform({}, 2);
    window.setBoxText(Box::PagesPerKeyword, "2");
    settings::Pace pace;
    pace.intervalMs = 600000;
    const auto collection = startRun(platform.baseUrl(), pace);
    ASSERT_TRUE(observer.awaitWaitBegun()) << "no wait began";
    observer.mark("stop asked");
    const Clock::time_point asked = Clock::now();
    window.requestStop();
    // The window's stop is looked at once a second; ten minutes of pause were left.
    EXPECT_TRUE(awaitEnd(*collection, 10s));
    EXPECT_LT(Clock::now() - asked, 10s);
    collection->stop();
    EXPECT_EQ(observer.eventsSoFar(),
              (std::vector<std::string>{"page", "wait", "stop asked", "page aborted", "end stopped"}));
    EXPECT_EQ(platform.requests().size(), 1u);
}

TEST_F(PaceRetryTest, NewSettingsApplyFromTheNextRunNotTheOneUnderWay) {
    ScriptedPlatform first({}, 3);
    ScriptedPlatform second({}, 3);
    window.setBoxText(Box::PagesPerKeyword, "3");
    settings::Pace slow;
    slow.intervalMs = 300;
    const auto collection = startRun(first.baseUrl(), slow);
    awaitFirstRequest(first);
    // Saved while the run is under way: another platform, no pause.
    collection->setConnection(second.baseUrl(), {}, {});
    ASSERT_TRUE(awaitEnd(*collection, 20s));
    ASSERT_EQ(first.requests().size(), 3u);
    for (const Clock::duration gap : gaps(first.requests()))
        EXPECT_GE(gap, 300ms);
    EXPECT_TRUE(second.requests().empty());

    collection->start();
    ASSERT_TRUE(awaitEnd(*collection, 20s));
    EXPECT_EQ(second.requests().size(), 3u);
    EXPECT_EQ(first.requests().size(), 3u);
    collection->stop();
}

TEST_F(PaceRetryTest, TheProxyCarriesTheSearchWithBasicCredentials) {
    // A forward proxy that answers for the platform itself.
    testsupport::TestProxy proxy("agent", "s3cret", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(resultPage(2, 1, 7), "application/json");
    });
    settings::Pace pace;
    run("http://platform.invalid:81", pace, {proxy.url(), "agent", "s3cret"});
    const std::vector<std::string> targets = proxy.admittedTargets();
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0].rfind("http://platform.invalid:81/items/channel/qqhd.json?q=a&", 0), 0u) << targets[0];
    EXPECT_EQ(window.rows().rowCount(), 2);

    // A wrong password gets no further than the challenge: the page fails.
    observer.outcomes.clear();
    run("http://platform.invalid:81", pace, {proxy.url(), "agent", "wrong"});
    EXPECT_EQ(proxy.admittedTargets().size(), 1u);
    ASSERT_EQ(observer.outcomes.size(), 1u);
    EXPECT_EQ(observer.outcomes[0].failure, collector::PageFailure::HttpStatus);
    EXPECT_EQ(observer.outcomes[0].httpStatus, 407);
}

TEST(RetryRules, WaitsDoubleUpToTheCapAndRetryAfterWins) {
    settings::Pace pace;
    pace.retryWaitMs = 1000;
    EXPECT_EQ(collector::retryWaitMs(pace, 1, std::nullopt), 1000);
    EXPECT_EQ(collector::retryWaitMs(pace, 2, std::nullopt), 2000);
    EXPECT_EQ(collector::retryWaitMs(pace, 4, std::nullopt), 8000);
    EXPECT_EQ(collector::retryWaitMs(pace, 10, std::nullopt), 60000);
    EXPECT_EQ(collector::retryWaitMs(pace, 2, 3000), 3000);
    EXPECT_EQ(collector::retryWaitMs(pace, 1, 3600000), 60000);
    pace.retryWaitMs = 0;
    EXPECT_EQ(collector::retryWaitMs(pace, 3, std::nullopt), 0);

    const struct {
        const char* headers;
        std::optional<int> expected;
    } cases[] = {
        {"Content-Type: text/html\r\nRetry-After: 2", 2000},
        {"retry-after:7", 7000},
        {"RETRY-AFTER:   0  ", 0},
        {"Retry-After: 120", 60000},
        {"Retry-After: 99999999999", 60000},
        {"Retry-After: -1", std::nullopt},
        {"Retry-Afterwards: 3", std::nullopt},
        {"", std::nullopt},
        // A date counts from the answer's own Date, else from now (07:27:30 here).
        {"Date: Wed, 21 Oct 2015 07:27:53 GMT\r\nRetry-After: Wed, 21 Oct 2015 07:28:00 GMT", 7000},
        {"Retry-After: Wed, 21 Oct 2015 07:28:00 GMT\r\ndate: Wed, 21 Oct 2015 07:28:02 GMT", 0},
        {"Retry-After: Wed, 21 Oct 2015 07:28:00 GMT", 30000},
        {"Retry-After: Thu, 01 Jan 2015 00:00:00 GMT", 0},
        {"Retry-After: Wed, 21 Oct 2015 09:00:00 GMT", 60000},
        {"Date: nonsense\r\nRetry-After: Wed, 21 Oct 2015 07:28:00 GMT", 30000},
        {"Retry-After: Wed, 21 Oct 2015 07:28:00 UTC", std::nullopt},
        {"Retry-After: Sat, 31 Feb 2015 07:28:00 GMT", std::nullopt},
        {"Retry-After: Wed, 21 Oct 2015 24:00:00 GMT", std::nullopt},
        {"Retry-After: Wed, 21 Okt 2015 07:28:00 GMT", std::nullopt},
        {"Retry-After: Wednesday, 21-Oct-15 07:28:00 GMT", std::nullopt},
    };
    using namespace std::chrono;
    const system_clock::time_point now = sys_days(2015y / October / 21) + 7h + 27min + 30s;
    for (const auto& c : cases)
        EXPECT_EQ(collector::retryAfterMs(c.headers, now), c.expected) << c.headers;
}

TEST(RetryRules, OnlyFailuresThatWaitingCanMendAreRetried) {
    using collector::PageFailure;
    const struct {
        PageFailure failure;
        long status;
        bool tooLarge;
        bool retried;
    } cases[] = {
        {PageFailure::NoConnection, 0, false, true},  {PageFailure::TimedOut, 0, false, true},
        {PageFailure::HttpStatus, 429, false, true},  {PageFailure::HttpStatus, 500, false, true},
        {PageFailure::HttpStatus, 599, false, true},  {PageFailure::HttpStatus, 404, false, false},
        {PageFailure::HttpStatus, 403, false, false}, {PageFailure::NotAResultPage, 200, false, false},
        {PageFailure::OtherError, 0, true, true},     {PageFailure::OtherError, 0, false, false},
        {PageFailure::Aborted, 0, false, false},      {PageFailure::None, 200, false, false},
    };
    for (const auto& c : cases) {
        collector::PageOutcome outcome;
        outcome.failure = c.failure;
        outcome.httpStatus = c.status;
        outcome.answerTooLarge = c.tooLarge;
        EXPECT_EQ(collector::worthRetrying(outcome), c.retried) << static_cast<int>(c.failure) << " " << c.status;
    }
}

} // namespace
