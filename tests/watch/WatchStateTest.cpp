// The failure streak of a watch: one alert per streak (so many failures in a row, or so long
// without a success), one "working again" after it; and its record kept across runs.
#include "watch/WatchState.h"

#include <gtest/gtest.h>

#include "os/WholeFile.h"
#include "support/TempDir.h"
#include "text/Codepage.h"

namespace {

using watch::Alert;

// In seconds, as are the step times, so a bound of 2 days is 172800.
constexpr std::int64_t kDay = 86400;
constexpr std::int64_t kStart = 1780000000;

TEST(WatchStateTest, OneAlertPerStreakAndOneWorkingAgain) {
    struct Step {
        std::int64_t at;
        bool succeeded;
        Alert alert;
        int daysSaid = 0; // what a Failing alert says of the days without a success
    };
    struct Case {
        const char* name;
        // Zero switches this bound off, and likewise afterDays: the first failure of the days-only
        // cases raises nothing.
        int afterFailures;
        int afterDays;
        std::vector<Step> steps;
    };
    // The day bound is met on the exact second: after a success at 0, a failure at 172799 is
    // silent and one at 172800 alerts with 2 days. A watch that never succeeded counts from its
    // first run instead. With both bounds set, either is enough: the last case has one failure of
    // the three needed, yet alerts because 3 days have passed.
    const Case cases[] = {
        {"threeInARow",
         3,
         0,
         {{0, false, Alert::None},
          {1, false, Alert::None},
          {2, false, Alert::Failing},
          {3, false, Alert::None},
          {4, false, Alert::None},
          {5, true, Alert::WorkingAgain},
          {6, true, Alert::None},
          {7, false, Alert::None},
          {8, false, Alert::None},
          {9, false, Alert::Failing}}},
        {"aSuccessBreaksTheStreak",
         3,
         0,
         {{0, false, Alert::None},
          {1, false, Alert::None},
          {2, true, Alert::None},
          {3, false, Alert::None},
          {4, false, Alert::None}}},
        {"twoDaysWithoutSuccess",
         0,
         2,
         {{0, true, Alert::None},
          {kDay, false, Alert::None},
          {2 * kDay - 1, false, Alert::None},
          {2 * kDay, false, Alert::Failing, 2},
          {3 * kDay, false, Alert::None},
          {3 * kDay + 1, true, Alert::WorkingAgain}}},
        {"neverSucceededCountsFromTheFirstRun",
         0,
         2,
         {{0, false, Alert::None}, {kDay, false, Alert::None}, {2 * kDay, false, Alert::Failing, 2}}},
        {"whicheverComesFirst",
         3,
         2,
         {{0, true, Alert::None}, {3 * kDay, false, Alert::Failing, 3}, {3 * kDay + 1, false, Alert::None}}},
    };
    for (const Case& c : cases) {
        watch::Watch saved;
        saved.alertAfterFailures = c.afterFailures;
        saved.alertAfterDays = c.afterDays;
        // One state per case, carried through its steps in time order. noteRun changes it, so it
        // must be called exactly once per step.
        watch::WatchState state;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            EXPECT_EQ(watch::noteRun(state, saved, step.succeeded, "outcome", kStart + step.at), step.alert)
                << c.name << " step " << i;
            // Asked after noteRun, so the days are counted from a state that already holds this
            // failure. Other steps leave daysSaid at 0, uncompared.
            if (step.alert == Alert::Failing) {
                EXPECT_EQ(watch::daysWithoutSuccess(state, saved, kStart + step.at), step.daysSaid)
                    << c.name << " step " << i;
            }
        }
    }
}

TEST(WatchStateTest, TheRecordReadsBackAndADamagedOneStartsAnew) {
    testsupport::TempDir dir;
    const auto file = dir.path() / "watches-state.toml";
    std::map<std::string, watch::WatchState> states;
    // A key outside ASCII, in GBK, must survive the trip through the file. The reference stays
    // valid when another key is added below, because std::map does not move its elements.
    watch::WatchState& morning = states[text::gbk("早上")];
    morning.lastRun = kStart;
    morning.lastOutcome = "40 rows, 3 new";
    morning.failuresInRow = 2;
    morning.lastSuccess = kStart - kDay;
    morning.firstRun = kStart - 9 * kDay;
    morning.alerting = true;
    morning.historyRun = 17;
    morning.channelsFailed = true;
    // In order: kind, exit status 5, 40 rows, 3 new, 2 failed pages, and a channel not told.
    morning.outcome = watch::RunOutcome{watch::OutcomeKind::Done, 5, 40, 3, 2, true};
    // Left without an outcome, to show that its absence is kept too.
    states["evening"].lastRun = kStart + 1;
    ASSERT_TRUE(watch::writeWatchStates(file, states));
    const auto back = watch::readWatchStates(file);
    ASSERT_EQ(back.size(), 2u);
    const watch::WatchState& read = back.at(text::gbk("早上"));
    EXPECT_EQ(read.lastRun, kStart);
    EXPECT_EQ(read.lastOutcome, "40 rows, 3 new");
    EXPECT_EQ(read.failuresInRow, 2);
    EXPECT_EQ(read.lastSuccess, kStart - kDay);
    EXPECT_EQ(read.firstRun, kStart - 9 * kDay);
    EXPECT_TRUE(read.alerting);
    EXPECT_EQ(read.historyRun, 17);
    EXPECT_TRUE(read.channelsFailed);
    // The figures come back, and without a history they are the last outcome, in either language.
    const std::optional<watch::RunOutcome> outcome = watch::lastRunOutcome(nullptr, read);
    ASSERT_TRUE(outcome);
    // Longer than the stored lastOutcome, so this text must come from the figures.
    EXPECT_EQ(watch::outcomeEnglish(*outcome), "40 rows, 3 new, 2 pages failed, a channel was not told");
    EXPECT_EQ(watch::outcomeChinese(*outcome), "采集 40 件，新 3 件，失败页 2，有频道未收到通知");
    EXPECT_EQ(outcome->exitStatus, 5);
    EXPECT_EQ(back.at("evening").lastRun, kStart + 1);
    EXPECT_FALSE(back.at("evening").outcome);
    // An unclosed table header is invalid TOML; the reader answers with an empty map.
    ASSERT_TRUE(os::writeWholeFile(file, "[broken"));
    EXPECT_TRUE(watch::readWatchStates(file).empty());
}

} // namespace
