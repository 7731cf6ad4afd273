#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <windows.h>

#include "listtools/TableActions.h"

namespace win32window {

/// Windows' own save dialog as the window's exports use it: the file types given (the first
/// selected at first), the selected type's suffix added to a name typed without one,
/// confirmation before an existing file is overwritten, only folders that exist. It opens in
/// `startFolder` proposing `initialName` (GBK), later in the folder of the path confirmed last
/// proposing that path's name and type. Modal over `owner`.
class SaveFileDialog {
public:
    SaveFileDialog(std::vector<listtools::TableFileType> types, std::string initialName);

    /// The path confirmed; nothing when the dialog is cancelled or closed.
    std::optional<std::filesystem::path> choose(HWND owner, const std::filesystem::path& startFolder);

private:
    std::vector<listtools::TableFileType> m_types;
    std::string m_initialName;
    std::optional<std::filesystem::path> m_last;
};

} // namespace win32window
