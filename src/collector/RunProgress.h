#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>

#include "collector/RunObserver.h"

namespace collector {

/// Where a run stands: keyword `keywordNumber` (1-based) of `keywordCount`, `page` pages of it
/// done, `lastPage` the last page it gets as far as the run knows (0 until its first page is in).
struct RunPosition {
    std::size_t keywordNumber = 0;
    std::size_t keywordCount = 0;
    int page = 0;
    int lastPage = 0;
};

/// The share of the run done, 0 to 1: the keywords before the current one, plus the share of
/// the current keyword's pages. 0 before the first keyword.
double doneShare(const RunPosition& position);

/// The page to show as under way: one past the pages done, or the last page once it is in.
/// At least 1 once a keyword has started.
int shownPage(const RunPosition& position);

/// The time still to go when `elapsed` has done `share` of the run, assuming the rest goes at
/// the same pace; nullopt while nothing is done yet (no pace to go by).
std::optional<std::chrono::seconds> remainingEstimate(std::chrono::steady_clock::duration elapsed, double share);

/// Seconds as m:ss, or h:mm:ss from an hour on; a negative duration as 0:00. The clock texts
/// of the progress displays and of the history's run durations.
std::string clockText(std::chrono::seconds duration);

/// What a window's progress display shows for `position` after `elapsed` (GBK), for example
/// "关键词 2/5  第 3/10 页  已用 0:42  剩余约 1:15"; before the first keyword
/// "准备采集  已用 0:01".
std::string progressText(const RunPosition& position, std::chrono::milliseconds elapsed);

/// Follows a run's keywords and pages for a display on another thread: the run's worker reports
/// through the observer calls, the display reads position() whenever it likes. Thread-safe.
class RunProgressTracker : public RunObserver {
public:
    /// Forgets the last run: no keyword, not ended. Call before the run starts.
    void reset();
    RunPosition position() const;
    /// True once the run has reported its end.
    bool ended() const;

    void keywordStarted(std::size_t number, std::size_t count, const std::string& keyword) override;
    void pageFinished(int page, int lastPage, const PageOutcome& outcome) override;
    void runEnded(bool stopped) override;

private:
    mutable std::mutex m_mutex;
    RunPosition m_position;
    bool m_ended = false;
};

} // namespace collector
