/*
 * Builds the type filter, proposed name, folder and selected type for Windows' save dialog, and
 * remembers the confirmed path. Once there is such a path, it replaces both the initial name and
 * the caller's start folder.
 */
#include "window-win32/SaveFileDialog.h"

#include <commdlg.h>

#include <algorithm>

#include "window-win32/WideText.h"

namespace win32window {

SaveFileDialog::SaveFileDialog(std::vector<listtools::TableFileType> types, std::string initialName)
    : m_types(std::move(types)), m_initialName(std::move(initialName)) {}

std::optional<std::filesystem::path> SaveFileDialog::choose(HWND owner, const std::filesystem::path& startFolder) {
    // At least one type is needed, since the default suffix below is read from the selected one.
    if (m_types.empty())
        return std::nullopt;
    // "caption\0*.suffix\0" per type, then a final "\0".
    std::wstring filter;
    for (const listtools::TableFileType& type : m_types) {
        filter += fromCoreText(type.caption);
        filter += L'\0';
        filter += L"*." + fromCoreText(type.suffix);
        filter += L'\0';
    }
    filter += L'\0';

    std::wstring proposed = fromCoreText(m_initialName);
    std::wstring folder = startFolder.wstring();
    DWORD typeIndex = 1;
    // Filter indexes count from 1. With types txt and csv and a last path ending in ".CSV", the
    // comparison ignores case and selects 2; an extension that matches no type leaves 1.
    if (m_last) {
        proposed = m_last->filename().wstring();
        folder = m_last->parent_path().wstring();
        const std::wstring extension = m_last->extension().wstring();
        for (std::size_t at = 0; at < m_types.size(); ++at)
            if (CompareStringOrdinal(extension.c_str(), -1, (L"." + fromCoreText(m_types[at].suffix)).c_str(), -1,
                                     TRUE) == CSTR_EQUAL)
                typeIndex = static_cast<DWORD>(at + 1);
    }
    std::wstring name(32768, L'\0');
    // The last unit stays NUL even when the proposal has to be cut.
    std::copy(proposed.begin(), proposed.begin() + std::min(proposed.size(), name.size() - 1), name.begin());
    const std::wstring defaultSuffix = fromCoreText(m_types[typeIndex - 1].suffix);

    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = typeIndex;
    dialog.lpstrFile = name.data();
    dialog.nMaxFile = static_cast<DWORD>(name.size());
    dialog.lpstrInitialDir = folder.c_str();
    // With a default suffix set at all, the explorer dialog adds the selected type's.
    dialog.lpstrDefExt = defaultSuffix.c_str();
    dialog.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
    if (!GetSaveFileNameW(&dialog))
        return std::nullopt;
    // Going through c_str() ends the path at the first NUL; `name` itself is still 32768 units
    // long.
    m_last = std::filesystem::path(std::wstring(name.c_str()));
    return m_last;
}

} // namespace win32window
