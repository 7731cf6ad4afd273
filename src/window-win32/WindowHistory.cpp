/*
 * Opens the history dialog for the main window and lets it load a recorded run through a callback.
 */
#include "window-win32/WindowHistory.h"

#include <utility>

#include "window-win32/HistoryDialog.h"
#include "window-win32/MainWindow.h"
#include "window-win32/WideText.h"

namespace win32window {

WindowHistory::WindowHistory(MainWindow& window, history::WindowRecording& recording, results::ColumnSnapshot& snapshot)
    : m_window(window), m_recording(recording), m_snapshot(snapshot) {}

std::wstring WindowHistory::problem() const {
    return wide(m_recording.problem());
}

void WindowHistory::openDialog() {
    // Captures this object, so it must not be called after its end. The rows are moved on, not
    // copied.
    const auto load = [this](std::int64_t run, std::vector<history::RecordedRow> rows) {
        return m_recording.loadRun(run, std::move(rows), m_snapshot);
    };
    openHistoryDialog(m_window.handle(), m_recording.programDirectory(), problem(), load);
}

} // namespace win32window
