#pragma once

#include <functional>
#include <optional>

#include <windows.h>

#include <commdlg.h>

#include "settings/Settings.h"

namespace win32window {

/// 设置…: every key of the settings file and the proxy password, each in a box checked as it is
/// typed (a switch in a check box), the reason for a refusal beside the box; 确定 stays disabled
/// while a value is refused. The password box never shows what is typed; the password is among
/// the values answered, for the caller to keep for the program's run (the settings file never
/// holds it). Modal over `owner`, opened with `current` in the boxes. Answers the values when
/// 确定 is clicked, nothing when the dialog is cancelled or closed.
std::optional<settings::Settings> runSettingsDialog(HWND owner, const settings::Settings& current);

/// Control identifiers of the dialog, for driving it by window messages: the box (or check box)
/// of a key, the label beside it that says why its value is refused, the password box. 确定 is
/// IDOK, 取消 IDCANCEL.
int settingsBoxId(settings::Key key);
int settingsReasonId(settings::Key key);
/// The button beside a file row's box (选择…), which opens Windows' open dialog.
int settingsChooseId(settings::Key key);

/// Opens the file rows' open dialog in place of GetOpenFileNameW (tests): answers what it would,
/// writing the path picked into the dialog's file buffer. Empty: the real dialog.
using SettingsFileChooserDriver = std::function<bool(OPENFILENAMEW& dialog)>;
void setSettingsFileChooserDriver(SettingsFileChooserDriver driver);
inline constexpr int kProxyPasswordBoxId = 1200;

} // namespace win32window
