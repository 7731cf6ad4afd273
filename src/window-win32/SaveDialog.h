#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include <windows.h>

#include <commdlg.h>

namespace win32window {

/// The link export's save dialog 通用对话框2: Windows' own dialog for saving a file, proposing
/// "Tarnel导出网址" (later the path confirmed last), one file type "文本文件（*.txt）" showing
/// *.txt, ".txt" added to a name typed without an extension, a confirmation before an existing
/// file is overwritten, and only a folder that exists accepted.
class SaveDialog {
public:
    /// Opens the configured dialog in place of GetSaveFileNameW (tests): answers what it would,
    /// writing the chosen path into the dialog's file buffer.
    using Driver = std::function<bool(OPENFILENAMEW& dialog)>;

    /// The name proposed when the program starts.
    static std::wstring initialFileName();
    /// The file type list as Windows takes it: caption, pattern, each ended by a NUL.
    static std::wstring fileTypes();

    /// Opens the dialog over `owner` in `startFolder`, proposing the last confirmed path (or the
    /// initial name). True and `chosen` set when a name is confirmed; false when cancelled.
    bool choose(HWND owner, const std::filesystem::path& startFolder, std::filesystem::path& chosen,
                const Driver& driver);

private:
    std::wstring m_proposed = initialFileName();
};

} // namespace win32window
