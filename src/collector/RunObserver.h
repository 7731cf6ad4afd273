#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "collector/SearchQuery.h"
#include "results/ResultsList.h"

namespace collector {

/// Why a run waits before a request.
enum class WaitReason {
    Pause, // the pace's interval and jitter between two requests
    Retry, // before another try of a failed page
};

/// Hears how a collection run proceeds, for front ends that report more than the status bar
/// shows. Called on the run's worker thread, between the window calls of the run; an
/// implementation guards whatever it shares with other threads.
class RunObserver {
public:
    virtual ~RunObserver() = default;

    /// Before the first page of keyword `number` (1-based) of `count`.
    virtual void keywordStarted(std::size_t number, std::size_t count, const std::string& keyword) = 0;

    /// After every page fetch. `lastPage` is the last page the keyword gets as far as the run
    /// knows: after page 1 the decision is made, so it is final from then on.
    virtual void pageFinished(int page, int lastPage, const PageOutcome& outcome) = 0;

    /// After every request, each try of a page included, with what it came to as far as the
    /// request goes (its address, status, time and reason; whether the answer was a result
    /// page is known only at pageFinished). Does nothing by default.
    virtual void requestMade(int page, const PageOutcome& outcome) {
        static_cast<void>(page);
        static_cast<void>(outcome);
    }

    /// While the run waits before a request, a pause of the pace or a wait before a retry of
    /// the same page: when a wait of a second or more begins (`begins` true) and as each
    /// further second passes, with the whole seconds still to wait (rounded up). Does nothing
    /// by default.
    virtual void waiting(WaitReason reason, int secondsLeft, bool begins) {
        (void)reason;
        (void)secondsLeft;
        (void)begins;
    }

    /// The rows page `page` of the current keyword adds to the list, in page order, as they are
    /// handed to the window (column 0, the number, still empty: the list gives it). Called
    /// before pageFinished for the page, only for pages that add rows.
    virtual void rowsKept(int page, const std::vector<results::Row>& rows) {
        static_cast<void>(page);
        static_cast<void>(rows);
    }

    /// Once the run is over: `stopped` when it was stopped before its last keyword was done
    /// (the window closing, an interrupt), false when it went through every keyword.
    virtual void runEnded(bool stopped) { static_cast<void>(stopped); }
};

} // namespace collector
