#pragma once

#include <string>
#include <vector>

#include <windows.h>

namespace win32window {

/// Tells the user, once a collection run has ended with pages that failed, how many failed and
/// why, with the first reason of each cause (collector::pageFailureLines, in Chinese), in a small window beside the
/// main window that blocks nothing and does not take the focus. When it shows is the window session's decision.
class RunFailureNotice {
public:
    explicit RunFailureNotice(HWND owner);
    ~RunFailureNotice();
    RunFailureNotice(const RunFailureNotice&) = delete;
    RunFailureNotice& operator=(const RunFailureNotice&) = delete;

    /// Shows the notice with these lines (GBK), one under the other, without taking the focus.
    void show(const std::vector<std::string>& lines);
    /// Puts the notice away.
    void hide();

    /// The notice window, null until a run first needed it.
    HWND notice() const { return m_notice; }
    /// Its button.
    HWND okButton() const { return m_ok; }
    /// The warning icon beside the text, null until the notice was made.
    HWND icon() const { return m_icon; }
    /// The text it shows now.
    const std::wstring& text() const { return m_text; }

private:
    /// Centred over the owner as the layout says (windowcore::kNoticePlacement).
    void place();
    static LRESULT CALLBACK noticeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_owner;
    HWND m_notice = nullptr;
    HWND m_label = nullptr;
    HWND m_ok = nullptr;
    HWND m_icon = nullptr;
    HFONT m_font = nullptr;
    std::wstring m_text;
};

} // namespace win32window
