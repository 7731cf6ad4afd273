/*
 * Passes run starts, shutdown and dialog requests from the Win32 window to m_recording, and brings
 * its answers back. A step given to handOver is queued under a mutex, and the posted message has
 * the window's thread run it in runHandedOver. A failure to report goes another way:
 * sayFailureAfterRun starts a timer, and timer writes the text once no collection runs.
 */
#include "window-win32/WindowHistory.h"

#include <utility>

#include "window-win32/HistoryDialog.h"
#include "window-win32/MainWindow.h"
#include "window-win32/ResultsView.h"
#include "window-win32/WideText.h"

namespace win32window {
namespace {

// While a run goes on, its own end texts would hide a failure said in status part 0.
constexpr UINT_PTR kAfterRunTimer = 0x4B03;

} // namespace

WindowHistory::WindowHistory(MainWindow& window, results::ColumnSnapshot& snapshot,
                             std::filesystem::path programDirectory)
    : m_window(window), m_snapshot(snapshot), m_recording(*this, std::move(programDirectory)) {}

WindowHistory::~WindowHistory() = default;

results::WindowPort& WindowHistory::port() {
    return m_window.port();
}

bool WindowHistory::collectionRunning() const {
    return m_window.collectionRunning();
}

void WindowHistory::handOver(std::function<void()> step) {
    {
        std::lock_guard lock(m_handOverMutex);
        m_handedOver.push_back(std::move(step));
    }
    // Dropped with the window if it is gone.
    PostMessageW(m_window.handle(), kHandOverMessage, 0, 0);
}

void WindowHistory::runHandedOver() {
    std::deque<std::function<void()>> steps;
    {
        std::lock_guard lock(m_handOverMutex);
        // Swapping the queue out lets the steps run without the mutex, so a step may call handOver
        // itself without a deadlock. What it adds waits for its own message.
        steps.swap(m_handedOver);
    }
    for (auto& step : steps)
        step();
}

void WindowHistory::runStarting() {
    // A timer still pending from the last run would write that run's failure into the new run's
    // status.
    KillTimer(m_window.handle(), kAfterRunTimer);
    m_recording.runStarting();
}

void WindowHistory::shutDown() {
    if (m_window.handle() != nullptr)
        KillTimer(m_window.handle(), kAfterRunTimer);
    m_recording.shutDown();
}

std::wstring WindowHistory::problem() const {
    return wide(m_recording.problem());
}

void WindowHistory::clearNewLinks() {
    m_window.resultsView().clearNewLinks();
}

void WindowHistory::addNewLinks(const std::vector<std::string>& links) {
    m_window.resultsView().addNewLinks(links);
}

void WindowHistory::sayFailureAfterRun() {
    SetTimer(m_window.handle(), kAfterRunTimer, 200, nullptr);
}

void WindowHistory::timer(UINT_PTR id) {
    // While a run goes on the timer is left alive, so the question is asked again about 200 ms
    // later.
    if (id != kAfterRunTimer || m_window.collectionRunning())
        return;
    KillTimer(m_window.handle(), kAfterRunTimer);
    m_window.port().setStatusText(0, m_recording.failureSaid());
}

void WindowHistory::openDialog() {
    const auto load = [this](std::int64_t run, std::vector<results::Row> rows) {
        return m_recording.loadRun(run, std::move(rows), m_snapshot);
    };
    openHistoryDialog(m_window.handle(), m_recording.programDirectory(), problem(), load);
}

} // namespace win32window
