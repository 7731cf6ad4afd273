#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "results/ResultsList.h"

// What the results list offers beyond showing rows, as every window offers it: the right-click
// menu's entries and when each is offered, the rows as a spreadsheet pastes them, which cell is
// a web link to open, and the table export's file types and file. The windows only show these.
// Texts are GBK.
namespace listtools {

/// The entries of the results list's right-click menu, top to bottom.
enum class TableAction { CopyLink, CopyTitle, CopyRows, CopyPosts, OpenLink, ExportTable, ExportPosts };
inline constexpr std::array<TableAction, 7> kTableActions = {
    TableAction::CopyLink, TableAction::CopyTitle,   TableAction::CopyRows,   TableAction::CopyPosts,
    TableAction::OpenLink, TableAction::ExportTable, TableAction::ExportPosts};

/// The entry's caption: 复制链接, 复制标题, 复制选中行, 复制为文案, 在浏览器中打开链接, 导出表格…,
/// 导出文案….
const std::string& tableActionCaption(TableAction action);

/// True when the menu shows a separator line above the entry (above 在浏览器中打开链接 and 导出表格…).
bool separatorBefore(TableAction action);

/// Whether the entry can be chosen: the copies of a cell and the link's opening need a row under
/// the pointer, the copies of rows (as cells or as posts) a selected row; the exports are always
/// offered (the posts export writes the selection when rows are selected, else the whole list).
bool tableActionOffered(TableAction action, bool rowUnderPointer, bool rowsSelected);

/// The rows as a spreadsheet pastes them: the ten cells of each row separated by tabs, each row
/// ended by a line feed, rows missing from the list skipped. A cell that a spreadsheet could run
/// as a formula gets a leading "'" (formulaSafeCell); a cell holding a tab, a line break or a
/// double quote is then put in double quotes with its quotes doubled.
std::string tabSeparatedRows(const results::ResultsList& list, const std::vector<int>& rows);

/// The web address a link cell stands for, for a browser to open: an http or https address with
/// a host (address::parse's reading, so no user part), or one that starts with "//" (taken as
/// https); surrounding white space dropped, the scheme and host in lower case, the rest as it
/// is. Nothing for anything else (a file, a script, a program's path).
std::optional<std::string> webLink(std::string_view cell);

/// Status part 0 when a link is no web address or the browser cannot be started: 打开链接失败！
const std::string& openLinkFailedStatus();
/// Status part 0 when the table file cannot be written: 导出表格失败！
const std::string& exportTableFailedStatus();

/// One file type of the table export's save dialog.
struct TableFileType {
    std::string caption; // as the dialog's type list shows it
    std::string suffix;  // without its dot
};

/// The table export's file types, the first selected at first: CSV, then the Excel workbook.
std::vector<TableFileType> tableFileTypes();

/// The name the table export's save dialog proposes first: Tarnel导出表格.
const std::string& tableExportInitialName();

/// Writes the whole list to `path`: an Excel workbook when the name ends in ".xlsx" (any case),
/// CSV (UTF-8 with a byte-order mark) otherwise. Written whole or not at all; false on failure.
bool writeTableFile(const results::ResultsList& list, const std::filesystem::path& path);

} // namespace listtools
