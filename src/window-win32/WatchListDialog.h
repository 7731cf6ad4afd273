#pragma once

#include <windows.h>

#include "window-core/WatchListModel.h"

namespace win32window {

/// 定时采集: draws windowcore::WatchListModel (the saved collections, 立即运行, 编辑…, 删除 and what
/// they say) and forwards the buttons and the selection to it; 删除 asks first in a message box.
/// Modal over `owner`, until 关闭.
void runWatchListDialog(HWND owner, windowcore::WatchListModel& list);

/// Control identifiers of the dialog, for driving it by window messages.
inline constexpr int kWatchListId = 1400;
inline constexpr int kWatchRunButtonId = 1401;
inline constexpr int kWatchEditButtonId = 1402;
inline constexpr int kWatchRemoveButtonId = 1403;
inline constexpr int kWatchCloseButtonId = 1404;
inline constexpr int kWatchMessageId = 1405;

} // namespace win32window
