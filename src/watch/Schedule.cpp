/*
 * Reads a schedule from text, words it again, finds its next moment and puts it into systemd's and
 * cron's notations. The parsers fill either the period or the times of the day, and the other
 * functions choose their form by whether the period is above zero. Periods are counted from local
 * midnight throughout, which works because parseEvery() accepts only those that fit evenly into an
 * hour or a day. Times are kept as minutes after midnight until they are printed.
 */
#include "watch/Schedule.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "os/LocalTime.h"

namespace watch {
namespace {

constexpr int kDay = 24 * 60;

// At most six characters, so the number cannot overflow an int. The end is compared as well
// because from_chars stops quietly at the first other character: "30x" would otherwise pass as 30.
bool wholeNumber(std::string_view text, int& value) {
    if (text.empty() || text.size() > 6)
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// Strips spaces only, not tabs. The result points into the caller's text and lives no longer than
// it.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

// Local midnight of the day holding `moment`, and the minutes since then.
std::time_t midnightOf(std::time_t moment) {
    std::tm day = os::localTime(moment);
    day.tm_hour = 0;
    day.tm_min = 0;
    day.tm_sec = 0;
    // -1 lets mktime work out whether summer time holds at midnight; on the day of a change the
    // flag of `moment` may be the wrong one.
    day.tm_isdst = -1;
    return std::mktime(&day);
}

// Sets the wall clock instead of adding seconds, since a day with a clock change has 23 or 25
// hours. mktime carries an overlong day into the next month: 31 January with an offset of 1
// becomes 1 February.
std::time_t atMinuteOf(std::time_t dayMoment, int dayOffset, int minute) {
    std::tm day = os::localTime(dayMoment);
    day.tm_mday += dayOffset;
    day.tm_hour = minute / 60;
    day.tm_min = minute % 60;
    day.tm_sec = 0;
    day.tm_isdst = -1;
    return std::mktime(&day);
}

} // namespace

std::optional<Schedule> parseEvery(std::string_view text, std::string& reason) {
    text = trimmed(text);
    int count = 0;
    // The length test guards text.back() below, and refusing a count of zero keeps the remainders
    // below from dividing by zero.
    if (text.size() < 2 || !wholeNumber(text.substr(0, text.size() - 1), count) || count <= 0) {
        reason = "expected a period such as 30m, 6h or 1d, got \"" + std::string(text) + "\"";
        return std::nullopt;
    }
    // "6h" gives 360, as 24 % 6 is 0. "45m" and "7h" leave a remainder and "2d" is no single day,
    // so everyMinutes stays 0 and they are refused below. "60m" equals "1h", and "24h" equals
    // "1d".
    const char unit = text.back();
    Schedule schedule;
    if (unit == 'm' && 60 % count == 0)
        schedule.everyMinutes = count;
    else if (unit == 'h' && 24 % count == 0)
        schedule.everyMinutes = count * 60;
    else if (unit == 'd' && count == 1)
        schedule.everyMinutes = kDay;
    if (schedule.everyMinutes == 0) {
        reason = "expected minutes that divide an hour (1m..60m), hours that divide a day (1h..24h) or 1d, got \"" +
                 std::string(text) + "\"";
        return std::nullopt;
    }
    return schedule;
}

std::optional<Schedule> parseAt(std::string_view text, std::string& reason) {
    Schedule schedule;
    std::string_view rest = text;
    while (true) {
        const std::size_t comma = rest.find(',');
        // Without a comma the count is npos, which takes all that is left. A trailing comma leaves
        // an empty part, which has no colon, so the whole text is refused.
        const std::string_view part = trimmed(rest.substr(0, comma));
        int hour = -1;
        int minute = -1;
        const std::size_t colon = part.find(':');
        // One or two characters before the colon and exactly two after it: "8:30" passes (length
        // 4, colon at 1, difference 3), "8:5" does not.
        if (colon == std::string_view::npos || colon == 0 || colon > 2 || part.size() - colon != 3 ||
            !wholeNumber(part.substr(0, colon), hour) || !wholeNumber(part.substr(colon + 1), minute) || hour > 23 ||
            minute > 59) {
            reason = "expected times of the day as HH:MM separated by commas (08:30,20:30), got \"" +
                     std::string(text) + "\"";
            return std::nullopt;
        }
        schedule.atMinutes.push_back(hour * 60 + minute);
        if (comma == std::string_view::npos)
            break;
        rest = rest.substr(comma + 1);
    }
    // unique() drops only neighbours, so the sort comes first; nextRun() also needs the ascending
    // order. "20:30,08:30,8:30" becomes 510, 1230.
    std::sort(schedule.atMinutes.begin(), schedule.atMinutes.end());
    schedule.atMinutes.erase(std::unique(schedule.atMinutes.begin(), schedule.atMinutes.end()),
                             schedule.atMinutes.end());
    return schedule;
}

// Tries the largest unit first: 1440 gives "1d", 360 "6h", 30 "30m".
std::string everyText(int minutes) {
    if (minutes % kDay == 0)
        return std::to_string(minutes / kDay) + "d";
    if (minutes % 60 == 0)
        return std::to_string(minutes / 60) + "h";
    return std::to_string(minutes) + "m";
}

std::string clockText(int minutes) {
    char text[8];
    // The remainder by 100 holds the hour to two digits so that the text fits the buffer; it
    // changes no time of the day.
    std::snprintf(text, sizeof text, "%02d:%02d", (minutes / 60) % 100, minutes % 60);
    return text;
}

std::string scheduleText(const Schedule& schedule) {
    if (schedule.everyMinutes > 0)
        return std::string("every ") + everyText(schedule.everyMinutes);
    std::string text = "at ";
    for (std::size_t i = 0; i < schedule.atMinutes.size(); ++i) {
        if (i > 0)
            text += ',';
        text += clockText(schedule.atMinutes[i]);
    }
    return text;
}

// Builds the moments day by day in ascending order and returns the first one strictly later than
// `after`, so a run due at this very second yields the following one. Every 6h gives minutes 0,
// 360, 720 and 1080: asked at 19:00, today has none left and the answer is tomorrow's midnight.
std::time_t nextRun(const Schedule& schedule, std::time_t after) {
    const std::time_t midnight = midnightOf(after);
    std::vector<int> minutes = schedule.atMinutes;
    if (schedule.everyMinutes > 0) {
        minutes.clear();
        for (int minute = 0; minute < kDay; minute += schedule.everyMinutes)
            minutes.push_back(minute);
    }
    for (int dayOffset = 0; dayOffset < 3; ++dayOffset)
        for (int minute : minutes) {
            const std::time_t moment = atMinuteOf(midnight, dayOffset, minute);
            if (moment > after)
                return moment;
        }
    // An empty schedule has no minutes to try and ends here, so 0 means no next run.
    return 0;
}

std::vector<std::string> calendarSpecs(const Schedule& schedule) {
    // A step starts at zero in its own field: 360 becomes hours "00/6", that is 0, 6, 12 and 18,
    // and 30 becomes minutes "00/30". A full day has no step within the hour field and is written
    // as plain midnight.
    std::vector<std::string> specs;
    if (schedule.everyMinutes >= kDay)
        specs.push_back("*-*-* 00:00:00");
    else if (schedule.everyMinutes >= 60)
        specs.push_back(std::string("*-*-* 00/") + std::to_string(schedule.everyMinutes / 60) + ":00:00");
    else if (schedule.everyMinutes > 0)
        specs.push_back(std::string("*-*-* *:00/") + std::to_string(schedule.everyMinutes) + ":00");
    for (int minute : schedule.atMinutes)
        specs.push_back(std::string("*-*-* ") + clockText(minute) + ":00");
    return specs;
}

// Minute comes before hour, without padding: 510 gives "30 8 * * *". A period of 60 takes the hour
// branch, as cron's minute field ends at 59.
std::vector<std::string> cronTimes(const Schedule& schedule) {
    std::vector<std::string> times;
    if (schedule.everyMinutes >= kDay)
        times.push_back("0 0 * * *");
    else if (schedule.everyMinutes >= 60)
        times.push_back(std::string("0 */") + std::to_string(schedule.everyMinutes / 60) + " * * *");
    else if (schedule.everyMinutes > 0)
        times.push_back(std::string("*/") + std::to_string(schedule.everyMinutes) + " * * * *");
    for (int minute : schedule.atMinutes)
        times.push_back(std::to_string(minute % 60) + " " + std::to_string(minute / 60) + " * * *");
    return times;
}

} // namespace watch
