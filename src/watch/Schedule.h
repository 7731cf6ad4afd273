#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// When a saved collection runs: every so often, or at times of the day.
namespace watch {

/// A schedule: `everyMinutes` > 0 (every 30m, 6h, 1d: a whole divisor of an hour, of a day, or
/// one day, so each system's scheduler can say it exactly), or times of the day.
struct Schedule {
    int everyMinutes = 0;
    /// Minutes after midnight, local time, ascending and distinct.
    std::vector<int> atMinutes;

    bool empty() const { return everyMinutes <= 0 && atMinutes.empty(); }
    bool operator==(const Schedule&) const = default;
};

/// "30m", "6h", "1d" (minutes dividing an hour, hours dividing a day, or 1d). Answers the
/// schedule, or nullopt with `reason` (English) set.
std::optional<Schedule> parseEvery(std::string_view text, std::string& reason);

/// "08:30,20:30": times of the day, HH:MM, separated by commas.
std::optional<Schedule> parseAt(std::string_view text, std::string& reason);

/// "6h" and the like for an every-schedule (the shortest unit that is whole).
std::string everyText(int minutes);

/// "08:30" for 510.
std::string clockText(int minutes);

/// "every 6h", "at 08:30,20:30", for lists.
std::string scheduleText(const Schedule& schedule);

/// The first moment after `after` at which the schedule runs, in the local time zone: for an
/// every-schedule the next multiple of its period counted from local midnight, as the
/// systems' calendars count it.
std::time_t nextRun(const Schedule& schedule, std::time_t after);

/// systemd's OnCalendar= values, one per line of the timer: "*-*-* 00/6:00:00", "*-*-* 08:30:00".
std::vector<std::string> calendarSpecs(const Schedule& schedule);

/// crontab lines' time fields, one per line: "0 */6 * * *", "30 8 * * *".
std::vector<std::string> cronTimes(const Schedule& schedule);

} // namespace watch
