// The texts a list of recorded runs shows: start times and durations.
#include "history/RunListing.h"

#include <cstdlib>
#include <ctime>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "support/Environment.h"

namespace {

history::RunSummary run(std::int64_t startedMs, std::int64_t endedMs) {
    history::RunSummary summary;
    summary.startedMs = startedMs;
    summary.endedMs = endedMs;
    return summary;
}

TEST(RunListing, DurationsAreClockTextsAndADashWithoutAnEnd) {
    const std::int64_t start = 1700000000000;
    const struct {
        std::int64_t endedMs;
        const char* text;
    } cases[] = {
        {0, "-"},            // no end yet
        {start - 1000, "-"}, // an end before the start: a clock set back
        {start, "0:00"},
        {start + 999, "0:00"}, // whole seconds, cut
        {start + 61500, "1:01"},
        {start + 3599000, "59:59"},
        {start + 3600000, "1:00:00"}, // hours from an hour on
        {start + 36061000, "10:01:01"},
        {start + 360000000, "100:00:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(history::durationText(run(start, c.endedMs)), c.text) << c.endedMs - start;
}

TEST(RunListing, StartTimesAreLocal) {
    // Eight hours east of UTC, written the POSIX way so no time zone database is needed.
    const char* before = std::getenv("TZ");
    const std::string saved = before != nullptr ? before : "";
    testsupport::setEnvironmentVariable("TZ", "CST-8");
    tzset();
    EXPECT_EQ(history::localTimeText(0), "1970-01-01 08:00");
    EXPECT_EQ(history::localTimeText(1700000000999), "2023-11-15 06:13");
    if (before != nullptr)
        testsupport::setEnvironmentVariable("TZ", saved);
    else
        testsupport::unsetEnvironmentVariable("TZ");
    tzset();
}

} // namespace
