#pragma once

#include <windows.h>

#include "window-core/WatchForm.h"

namespace win32window {

/// 保存为定时采集… and 编辑… of 定时采集: draws a windowcore::WatchForm (the name, schedule and alert-rules
/// boxes, each refusal under its box, a check box per channel, the boxes the watch keeps), forwarding
/// every change to it; 确定 stays disabled while the form refuses. Modal over `owner`; true
/// after 确定, false when cancelled or closed.
bool runWatchDialog(HWND owner, windowcore::WatchForm& form);

/// Control identifiers of the dialog, for driving it by window messages: the boxes, the labels
/// under them, the first channel's check box (the others follow), the line of what the watch
/// cannot keep. 确定 is IDOK, 取消 IDCANCEL.
inline constexpr int kWatchNameBoxId = 1300;
inline constexpr int kWatchScheduleBoxId = 1301;
inline constexpr int kWatchAlertRulesBoxId = 1302;
inline constexpr int kWatchNameReasonId = 1310;
inline constexpr int kWatchScheduleReasonId = 1311;
inline constexpr int kWatchAlertRulesReasonId = 1312;
inline constexpr int kWatchKeptProblemId = 1320;
inline constexpr int kWatchFirstChannelId = 1330;

} // namespace win32window
