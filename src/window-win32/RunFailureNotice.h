#pragma once

#include <memory>
#include <string>

#include <windows.h>

#include "collector/RunCounts.h"

namespace win32window {

/// Tells the user, once a collection run has ended with pages that failed, how many failed and
/// why, with the first reason of each cause (collector::pageFailureLines, in Chinese), in a small window beside the
/// main window that blocks nothing and does not take the focus. A run without failures shows nothing; neither does a
/// run that ended because the window is closing.
class RunFailureNotice {
public:
    /// The message the run's end is posted to `owner` with; the owner calls runEnded().
    static constexpr UINT kRunEndedMessage = WM_APP + 2;

    explicit RunFailureNotice(HWND owner);
    ~RunFailureNotice();
    RunFailureNotice(const RunFailureNotice&) = delete;
    RunFailureNotice& operator=(const RunFailureNotice&) = delete;

    /// The observer to attach to the run.
    collector::RunObserver* observer();
    /// Before the run's worker starts: forgets the last run's counts, puts the notice away.
    void runStarting();
    /// On the window's thread, after kRunEndedMessage: shows the notice when pages failed.
    void runEnded();

    /// The notice window, null until a run first needed it.
    HWND notice() const { return m_notice; }
    /// Its button.
    HWND okButton() const { return m_ok; }
    /// The warning icon beside the text, null until the notice was made.
    HWND icon() const { return m_icon; }
    /// The text it shows now.
    const std::wstring& text() const { return m_text; }

private:
    class Listener;
    /// Centred over the owner as the layout says (windowcore::kNoticePlacement).
    void place();
    static LRESULT CALLBACK noticeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_owner;
    std::unique_ptr<Listener> m_listener;
    HWND m_notice = nullptr;
    HWND m_label = nullptr;
    HWND m_ok = nullptr;
    HWND m_icon = nullptr;
    HFONT m_font = nullptr;
    std::wstring m_text;
};

} // namespace win32window
