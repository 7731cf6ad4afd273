#pragma once

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>

#include "collector/RunProgress.h"

namespace cli {

/// Where a run stands, as the progress display shows it: the run's position (as the window's
/// progress bar has it) and what only the terminal shows beside it.
struct ProgressState {
    collector::RunPosition position;
    std::string keyword; // in the terminal's encoding
    int rows = 0;
    /// Seconds the run still waits before its next request (0: not waiting), and whether that
    /// wait is for a retry of the page rather than the pace's pause.
    int waitSeconds = 0;
    bool waitForRetry = false;
};

/// Progress and status lines on standard error. On a terminal the progress is one bar line
/// redrawn in place under the status lines; elsewhere (a pipe, a log file) every page gives a
/// plain line of its own. Without a stream (--quiet) nothing is shown. Thread-safe.
class ProgressDisplay {
public:
    /// Shows on `stream` (nullptr: nowhere), which is a terminal when `terminal`.
    ProgressDisplay(std::FILE* stream, bool terminal);

    /// Prints a line (already in the terminal's encoding); on a terminal above the bar.
    void line(const std::string& text);

    /// Records the new state and shows it: the bar is redrawn, or a plain line printed.
    void update(const ProgressState& state);

    /// Records a wait of the run and shows it: in the bar with the seconds left, or off a
    /// terminal as one plain line when the wait begins.
    void waiting(const ProgressState& state, bool begins);

    /// Redraws the bar so the elapsed time moves on while a page is slow; nothing off a terminal.
    void tick();

    /// Removes the bar; later lines print as plain lines.
    void finish();

    /// Elapsed time since the display was made, as m:ss.
    std::string elapsed() const;

private:
    /// Takes the run's state: on a terminal the bar shows it; elsewhere `plainLine`, unless
    /// empty, is printed as a line of its own.
    void report(const ProgressState& state, const std::string& plainLine);
    std::string barText() const;
    void drawBar();
    void clearBar();

    std::FILE* m_stream;
    bool m_terminal;
    bool m_barShown = false;
    bool m_finished = false;
    ProgressState m_state;
    std::chrono::steady_clock::time_point m_started;
    mutable std::mutex m_mutex;
};

} // namespace cli
