#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <windows.h>

#include "window-core/HistoryDialogModel.h"

namespace win32window {

using LoadRun = windowcore::HistoryDialogModel::LoadRun;

/// 采集记录…: the recorded runs in data/history.sqlite (opened for reading each time), as
/// kestrava-collect history lists them. 载入 hands the selected run's rows to `loadRun`; 比较
/// shows what changed from the earlier to the later of two selected runs; 导出CSV saves the
/// comparison shown, or else the selected run, as CSV through Windows' save dialog; below, the
/// alerts of the run selected (or of the last run while none or several are). `problem`,
/// when not empty, says why the window records nothing (the settings turned it off, no data
/// folder) and is shown in place of the file's own state. Modal over `owner` (a run goes on
/// filling the list meanwhile); returns when it is closed.
void openHistoryDialog(HWND owner, const std::filesystem::path& programDirectory, const std::wstring& problem,
                       LoadRun loadRun);

/// Control identifiers, for driving the dialog by window messages.
inline constexpr int kHistoryRunsListId = 1401;
inline constexpr int kHistoryLoadButtonId = 1402;
inline constexpr int kHistoryCompareButtonId = 1403;
inline constexpr int kHistoryExportButtonId = 1404;
inline constexpr int kHistoryCloseButtonId = 1405;
inline constexpr int kHistoryMessageId = 1406;
inline constexpr int kHistoryDiffListId = 1407;
inline constexpr int kHistoryAlertsCaptionId = 1408;
inline constexpr int kHistoryAlertsListId = 1409;

} // namespace win32window
