/*
 * Fills in the structure for Windows' save dialog, runs it or the given driver, and keeps the
 * confirmed path as the next proposal. A cancelled dialog changes neither that proposal nor
 * `chosen`.
 */
#include "window-win32/SaveDialog.h"

#include <vector>

#include "window-win32/WideText.h"

namespace win32window {

std::wstring SaveDialog::initialFileName() {
    return wide("Tarnel导出网址");
}

std::wstring SaveDialog::fileTypes() {
    std::wstring types = wide("文本文件（*.txt）");
    types.push_back(L'\0');
    types += L"*.txt";
    types.push_back(L'\0');
    return types;
}

bool SaveDialog::choose(HWND owner, const std::filesystem::path& startFolder, std::filesystem::path& chosen,
                        const Driver& driver) {
    // Long paths: the buffer is far larger than MAX_PATH.
    std::vector<wchar_t> file(32768, L'\0');
    // One unit less than the buffer, so that the text stays NUL-terminated; a longer proposal is
    // cut.
    m_proposed.copy(file.data(), file.size() - 1);
    const std::wstring types = fileTypes();
    const std::wstring folder = startFolder.wstring();
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    // The list must end with two NULs: fileTypes() writes one after the pattern and c_str()
    // supplies the other.
    dialog.lpstrFilter = types.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.lpstrInitialDir = folder.c_str();
    dialog.lpstrDefExt = L"txt";
    dialog.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    const bool confirmed = driver ? driver(dialog) : GetSaveFileNameW(&dialog) != FALSE;
    if (!confirmed)
        return false;
    // The buffer is read up to its first NUL, without the unused rest.
    const std::wstring path(file.data());
    if (path.empty())
        return false;
    m_proposed = path;
    chosen = std::filesystem::path(path);
    return true;
}

} // namespace win32window
