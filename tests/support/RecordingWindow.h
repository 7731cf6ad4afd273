#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "results/HeadlessWindow.h"

namespace testsupport {

/// The headless window with what tests look at: every status text of each part in order
/// (starting with the initial one), and save dialogs answered from a queue of paths, each
/// start folder recorded. requestStop() of the headless window ends a run; close() is the
/// window closing. Thread-safe.
class RecordingWindow : public results::HeadlessWindow {
public:
    RecordingWindow();

    std::vector<std::string> statusHistory(int part);

    /// The next save dialogs answer with these paths in turn; an empty path cancels, as does
    /// a dialog with no answer left.
    void queueDialogAnswer(const std::filesystem::path& answer);
    std::vector<std::filesystem::path> dialogStartFolders();

private:
    void record(int part, const std::string& text);
    bool answerDialog(const std::filesystem::path& startFolder, std::filesystem::path& chosen);

    std::mutex m_mutex;
    std::vector<std::string> m_status[results::kStatusPartCount];
    std::vector<std::filesystem::path> m_dialogAnswers;
    std::vector<std::filesystem::path> m_dialogStartFolders;
};

} // namespace testsupport
