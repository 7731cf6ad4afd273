#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <windows.h>

#include "listtools/TableActions.h"
#include "posts/PostsExport.h"
#include "results/ResultsList.h"
#include "results/WindowPort.h"

namespace win32window {

/// The results list 超级列表框_高佣采集宝贝 as its actions see it, on the window's thread.
struct ListView {
    HWND handle = nullptr;                  // the list view control
    results::ResultsList* list = nullptr;   // its rows; only read by the actions
    results::WindowPort* window = nullptr;  // status part 0 for failures
    std::filesystem::path programDirectory; // where the table export's save dialog opens first
    /// Hands a web address to the browser; false when it could not. Empty: ShellExecuteW's
    /// "open" (tests put a recorder here, so no browser starts).
    std::function<bool(const std::wstring& link)> openInBrowser = {};
    /// Told after 复制为文案 or 导出文案… marked rows as posted (the window's marks are read again).
    std::function<void()> postsMarked = {};
    /// Where the posts' {关键词} come from (the window's session); empty without.
    posts::KeywordOfLink keywordOf = {};
};

/// The right-click menu of the results list at `screenPoint` (screen coordinates; (-1, -1) when
/// it comes from the keyboard, with no row under the pointer), with the entries, separators and
/// offered states of listtools::TableAction; the chosen entry is carried out before it returns.
void showListMenu(HWND owner, const ListView& view, POINT screenPoint);

/// Ctrl+C: the selected rows on the clipboard, as performListAction's CopyRows does.
void copySelection(HWND owner, const ListView& view);

/// A double-click on a display row: opens its link, as performListAction's OpenLink does.
void openRowLink(HWND owner, const ListView& view, int displayRow);

/// Carries out one menu entry for display row `displayRow` (-1: none under the pointer):
/// - CopyLink, CopyTitle: the cell's text on the clipboard (CF_UNICODETEXT).
/// - CopyRows: the selected rows, top to bottom, as listtools::tabSeparatedRows gives them, each
///   line ended by CR LF as Windows' clipboard text has it; nothing selected leaves the
///   clipboard alone.
/// - CopyPosts: the selected rows' posts (windowcore::postsToCopy, CR LF line ends) on the
///   clipboard; nothing selected, or a templates file with a problem, leaves it alone.
/// - OpenLink: the cell's listtools::webLink in the browser; otherwise, or when the browser
///   cannot be started, status part 0 says listtools::openLinkFailedStatus.
/// - ExportTable: windowcore::exportTable through Windows' save dialog, the list read through
///   the view's window port.
/// - ExportPosts: windowcore::exportPosts (the selection, or the whole list) through a save
///   dialog of its own, the encoding by the file type picked there.
void performListAction(HWND owner, const ListView& view, listtools::TableAction action, int displayRow);

/// The menu showListMenu shows for display row `displayRow` (-1: none): one entry per action,
/// its command identifier listActionCommand(action), greyed where not offered. The caller
/// destroys it.
HMENU buildListMenu(const ListView& view, int displayRow);
UINT listActionCommand(listtools::TableAction action);

/// The display rows selected in the view, top to bottom.
std::vector<int> selectedDisplayRows(const ListView& view);

/// Puts `text` on the clipboard as CF_UNICODETEXT; false when the clipboard could not be had.
bool putOnClipboard(HWND owner, const std::wstring& text);

} // namespace win32window
