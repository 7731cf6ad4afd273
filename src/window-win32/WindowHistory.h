#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <windows.h>

#include "history/WindowRecording.h"
#include "settings/Settings.h"

namespace collector {
class RunObserver;
}
namespace results {
class ColumnSnapshot;
}

namespace win32window {

class MainWindow;

/// The window's side of the run history (history::WindowRecording, which both windows share):
/// 历史 → 采集记录…, new rows shown tinted, and the recorder's answers and failures brought to
/// the window's thread through kHandOverMessage.
class WindowHistory : private history::WindowRecording::Window {
public:
    /// Posted to the window when the recorder's thread has handed something over.
    static constexpr UINT kHandOverMessage = WM_APP + 4;

    WindowHistory(MainWindow& window, results::ColumnSnapshot& snapshot, std::filesystem::path programDirectory);
    ~WindowHistory() override;
    WindowHistory(const WindowHistory&) = delete;
    WindowHistory& operator=(const WindowHistory&) = delete;

    /// See history::WindowRecording.
    collector::RunObserver* observer() const { return m_recording.observer(); }
    void applySettings(const settings::History& settings) { m_recording.applySettings(settings); }
    bool recording() const { return m_recording.recording(); }
    void runStarting();
    /// The window is closing: the recorder stops waiting for a file another program holds.
    void shutDown();
    /// 采集记录….
    void openDialog();
    /// Why there is no history to record into; empty when there is one.
    std::wstring problem() const;

    /// On the window's thread, for kHandOverMessage.
    void runHandedOver();
    /// On the window's thread: a WM_TIMER that may be this object's.
    void timer(UINT_PTR id);

private:
    // history::WindowRecording::Window
    results::WindowPort& port() override;
    bool collectionRunning() const override;
    void handOver(std::function<void()> step) override;
    void clearNewLinks() override;
    void addNewLinks(const std::vector<std::string>& links) override;
    void sayFailureAfterRun() override;

    MainWindow& m_window;
    results::ColumnSnapshot& m_snapshot;
    std::mutex m_handOverMutex;
    std::deque<std::function<void()>> m_handedOver;
    // Last: its recorder's thread hands steps over to the members above until it is joined.
    history::WindowRecording m_recording;
};

} // namespace win32window
