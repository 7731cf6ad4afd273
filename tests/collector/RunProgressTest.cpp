/*
 * Checks how a run's position, the current keyword and the last page finished in it, becomes a
 * share done, a time left and a status text. Tables test the single functions, and a tracker test
 * builds the position from keyword, page and end events. The last table joins the pieces: its
 * page, clock and time left follow the same rules as the tables before it.
 */
#include "collector/RunProgress.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "text/Codepage.h"

namespace {

using collector::RunPosition;
using std::chrono::seconds;

TEST(RunProgress, ShareAndPageOfAPosition) {
    struct Case {
        const char* name;
        RunPosition position;
        double share;
        int page;
    };
    // The share is (keywords before this one + page / lastPage) / keywordCount: {1, 4, 1, 4} gives
    // (0 + 1/4) / 4 = 0.0625. The page shown is one past the last page in, held at lastPage, and 1
    // while lastPage is still 0.
    const std::vector<Case> cases = {
        {"before the first keyword", {0, 0, 0, 0}, 0.0, 1},
        {"first keyword, no page in", {1, 4, 0, 0}, 0.0, 1},
        {"first keyword, page 1 of 4 in", {1, 4, 1, 4}, 0.0625, 2},
        {"second keyword, page 2 of 3 in", {2, 2, 2, 3}, (1 + 2.0 / 3) / 2, 3},
        {"last page of the last keyword in", {3, 3, 5, 5}, 1.0, 5},
        {"a single page keyword", {1, 2, 1, 1}, 0.5, 1},
        {"a page past the last counts as the last", {1, 1, 7, 5}, 1.0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(collector::doneShare(c.position), c.share);
        EXPECT_EQ(collector::shownPage(c.position), c.page);
    }
}

TEST(RunProgress, RemainingTimeGoesAtThePaceSoFar) {
    struct Case {
        seconds elapsed;
        double share;
        std::optional<seconds> left;
    };
    // Time left is elapsed * (1 - share) / share, rounded up: 7 s at 0.75 leave 2.33 s, given as
    // 3. Share 0 offers no pace to go by, so the answer is empty.
    const std::vector<Case> cases = {
        {seconds(60), 0.25, seconds(180)}, {seconds(10), 0.5, seconds(10)}, {seconds(30), 1.0, seconds(0)},
        {seconds(5), 0.0, std::nullopt},   {seconds(0), 0.5, seconds(0)},   {seconds(7), 0.75, seconds(3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.elapsed.count()) + " s at " + std::to_string(c.share));
        EXPECT_EQ(collector::remainingEstimate(c.elapsed, c.share), c.left);
    }
}

TEST(RunProgress, ClockTexts) {
    const std::vector<std::pair<seconds, std::string>> cases = {
        {seconds(0), "0:00"},     {seconds(59), "0:59"},      {seconds(61), "1:01"},
        {seconds(3599), "59:59"}, {seconds(3600), "1:00:00"}, {seconds(36061), "10:01:01"},
    };
    for (const auto& [duration, text] : cases)
        EXPECT_EQ(collector::clockText(duration), text);
}

TEST(RunProgress, TrackerFollowsKeywordsAndPagesUntilTheEnd) {
    collector::RunProgressTracker tracker;
    const collector::PageOutcome outcome;
    tracker.keywordStarted(1, 2, "a");
    tracker.pageFinished(1, 3, outcome);
    tracker.pageFinished(2, 3, outcome);
    RunPosition position = tracker.position();
    EXPECT_EQ(position.keywordNumber, 1u);
    EXPECT_EQ(position.keywordCount, 2u);
    EXPECT_EQ(position.page, 2);
    EXPECT_EQ(position.lastPage, 3);
    // A new keyword starts with no page in.
    tracker.keywordStarted(2, 2, "b");
    position = tracker.position();
    EXPECT_EQ(position.keywordNumber, 2u);
    EXPECT_EQ(position.page, 0);
    EXPECT_EQ(position.lastPage, 0);
    // Starting the last keyword does not end the run; runEnded does, and reset takes that back
    // along with the position.
    EXPECT_FALSE(tracker.ended());
    tracker.runEnded(true);
    EXPECT_TRUE(tracker.ended());
    tracker.reset();
    EXPECT_FALSE(tracker.ended());
    EXPECT_EQ(tracker.position().keywordNumber, 0u);
}

} // namespace

namespace {

struct ProgressTextCase {
    RunPosition position;
    long long elapsedMs;
    const char* expected; // UTF-8
};

TEST(RunProgress, ProgressTextNamesKeywordPageTimeSpentAndLeft) {
    // Milliseconds are cut to whole seconds, so 1500 shows as 0:01. {2, 2, 5, 10} is at (1 + 0.5)
    // / 2 = 0.75, hence 90 s spent leave 30 s. At share 0 the time left is dashes.
    const ProgressTextCase cases[] = {
        {{0, 0, 0, 0}, 1500, "准备采集  已用 0:01"},
        {{1, 3, 0, 0}, 4000, "关键词 1/3  第 1/? 页  已用 0:04  剩余约 --:--"},
        {{2, 4, 0, 0}, 60000, "关键词 2/4  第 1/? 页  已用 1:00  剩余约 3:00"},
        {{2, 2, 5, 10}, 90000, "关键词 2/2  第 6/10 页  已用 1:30  剩余约 0:30"},
        {{1, 1, 10, 10}, 3723000, "关键词 1/1  第 10/10 页  已用 1:02:03  剩余约 0:00"},
    };
    for (const ProgressTextCase& c : cases)
        EXPECT_EQ(text::gbkToUtf8(collector::progressText(c.position, std::chrono::milliseconds(c.elapsedMs))),
                  c.expected)
            << c.expected;
}

} // namespace
