#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <windows.h>

#include "results/ResultsList.h"

namespace win32window {

/// Puts a recorded run's rows (run number `run`) into the results list as a run fills it;
/// answers false, loading nothing, while the list cannot take them (a run is filling it).
using LoadRun = std::function<bool(std::int64_t run, std::vector<results::Row> rows)>;

/// 历史 → 采集记录…: the recorded runs of data/history.sqlite under `programDirectory`, with
/// 载入 (through `loadRun`), 比较 and 导出CSV. `problem` says why there is no history to
/// record into (the settings turned it off, no data folder); empty when there is one. The
/// dialog does not keep the window from working while it is open.
void openHistoryDialog(HWND owner, const std::filesystem::path& programDirectory, const std::wstring& problem,
                       LoadRun loadRun);

} // namespace win32window
