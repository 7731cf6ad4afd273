/*
 * Decides whether a failed page is worth another request and how long to wait before it.
 * worthRetrying judges the failure, retryAfterMs reads the wait a server asked for out of its
 * header lines, and retryWaitMs prefers that value to its own doubling wait. Nothing is remembered
 * between calls, so the caller counts the retries.
 */
#include "collector/Retries.h"

#include <algorithm>
#include <string_view>

#include "text/GbkText.h"

namespace collector {

int retryWaitMs(const settings::Pace& pace, int retry, std::optional<int> retryAfterMs) {
    // A server's wait replaces the doubling entirely, even when it is 0 and shorter than the
    // configured one.
    if (retryAfterMs)
        return std::clamp(*retryAfterMs, 0, settings::kMaxRetryWaitMs);
    // A first wait of 2000 gives 2000, 4000 and 8000 for retries 1 to 3, as far as the cap allows.
    // The loop stops once the cap is reached, so a high retry number can't overflow the value.
    long long wait = std::max(pace.retryWaitMs, 0);
    for (int doubling = 1; doubling < retry && wait < settings::kMaxRetryWaitMs; ++doubling)
        wait *= 2;
    return static_cast<int>(std::min<long long>(wait, settings::kMaxRetryWaitMs));
}

namespace {

// The value of the header line named `name` (with its colon), trimmed; nullopt without one.
std::optional<std::string> headerValue(const std::string& headers, std::string_view name) {
    // The first matching line wins. The colon in `name` keeps a longer header name with the same
    // beginning from matching.
    for (const std::string& line : text::split(headers, "\r\n"))
        if (text::startsWithIgnoringCase(line, name))
            return text::trimSpaces(std::string_view(line).substr(name.size()));
    return std::nullopt;
}

// The moment an IMF-fixdate names ("Sun, 06 Nov 1994 08:49:37 GMT", the one date form HTTP
// senders may use); nullopt for anything else.
std::optional<std::chrono::sys_seconds> imfFixdate(std::string_view value) {
    static constexpr std::string_view kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
    // The length is tested first, which keeps every fixed position read below inside the text. The
    // weekday's letters are not checked.
    if (value.size() != 29 || value.substr(3, 2) != ", " || value[7] != ' ' || value[11] != ' ' ||
        value[16] != ' ' || value[19] != ':' || value[22] != ':' || value.substr(25) != " GMT")
        return std::nullopt;
    // Gives -1 when a character is not a digit, which the range tests below reject.
    auto number = [value](std::size_t at, std::size_t digits) -> int {
        int result = 0;
        for (std::size_t i = at; i < at + digits; ++i) {
            if (value[i] < '0' || value[i] > '9')
                return -1;
            result = result * 10 + (value[i] - '0');
        }
        return result;
    };
    // "Nov" is found at 30, and 30 / 3 + 1 makes month 11. A match across two names, such as "anF"
    // at 1, fails the remainder test.
    const std::size_t month = kMonths.find(value.substr(8, 3));
    const int day = number(5, 2), year = number(12, 4);
    // Second 60 is let through for leap seconds; the sum at the end carries it into the next
    // minute.
    const int hours = number(17, 2), minutes = number(20, 2), seconds = number(23, 2);
    if (month == std::string_view::npos || month % 3 != 0 || day < 0 || year < 0 || hours < 0 || hours > 23 ||
        minutes < 0 || minutes > 59 || seconds < 0 || seconds > 60)
        return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year(year),
                                           std::chrono::month(static_cast<unsigned>(month / 3 + 1)),
                                           std::chrono::day(static_cast<unsigned>(day))};
    // Catches days the month doesn't have, such as 31 Feb or day 0.
    if (!date.ok())
        return std::nullopt;
    return std::chrono::sys_days(date) + std::chrono::hours(hours) + std::chrono::minutes(minutes) +
           std::chrono::seconds(seconds);
}

} // namespace

std::optional<int> retryAfterMs(const std::string& responseHeaders, std::chrono::system_clock::time_point now) {
    const std::optional<std::string> value = headerValue(responseHeaders, "retry-after:");
    // An empty value would pass the digit test below and make std::stoi throw.
    if (!value || value->empty())
        return std::nullopt;
    if (value->find_first_not_of("0123456789") == std::string::npos) {
        // Anything past the cap waits the cap; longer digit strings cannot be more.
        if (value->size() > 5)
            return settings::kMaxRetryWaitMs;
        // "7" becomes 7000. With five digits at most, the product stays under 100,000,000 and fits
        // an int.
        return std::min(std::stoi(*value) * 1000, settings::kMaxRetryWaitMs);
    }
    const std::optional<std::chrono::sys_seconds> retryAt = imfFixdate(*value);
    if (!retryAt)
        return std::nullopt;
    // Measured against the answer's own Date when it has one, so that a server whose clock
    // differs from ours still gets the wait it asked for.
    std::chrono::system_clock::time_point from = now;
    if (const std::optional<std::string> date = headerValue(responseHeaders, "date:"))
        if (const std::optional<std::chrono::sys_seconds> sent = imfFixdate(*date))
            from = *sent;
    // Rounded up so the wait doesn't end before the named moment. A Date of 08:49:37 and a retry
    // time of 08:49:47 give 10000, before the cap.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*retryAt - from).count();
    return static_cast<int>(std::clamp<long long>(wait, 0, settings::kMaxRetryWaitMs));
}

bool worthRetrying(const PageOutcome& outcome) {
    switch (outcome.failure) {
    case PageFailure::NoConnection:
    case PageFailure::TimedOut:
        return true;
    case PageFailure::HttpStatus:
        // A 503 is tried again, while a 404 is final.
        return outcome.httpStatus == 429 || (outcome.httpStatus >= 500 && outcome.httpStatus <= 599);
    case PageFailure::OtherError:
        return outcome.answerTooLarge;
    default:
        return false;
    }
}

} // namespace collector
