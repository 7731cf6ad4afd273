/*
 * Wires a headless window's two callbacks, status changes and the save dialog, to lists that a
 * test can read or fill. One mutex guards them all, and the getters return copies, so a run on
 * another thread can go on adding.
 */
#include "support/RecordingWindow.h"

namespace testsupport {

RecordingWindow::RecordingWindow()
    : results::HeadlessWindow([this](int part, const std::string& text) { record(part, text); }) {
    // The texts set before any change reach no callback here, so they are read once to open each
    // history.
    for (int part = 0; part < results::kStatusPartCount; ++part)
        m_status[part].push_back(statusText(part));
    setSaveChooser([this](const std::filesystem::path& startFolder, std::filesystem::path& chosen) {
        return answerDialog(startFolder, chosen);
    });
}

void RecordingWindow::record(int part, const std::string& text) {
    std::lock_guard lock(m_mutex);
    m_status[part].push_back(text);
}

std::vector<std::string> RecordingWindow::statusHistory(int part) {
    std::lock_guard lock(m_mutex);
    return part >= 0 && part < results::kStatusPartCount ? m_status[part] : std::vector<std::string>();
}

bool RecordingWindow::answerDialog(const std::filesystem::path& startFolder, std::filesystem::path& chosen) {
    std::lock_guard lock(m_mutex);
    m_dialogStartFolders.push_back(startFolder);
    // An empty queue cancels and leaves chosen alone; a queued empty path is used up and cancels
    // too.
    if (m_dialogAnswers.empty())
        return false;
    chosen = m_dialogAnswers.front();
    m_dialogAnswers.erase(m_dialogAnswers.begin());
    return !chosen.empty();
}

void RecordingWindow::queueDialogAnswer(const std::filesystem::path& answer) {
    std::lock_guard lock(m_mutex);
    m_dialogAnswers.push_back(answer);
}

std::vector<std::filesystem::path> RecordingWindow::dialogStartFolders() {
    std::lock_guard lock(m_mutex);
    return m_dialogStartFolders;
}

} // namespace testsupport
