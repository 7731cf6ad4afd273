// Schedules as typed, as the system schedulers are told them, and their next runs.
#include "watch/Schedule.h"

#include <gtest/gtest.h>

#include "os/LocalTime.h"

namespace {

using watch::Schedule;

// Checks a schedule from the typed text to the times it runs. The first test parses each text and
// compares its normal form, its systemd calendar entries and its cron times, or looks for the
// typed text in the reason when parsing fails. The second builds local moments with a helper and
// asks for the run that follows each.
TEST(ScheduleTest, EveryAndAtReadAsTheSchedulersSayThem) {
    struct Case {
        const char* every; // nullptr: `at` is read
        const char* at;
        bool valid;
        const char* text;
        // One entry for each time of day, in the same order as the cron list: "08:30,20:30" gives
        // two of both.
        std::vector<std::string> calendar;
        std::vector<std::string> cron;
    };
    // Equal spans take the larger unit, so 24h reads back as 1d and 60m as 1h. 7h is refused, as
    // it does not divide a day evenly. "20:30, 8:05,20:30" comes back sorted, zero-padded and
    // without the repeat.
    const Case cases[] = {
        {"6h", nullptr, true, "every 6h", {"*-*-* 00/6:00:00"}, {"0 */6 * * *"}},
        {"30m", nullptr, true, "every 30m", {"*-*-* *:00/30:00"}, {"*/30 * * * *"}},
        {"1d", nullptr, true, "every 1d", {"*-*-* 00:00:00"}, {"0 0 * * *"}},
        {"24h", nullptr, true, "every 1d", {"*-*-* 00:00:00"}, {"0 0 * * *"}},
        {"60m", nullptr, true, "every 1h", {"*-*-* 00/1:00:00"}, {"0 */1 * * *"}},
        {"7h", nullptr, false, "", {}, {}},
        {"0h", nullptr, false, "", {}, {}},
        {"2d", nullptr, false, "", {}, {}},
        {"h", nullptr, false, "", {}, {}},
        {"6", nullptr, false, "", {}, {}},
        {"-6h", nullptr, false, "", {}, {}},
        {nullptr,
         "08:30,20:30",
         true,
         "at 08:30,20:30",
         {"*-*-* 08:30:00", "*-*-* 20:30:00"},
         {"30 8 * * *", "30 20 * * *"}},
        {nullptr,
         "20:30, 8:05,20:30",
         true,
         "at 08:05,20:30",
         {"*-*-* 08:05:00", "*-*-* 20:30:00"},
         {"5 8 * * *", "30 20 * * *"}},
        {nullptr, "24:00", false, "", {}, {}},
        {nullptr, "08:60", false, "", {}, {}},
        {nullptr, "0830", false, "", {}, {}},
        {nullptr, "08:30,", false, "", {}, {}},
        {nullptr, "", false, "", {}, {}},
    };
    for (const Case& c : cases) {
        std::string reason;
        const std::optional<Schedule> schedule =
            c.every ? watch::parseEvery(c.every, reason) : watch::parseAt(c.at, reason);
        const std::string typed = c.every ? c.every : c.at;
        // Fatal, because the schedule is dereferenced further down.
        ASSERT_EQ(schedule.has_value(), c.valid) << typed;
        if (!c.valid) {
            // Empty input would be found in whatever reason is given, so a quoted empty pair is
            // looked for instead.
            EXPECT_NE(reason.find(typed.empty() ? "\"\"" : typed), std::string::npos) << reason;
            continue;
        }
        EXPECT_EQ(watch::scheduleText(*schedule), c.text);
        EXPECT_EQ(watch::calendarSpecs(*schedule), c.calendar) << typed;
        EXPECT_EQ(watch::cronTimes(*schedule), c.cron) << typed;
    }
}

// A local moment on a fixed day.
std::time_t localMoment(int hour, int minute, int dayOffset = 0) {
    std::tm day{};
    day.tm_year = 2026 - 1900;
    // Months count from 0, so 5 is June; the day offset of 1 gives June 11.
    day.tm_mon = 5;
    day.tm_mday = 10 + dayOffset;
    day.tm_hour = hour;
    day.tm_min = minute;
    // A negative value lets mktime work out whether daylight saving time applies in the machine's
    // zone.
    day.tm_isdst = -1;
    return std::mktime(&day);
}

TEST(ScheduleTest, NextRunIsTheNextTimeOfTheCalendar) {
    std::string reason;
    const Schedule every6 = *watch::parseEvery("6h", reason);
    const Schedule twice = *watch::parseAt("08:30,20:30", reason);
    struct Case {
        const Schedule* schedule;
        std::time_t after;
        std::time_t next;
    };
    // The next run is strictly later than the given moment: at 08:30 sharp it is 20:30. Six-hour
    // steps count from midnight (0, 6, 12, 18), so 19:00 leads to 00:00 of the next day.
    const Case cases[] = {
        {&every6, localMoment(0, 0), localMoment(6, 0)},     {&every6, localMoment(5, 59), localMoment(6, 0)},
        {&every6, localMoment(19, 0), localMoment(0, 0, 1)}, {&twice, localMoment(7, 0), localMoment(8, 30)},
        {&twice, localMoment(8, 30), localMoment(20, 30)},   {&twice, localMoment(21, 0), localMoment(8, 30, 1)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(watch::nextRun(*c.schedule, c.after), c.next) << c.after;
}

} // namespace
