#pragma once

#include <optional>

#include <windows.h>

#include "settings/Settings.h"

namespace win32window {

/// 设置…: the settings dialog, modal over `owner`, opened with `current`. Answers the values
/// confirmed with 确定 (every one valid), or nothing when cancelled or closed. The caller saves
/// and applies them.
std::optional<settings::Settings> runSettingsDialog(HWND owner, const settings::Settings& current);

} // namespace win32window
