#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "collector/RunObserver.h"
#include "collector/SearchQuery.h"

namespace collector {

/// The first reason a run's pages failed with, for each cause of failure (GBK, safe to print;
/// empty while no page failed so).
struct FirstReasons {
    std::string noConnection;
    std::string timedOut;
    std::string httpStatus;
    std::string notAResultPage;
    std::string otherError;
};

/// What became of a whole run's pages and items, by cause. Both front ends tell the user the
/// failures through the texts below, so a run the platform refused never reads as a run that
/// found nothing.
struct RunCounts {
    int pagesAsked = 0;
    int noConnection = 0;
    int timedOut = 0;
    int httpStatus = 0;
    int notAResultPage = 0;
    int otherError = 0;
    int interrupted = 0;
    /// Further tries of failed pages, and the pages that a retry brought in the end; the
    /// terminal's summary shows them when the pace allowed retries.
    bool retriesAllowed = false;
    int retries = 0;
    int recoveredByRetry = 0;
    /// How often each failing HTTP status came.
    std::map<long, int> statuses;
    FirstReasons reasons;
    ItemCounts items;

    /// Counts one page fetch as the run reported it.
    void add(const PageOutcome& outcome);

    int failed() const { return noConnection + timedOut + httpStatus + notAResultPage + otherError; }
    /// True when requests were made and every one that ended failed.
    bool everyRequestFailed() const { return pagesAsked > interrupted && failed() == pagesAsked - interrupted; }
};

/// How many pages failed and why, for example
/// "3 (no connection 1, time-out 0, HTTP status 1 [503 x1], not a result page 1)"; "other N"
/// joins the causes only when such failures came.
std::string failedPagesText(const RunCounts& counts);

/// The warning a run earns when answers were no result pages (what a login or captcha page
/// looks like), for example "2 answer(s) were not result pages; the platform may be asking for
/// a login or a captcha"; empty when there were none.
std::string notAResultPageWarning(const RunCounts& counts);

/// The first reason of each cause that came, one line each, for the terminal's summary:
/// "no connection: Failed to connect to ...", "HTTP status: 404 Not Found", in the order of
/// failedPagesText(). None when no page failed (nor for a cause whose reason is unknown). GBK.
std::vector<std::string> firstReasonLines(const RunCounts& counts);

/// What a window shows once a run has ended with pages that failed, one text per line, in
/// Chinese: 失败的页面：3（无法连接 1，超时 0，HTTP 状态 1 [503 x1]，不是结果页 1）, then the first
/// reason of each cause that came (无法连接：Failed to connect to ...), then the warning about
/// answers that were no result pages when there were any. None when no page failed. GBK.
std::vector<std::string> pageFailureLines(const RunCounts& counts);

/// Counts a run's pages as the run reports them, for a front end that reads the counts on
/// another thread. Thread-safe.
class RunCounter : public RunObserver {
public:
    /// Forgets the last run's counts. Call before the run starts.
    void reset();
    RunCounts counts() const;

    void keywordStarted(std::size_t number, std::size_t count, const std::string& keyword) override;
    void pageFinished(int page, int lastPage, const PageOutcome& outcome) override;

private:
    mutable std::mutex m_mutex;
    RunCounts m_counts;
};

} // namespace collector
