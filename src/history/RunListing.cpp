/*
 * Formats single values of a run's record (clock time, duration, ending, keywords) for a list,
 * each function on its own.
 */
#include "history/RunListing.h"

#include <chrono>
#include <ctime>

#include "collector/RunProgress.h"
#include "history/HistoryStore.h"
#include "os/LocalTime.h"
#include "text/GbkText.h"

namespace history {

std::string localTimeText(std::int64_t ms) {
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    const std::tm local = os::localTime(seconds);
    char buffer[32];
    const std::size_t length = std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M", &local);
    return std::string(buffer, length);
}

std::string durationText(const RunSummary& run) {
    // An end before the start, as when the clock was set back meanwhile, gives "-" as well, not a
    // negative time.
    if (run.endedMs == 0 || run.endedMs < run.startedMs)
        return "-";
    return collector::clockText(std::chrono::seconds((run.endedMs - run.startedMs) / 1000));
}

std::string endText(const RunSummary& run) {
    std::string text = runEndName(run.end);
    if (run.end != RunEnd::Failed && run.pages.failed() > 0)
        text += " (" + std::to_string(run.pages.failed()) + "/" + std::to_string(run.pages.asked) + " pages failed)";
    return text;
}

std::string keywordsText(const RunSummary& run, std::size_t widthLimit) {
    std::string joined;
    for (const std::string& keyword : text::split(run.criteria.keywords, "\r\n")) {
        // Blank lines are passed over, so they leave no double spaces.
        if (keyword.empty())
            continue;
        if (!joined.empty())
            joined += ' ';
        joined += keyword;
    }
    if (joined.size() <= widthLimit)
        return joined;
    // Cut at a character start, leaving room for the dots.
    std::string cut;
    for (std::size_t at = 0; at < joined.size();) {
        const std::size_t length = text::charLength(joined, at);
        // The 3 is the dots' room: with a limit of 30 at most 27 bytes are kept, or 26 when a
        // two-byte character would begin at the 27th.
        if (cut.size() + length + 3 > widthLimit)
            break;
        cut.append(joined, at, length);
        at += length;
    }
    return cut + "...";
}

} // namespace history
