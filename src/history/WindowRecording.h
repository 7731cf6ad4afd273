#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "history/RunRecord.h"
#include "results/ResultsList.h"
#include "settings/Settings.h"

namespace collector {
class RunObserver;
}
namespace results {
class ColumnSnapshot;
class WindowPort;
} // namespace results

namespace history {

class RecorderRelay;
class RunRecorder;

/// The run history as both desktop windows use it: records every run (when the settings keep
/// them), asks which of a run's links earlier runs recorded and hands the window the new ones,
/// says the recorder's failures in status part 0 (采集记录写入失败：…) while the run goes on,
/// and loads a recorded run into the results list. The window's thread never touches the
/// history file for a run: the recorder's thread opens it (making it as the first recorded run
/// begins), writes, and reads the known links; its answers reach the window's thread through
/// Window::handOver.
class WindowRecording {
public:
    /// What the recording needs of the window. Every call but handOver comes on the window's
    /// thread.
    class Window {
    public:
        virtual ~Window() = default;
        virtual results::WindowPort& port() = 0;
        virtual bool collectionRunning() const = 0;
        /// From the recorder's thread: runs `step` on the window's thread soon, in the order
        /// handed over; dropped when the window is gone.
        virtual void handOver(std::function<void()> step) = 0;
        /// The list's new links: none, then more as answers come.
        virtual void clearNewLinks() = 0;
        virtual void addNewLinks(const std::vector<std::string>& links) = 0;
        /// A failure was said while a run goes on, whose end texts would hide it: say
        /// failureSaid() in status part 0 again once the run has ended.
        virtual void sayFailureAfterRun() = 0;
        /// The list now holds recorded run `run`, each row's link with the keyword that found
        /// it then.
        virtual void runLoaded(std::int64_t run, std::unordered_map<std::string, std::string> keywordOfLink) = 0;
    };

    /// Records with the default settings until applySettings() says otherwise; nothing opens
    /// the history file before a run starts.
    WindowRecording(Window& window, std::filesystem::path programDirectory);
    /// Joins the recorder's thread, which hands steps over to the window.
    ~WindowRecording();
    WindowRecording(const WindowRecording&) = delete;
    WindowRecording& operator=(const WindowRecording&) = delete;

    /// The run observer that records runs; each run goes to the recorder chosen as it starts.
    collector::RunObserver* observer() const;

    /// Takes the [history] settings. Turned off, the next run is not recorded (one under way
    /// still is); turned on, the next run is (the file itself is first opened then).
    void applySettings(const settings::History& settings);
    /// True when the next run will be recorded.
    bool recording() const;
    /// Why the next run will not be recorded (UTF-8, as it may name a path); empty when it will.
    const std::string& problem() const { return m_problem; }
    /// The history file, in the program directory's data folder.
    std::filesystem::path file() const;
    const std::filesystem::path& programDirectory() const { return m_programDirectory; }

    /// Before a run starts: hands the new run's record to the recorder, which answers batch by
    /// batch which of the run's links earlier runs recorded; returns at once. No row counts as
    /// new until the answer for its link arrives.
    void runStarting();
    /// The window is closing: the recorder stops waiting for a history file another program
    /// holds (what it cannot write at once is not recorded), so the close is not held up.
    void shutDown();

    /// The last failure said in status part 0 (GBK).
    const std::string& failureSaid() const { return m_failureSaid; }

    /// Shows recorded run `run` in the list as a run fills it (emptied, then the rows, the
    /// column snapshot kept in step), with the rows whose link no run before it recorded as
    /// new, and its row count in status part 1; then tells the window (Window::runLoaded). False,
    /// changing nothing, while a run goes on.
    bool loadRun(std::int64_t run, std::vector<RecordedRow> rows, results::ColumnSnapshot& snapshot);

private:
    void makeRecorder();
    void sayFailures();

    Window& m_window;
    std::filesystem::path m_programDirectory;
    settings::History m_settings;
    std::unique_ptr<RecorderRelay> m_relay;
    std::unique_ptr<RunRecorder> m_recorder;
    std::string m_problem;
    std::uint64_t m_linksQuestion = 0; // the known-link question asked last; older answers are dropped
    std::string m_failureSaid;
};

} // namespace history
