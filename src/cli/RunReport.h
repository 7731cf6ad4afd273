#pragma once

#include <map>
#include <mutex>
#include <string>

#include "cli/ProgressDisplay.h"
#include "cli/TerminalText.h"
#include "collector/RunObserver.h"

namespace cli {

/// Counts of a whole run, by cause.
struct RunCounts {
    int pagesAsked = 0;
    int noConnection = 0;
    int timedOut = 0;
    int httpStatus = 0;
    int notAResultPage = 0;
    int otherError = 0;
    int interrupted = 0;
    /// Further tries of failed pages, and the pages that a retry brought in the end; the
    /// summary shows them when the pace allowed retries.
    bool retriesAllowed = false;
    int retries = 0;
    int recoveredByRetry = 0;
    /// How often each failing HTTP status came.
    std::map<long, int> statuses;
    collector::ItemCounts items;

    int failed() const { return noConnection + timedOut + httpStatus + notAResultPage + otherError; }
    /// True when requests were made and every one that ended failed.
    bool everyRequestFailed() const { return pagesAsked > interrupted && failed() == pagesAsked - interrupted; }
};

/// Hears a collection run for the terminal: counts pages and items by outcome and feeds the
/// progress display. Thread-safe (the run calls it from its worker).
class RunReport : public collector::RunObserver {
public:
    RunReport(ProgressDisplay& progress, TerminalEncoding encoding);

    void keywordStarted(std::size_t number, std::size_t count, const std::string& keyword) override;
    void pageFinished(int page, int lastPage, const collector::PageOutcome& outcome) override;
    void waiting(collector::WaitReason reason, int secondsLeft, bool begins) override;

    RunCounts counts() const;
    /// Whether the run's pace allows retries, for the summary.
    void setRetriesAllowed(bool allowed);

    /// The closing summary, several lines, each ending in a line feed. `rowsAfterFilters` is
    /// shown when list filters ran (-1 when none did).
    static std::string summary(const RunCounts& counts, int rowsAfterFilters, bool interrupted);

private:
    ProgressDisplay& m_progress;
    TerminalEncoding m_encoding;
    mutable std::mutex m_mutex;
    RunCounts m_counts;
    ProgressState m_state;
};

} // namespace cli
