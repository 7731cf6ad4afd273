/*
 * Keeps a run's position and turns it, with the elapsed time, into a progress line in GBK.
 * RunProgressTracker stores what the observer calls report and hands out copies under its mutex.
 * progressText() then works on such a copy: doneShare() turns the position into a fraction,
 * remainingEstimate() extrapolates from it, and clockText() formats both times.
 */
#include "collector/RunProgress.h"

#include "text/Codepage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace collector {

double doneShare(const RunPosition& position) {
    if (position.keywordCount == 0 || position.keywordNumber == 0)
        return 0.0;
    // While lastPage is still 0 the current keyword counts as not begun, which also avoids a
    // division by zero. The cap at 1 covers a page number beyond lastPage.
    const double pageShare =
        position.lastPage > 0 ? std::min(1.0, static_cast<double>(position.page) / position.lastPage) : 0.0;
    // Page 3 of 10 in keyword 2 of 5 gives (2 - 1 + 0.3) / 5 = 0.26. Each keyword weighs the same,
    // however many pages it has.
    const double share =
        (static_cast<double>(position.keywordNumber) - 1 + pageShare) / static_cast<double>(position.keywordCount);
    return std::clamp(share, 0.0, 1.0);
}

int shownPage(const RunPosition& position) {
    if (position.lastPage > 0 && position.page >= position.lastPage)
        return position.lastPage;
    return position.page + 1;
}

std::optional<std::chrono::seconds> remainingEstimate(std::chrono::steady_clock::duration elapsed, double share) {
    // Written as a negation so that a NaN share is turned away too, before the division below.
    if (!(share > 0.0))
        return std::nullopt;
    // 42 seconds spent at a share of 0.26 give 42 * 0.74 / 0.26, about 119.5, which rounds up to
    // 120 seconds. A share of 1 or more gives 0.
    const double seconds = std::chrono::duration<double>(elapsed).count() * (1.0 - std::min(share, 1.0)) / share;
    return std::chrono::seconds(static_cast<long long>(std::ceil(seconds)));
}

std::string clockText(std::chrono::seconds duration) {
    const long long seconds = std::max<long long>(0, duration.count());
    char buffer[48];
    // 3725 seconds become "1:02:05" and 75 become "1:15"; only the leading number goes without
    // padding.
    if (seconds >= 3600)
        std::snprintf(buffer, sizeof buffer, "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
    else
        std::snprintf(buffer, sizeof buffer, "%lld:%02lld", seconds / 60, seconds % 60);
    return buffer;
}

std::string progressText(const RunPosition& position, std::chrono::milliseconds elapsed) {
    // The cast drops the part of a second, so 1999 ms show as 0:01; the estimate further down
    // still uses the full milliseconds.
    const std::string spent = text::gbk("已用 ") + clockText(std::chrono::duration_cast<std::chrono::seconds>(elapsed));
    if (position.keywordNumber == 0)
        return text::gbk("准备采集  ") + spent;
    const std::string last = position.lastPage > 0 ? std::to_string(position.lastPage) : std::string("?");
    std::string shown = text::gbk("关键词 ") + std::to_string(position.keywordNumber) + "/" +
                        std::to_string(position.keywordCount) + text::gbk("  第 ") +
                        std::to_string(shownPage(position)) + "/" + last + text::gbk(" 页  ") + spent;
    const auto left = remainingEstimate(elapsed, doneShare(position));
    return shown + text::gbk("  剩余约 ") + (left ? clockText(*left) : std::string("--:--"));
}

void RunProgressTracker::reset() {
    std::lock_guard lock(m_mutex);
    m_position = {};
    m_ended = false;
}

RunPosition RunProgressTracker::position() const {
    std::lock_guard lock(m_mutex);
    return m_position;
}

bool RunProgressTracker::ended() const {
    std::lock_guard lock(m_mutex);
    return m_ended;
}

void RunProgressTracker::keywordStarted(std::size_t number, std::size_t count, const std::string&) {
    std::lock_guard lock(m_mutex);
    // Zeroing both page fields drops the previous keyword's page count, so the display shows "?"
    // as the last page until this keyword's first page is in.
    m_position = {number, count, 0, 0};
}

void RunProgressTracker::pageFinished(int page, int lastPage, const PageOutcome&) {
    std::lock_guard lock(m_mutex);
    m_position.page = page;
    m_position.lastPage = lastPage;
}

void RunProgressTracker::runEnded(bool) {
    std::lock_guard lock(m_mutex);
    // The position stays as it was, so a display can still read where the run ended.
    m_ended = true;
}

} // namespace collector
