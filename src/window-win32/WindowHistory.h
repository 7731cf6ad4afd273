#pragma once

#include <string>

#include <windows.h>

#include "history/WindowRecording.h"

namespace results {
class ColumnSnapshot;
}

namespace win32window {

class MainWindow;

/// The window's side of the run history (history::WindowRecording, which the window session
/// owns): 历史 → 采集记录….
class WindowHistory {
public:
    /// `recording` must outlive this.
    WindowHistory(MainWindow& window, history::WindowRecording& recording, results::ColumnSnapshot& snapshot);
    WindowHistory(const WindowHistory&) = delete;
    WindowHistory& operator=(const WindowHistory&) = delete;

    /// True when the next run will be recorded.
    bool recording() const { return m_recording.recording(); }
    /// 采集记录….
    void openDialog();
    /// Why there is no history to record into; empty when there is one.
    std::wstring problem() const;

private:
    MainWindow& m_window;
    history::WindowRecording& m_recording;
    results::ColumnSnapshot& m_snapshot;
};

} // namespace win32window
