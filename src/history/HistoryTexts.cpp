/*
 * Turns run records, diff lines and counts into the strings a dialog shows, keeping no state
 * beyond a few captions built at first use. Literals pass through text::gbk and numbers through
 * text::decimal, and the pieces are joined into one string. Table rows come back as vectors whose
 * positions are the columns, so captions and cells have to keep the same order.
 */
#include "history/HistoryTexts.h"

#include "history/RunListing.h"
#include "text/Codepage.h"
#include "text/GbkText.h"

namespace history {
namespace {

// Running leaves the switch for the last return, so a value outside the enumerators would also
// read as 进行中.
std::string runEndCaption(RunEnd end) {
    switch (end) {
    case RunEnd::Normal:
        return text::gbk("正常结束");
    case RunEnd::Stopped:
        return text::gbk("已停止");
    case RunEnd::Interrupted:
        return text::gbk("被中断");
    case RunEnd::Failed:
        return text::gbk("失败");
    case RunEnd::Running:
        break;
    }
    return text::gbk("进行中");
}

// How the run ended, with the count of its failed pages when some failed and others answered:
// 正常结束（3/10 页失败）.
std::string runEndCell(const RunSummary& run) {
    std::string cell = runEndCaption(run.end);
    // A failed run gets no count, as its caption already says that every page failed. With no
    // failed page the bare caption stands.
    if (run.end != RunEnd::Failed && run.pages.failed() > 0)
        cell += text::gbk("（") + text::decimal(run.pages.failed()) + "/" + text::decimal(run.pages.asked) +
                text::gbk(" 页失败）");
    return cell;
}

} // namespace

const std::string& recordsDialogTitle() {
    // Built at the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const std::string title = text::gbk("采集记录");
    return title;
}

const std::string& recordsMenuEntry() {
    static const std::string entry = text::gbk("采集记录…");
    return entry;
}

std::string historyMenuCaption(int newRows) {
    // Zero and negative counts both give the plain caption, so the brackets never show 0.
    if (newRows <= 0)
        return text::gbk("历史");
    return text::gbk("历史（新 ") + text::decimal(newRows) + text::gbk("）");
}

const std::string& recordsButtonCaption(RecordsButton button) {
    // Indexed by the enumerator's value without a range check: Load is 0 and Close is 3. A new or
    // moved button needs its caption at the same place here.
    static const std::string captions[] = {text::gbk("载入"), text::gbk("比较"), text::gbk("导出CSV"),
                                           text::gbk("关闭")};
    return captions[static_cast<int>(button)];
}

const std::vector<std::string>& runTableCaptions() {
    static const std::vector<std::string> captions = {text::gbk("编号"),     text::gbk("开始"),   text::gbk("用时"),
                                                      text::gbk("结束方式"), text::gbk("关键词"), text::gbk("保留"),
                                                      text::gbk("新增")};
    return captions;
}

std::vector<std::string> runTableCells(const RunSummary& run) {
    // Seven cells in the order of runTableCaptions(). Time and duration arrive as UTF-8 and are
    // converted here, while the keywords go in as keywordsText gives them.
    return {text::decimal(run.number),
            text::utf8ToGbk(localTimeText(run.startedMs)),
            text::utf8ToGbk(durationText(run)),
            runEndCell(run),
            keywordsText(run, 40),
            text::decimal(run.rowsKept),
            text::decimal(run.rowsNew)};
}

std::string changeCaption(Change change) {
    switch (change) {
    case Change::New:
        return text::gbk("新增");
    case Change::Gone:
        return text::gbk("消失");
    case Change::Changed:
        break;
    }
    return text::gbk("有变化");
}

std::vector<std::string> diffTableCells(const DiffLine& line) {
    std::vector<std::string> cells = {changeCaption(line.change), line.link, line.title};
    // Each compared column gets a cell even when nothing changed in it, otherwise later values
    // would slide to the left. A line with one change, from 10 to 12, gives "10 → 12" in that
    // column and empty cells in the rest.
    for (const int column : kComparedColumns) {
        std::string cell;
        for (const ColumnChange& changed : line.columns)
            if (changed.column == column)
                cell = changed.before + text::gbk(" → ") + changed.after;
        cells.push_back(cell);
    }
    return cells;
}

std::string chooseOneRunText() {
    return text::gbk("请选择一个采集记录。");
}

std::string chooseTwoRunsText() {
    return text::gbk("请选择两个采集记录进行比较。");
}

std::string chooseRunOrCompareText() {
    return text::gbk("请选择一个采集记录，或先比较两个。");
}

std::string loadedText(std::int64_t run, std::size_t rows) {
    // The cast hands text::decimal the same signed type whether size_t has 32 or 64 bits.
    return text::gbk("已载入第 ") + text::decimal(run) + text::gbk(" 次采集的 ") +
           text::decimal(static_cast<long long>(rows)) + text::gbk(" 件宝贝。");
}

std::string runAlertsText(std::int64_t run, std::size_t alerts) {
    return text::gbk("第 ") + text::decimal(run) + text::gbk(" 次采集的提醒：") +
           text::decimal(static_cast<long long>(alerts)) + text::gbk(" 条");
}

std::string loadWhileRunningText() {
    return text::gbk("采集进行中，请在采集结束后载入。");
}

std::string comparedText(std::int64_t before, std::int64_t after, std::size_t changes) {
    return text::gbk("第 ") + text::decimal(before) + text::gbk(" 次到第 ") + text::decimal(after) +
           text::gbk(" 次采集：") + text::decimal(static_cast<long long>(changes)) + text::gbk(" 处变化。");
}

std::string exportedText(const std::string& path) {
    return text::gbk("已导出：") + path;
}

std::string exportFailedText() {
    return text::gbk("导出失败！");
}

std::string failedRunText(std::int64_t run) {
    return text::gbk("第 ") + text::decimal(run) + text::gbk(" 次采集失败（每个页面都失败了），无法比较。");
}

std::string cannotReadText(const std::string& reason) {
    // Plain ASCII has the same bytes in GBK, so only the reason needs converting.
    std::string said = "cannot read the history: ";
    said += text::utf8ToGbk(reason);
    return said;
}

} // namespace history
