#include "collector/Retries.h"

#include <algorithm>

#include "text/GbkText.h"

namespace collector {

int retryWaitMs(const settings::Pace& pace, int retry, std::optional<int> retryAfterMs) {
    if (retryAfterMs)
        return std::clamp(*retryAfterMs, 0, settings::kMaxRetryWaitMs);
    long long wait = std::max(pace.retryWaitMs, 0);
    for (int doubling = 1; doubling < retry && wait < settings::kMaxRetryWaitMs; ++doubling)
        wait *= 2;
    return static_cast<int>(std::min<long long>(wait, settings::kMaxRetryWaitMs));
}

std::optional<int> retryAfterMs(const std::string& responseHeaders) {
    static constexpr std::string_view kName = "retry-after:";
    for (const std::string& line : text::split(responseHeaders, "\r\n")) {
        if (line.size() < kName.size())
            continue;
        bool same = true;
        for (std::size_t i = 0; i < kName.size() && same; ++i) {
            char c = line[i];
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
            same = c == kName[i];
        }
        if (!same)
            continue;
        const std::string value = text::trimSpaces(std::string_view(line).substr(kName.size()));
        if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        // Anything past the cap waits the cap; longer digit strings cannot be more.
        if (value.size() > 5)
            return settings::kMaxRetryWaitMs;
        return std::min(std::stoi(value) * 1000, settings::kMaxRetryWaitMs);
    }
    return std::nullopt;
}

bool worthRetrying(const PageOutcome& outcome) {
    switch (outcome.failure) {
    case PageFailure::NoConnection:
    case PageFailure::TimedOut:
        return true;
    case PageFailure::HttpStatus:
        return outcome.httpStatus == 429 || (outcome.httpStatus >= 500 && outcome.httpStatus <= 599);
    case PageFailure::OtherError:
        return outcome.answerTooLarge;
    default:
        return false;
    }
}

} // namespace collector
