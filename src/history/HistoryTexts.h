#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "history/RunDiff.h"
#include "history/RunRecord.h"

// What the windows' 采集记录 dialog shows, in one place for every window: its captions, the
// cells of its two tables and the lines it says. All GBK.
namespace history {

/// The dialog's title and the 历史 menu's entry that opens it: 采集记录 (the entry with "…").
const std::string& recordsDialogTitle();
const std::string& recordsMenuEntry();

/// The 历史 menu's caption, with the count of new rows in the list when there are any:
/// 历史, 历史（新 12）.
std::string historyMenuCaption(int newRows);

/// The dialog's buttons, left to right: 载入, 比较, 导出CSV, 关闭.
enum class RecordsButton { Load, Compare, Export, Close };
const std::string& recordsButtonCaption(RecordsButton button);

/// The captions of the runs table: 编号, 开始, 用时, 结束方式, 关键词, 保留, 新增.
const std::vector<std::string>& runTableCaptions();

/// One run's cells in the runs table, by runTableCaptions(). The end reads 失败 for a failed
/// run, and carries the count of failed pages for a run some of whose pages failed:
/// 正常结束（3/10 页失败）.
std::vector<std::string> runTableCells(const RunSummary& run);

/// What the comparison table's 变化 column says of a change: 新增, 消失 or 有变化.
std::string changeCaption(Change change);

/// One diff line's cells in the comparison table, by diffCaptions(): the change, the link, the
/// title, then "old → new" in each compared column that changed, empty in the others.
std::vector<std::string> diffTableCells(const DiffLine& line);

/// The lines the dialog says below its buttons.
std::string chooseOneRunText();                                  // 请选择一个采集记录。
std::string chooseTwoRunsText();                                 // 请选择两个采集记录进行比较。
std::string chooseRunOrCompareText();                            // 请选择一个采集记录，或先比较两个。
std::string loadedText(std::int64_t run, std::size_t rows);      // 已载入第 N 次采集的 M 件宝贝。
std::string runAlertsText(std::int64_t run, std::size_t alerts); // 第 N 次采集的提醒：M 条
std::string loadWhileRunningText();                              // 采集进行中，请在采集结束后载入。
std::string comparedText(std::int64_t before, std::int64_t after, std::size_t changes);
std::string exportedText(const std::string& path); // 已导出：path (the path in GBK)
/// In place of a comparison with a failed run: 第 N 次采集失败（每个页面都失败了），无法比较。
std::string failedRunText(std::int64_t run);
std::string exportFailedText(); // 导出失败！
/// A failure reading the file, with the store's reason (UTF-8 as SQLite gives it).
std::string cannotReadText(const std::string& reason);

} // namespace history
