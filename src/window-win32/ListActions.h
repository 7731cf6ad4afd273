#pragma once

#include <filesystem>
#include <vector>

#include <windows.h>

#include "results/ResultsList.h"
#include "results/WindowPort.h"

namespace win32window {

/// The results list 超级列表框_高佣采集宝贝 as its actions see it, on the window's thread.
struct ListView {
    HWND handle;                   // the list view control (LVS_OWNERDATA, one row selectable)
    results::ResultsList* list;    // its rows; only read by the actions
    const std::vector<int>* order; // display row -> list row; empty (or null) for the same order
    results::WindowPort* window;   // status part 0 for failures ("打开链接失败！", "导出表格失败！")
    std::filesystem::path programDirectory; // where the table export's save dialog opens
};

/// The right-click menu at `screenPoint`: copy the link, copy the title, copy the selected rows
/// tab-separated, open the link in the default browser, 导出表格… (CSV or .xlsx).
void showListMenu(HWND owner, const ListView& view, POINT screenPoint);

/// Ctrl+C in the list: the selected rows, tab-separated, on the clipboard.
void copySelection(HWND owner, const ListView& view);

/// A double-click on display row `row`: its link in the default browser.
void openRowLink(HWND owner, const ListView& view, int row);

} // namespace win32window
