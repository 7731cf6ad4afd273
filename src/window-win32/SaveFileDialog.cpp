#include "window-win32/SaveFileDialog.h"

#include <algorithm>
#include <string>

#include "window-win32/WideText.h"

namespace win32window {

std::optional<windowcore::SaveAnswer> SaveFileDialog::askSavePath(const windowcore::SaveOffer& offer) {
    if (offer.types.empty())
        return std::nullopt;
    // "caption\0*.suffix\0" per type, then a final "\0".
    std::wstring filter;
    for (const listtools::TableFileType& type : offer.types) {
        filter += fromCoreText(type.caption);
        filter += L'\0';
        filter += L"*." + fromCoreText(type.suffix);
        filter += L'\0';
    }
    filter += L'\0';

    std::wstring proposed = fromCoreText(offer.initialName);
    if (!offer.proposed.empty())
        proposed = offer.proposed.filename().wstring();
    const std::wstring folder = offer.folder.wstring();
    // Long paths: the buffer is far larger than MAX_PATH.
    std::wstring name(32768, L'\0');
    std::copy(proposed.begin(), proposed.begin() + std::min(proposed.size(), name.size() - 1), name.begin());
    const std::wstring defaultSuffix = fromCoreText(offer.defaultSuffix());

    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = m_owner;
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = static_cast<DWORD>(std::min(offer.type, offer.types.size() - 1) + 1);
    dialog.lpstrFile = name.data();
    dialog.nMaxFile = static_cast<DWORD>(name.size());
    dialog.lpstrInitialDir = folder.c_str();
    // With a default suffix set at all, the explorer dialog adds the selected type's.
    dialog.lpstrDefExt = defaultSuffix.c_str();
    dialog.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
    const bool confirmed = m_driver ? m_driver(dialog) : GetSaveFileNameW(&dialog) != FALSE;
    const std::wstring path(name.c_str());
    if (!confirmed || path.empty())
        return std::nullopt;
    // nFilterIndex is 1-based and says the type selected when the dialog was confirmed.
    const std::size_t type =
        dialog.nFilterIndex >= 1 ? std::min<std::size_t>(dialog.nFilterIndex - 1, offer.types.size() - 1) : 0;
    return windowcore::SaveAnswer{std::filesystem::path(path), type};
}

} // namespace win32window
