#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include <windows.h>

#include "settings/Settings.h"

namespace collector {
class RunObserver;
}
namespace history {
class RecorderRelay;
class RunRecorder;
}
namespace results {
class ColumnSnapshot;
}

namespace win32window {

class MainWindow;

/// The window's side of the run history, as the Qt window's WindowHistory: records every run
/// (when the settings keep them), tells the results list which links earlier runs recorded so
/// new rows show tinted, and opens 历史 → 采集记录…. The window's thread never touches the
/// history file for a run: the recorder's thread opens, writes and reads it, and hands its
/// answers back through kHandOverMessage. A failure of the history is said in status part 0
/// (采集记录写入失败：…) while the run goes on.
class WindowHistory {
public:
    /// Posted to the window when the recorder's thread has handed something over.
    static constexpr UINT kHandOverMessage = WM_APP + 4;

    WindowHistory(MainWindow& window, results::ColumnSnapshot& snapshot, std::filesystem::path programDirectory);
    ~WindowHistory();
    WindowHistory(const WindowHistory&) = delete;
    WindowHistory& operator=(const WindowHistory&) = delete;

    /// The run observer that records runs; null in a build without the history.
    collector::RunObserver* observer() const;
    void applySettings(const settings::History& settings);
    bool recording() const;
    /// Before a run starts: hands the new run to the recorder and asks for the known links.
    void runStarting();
    /// The window is closing: the recorder stops waiting for a file another program holds.
    void shutDown();
    /// 采集记录….
    void openDialog();
    /// Why there is no history to record into; empty when there is one.
    const std::wstring& problem() const { return m_problem; }

    /// On the window's thread, for kHandOverMessage.
    void runHandedOver();
    /// On the window's thread: a WM_TIMER that may be this object's.
    void timer(UINT_PTR id);

private:
    void handOver(std::function<void()> step);
    void makeRecorder();
    void sayFailures();

    MainWindow& m_window;
    results::ColumnSnapshot& m_snapshot;
    std::filesystem::path m_programDirectory;
    settings::History m_settings;
    std::wstring m_problem;
    std::uint64_t m_linksQuestion = 0;
    std::string m_failureSaid;
    std::shared_ptr<history::RunRecorder> m_recorder;
    std::unique_ptr<history::RecorderRelay> m_relay;
    std::mutex m_handOverMutex;
    std::deque<std::function<void()>> m_handedOver;
};

} // namespace win32window
