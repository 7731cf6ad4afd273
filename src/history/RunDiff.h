#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "history/RunRecord.h"
#include "listtools/TableExport.h"

namespace history {

/// What became of an item between two runs.
enum class Change { New, Gone, Changed };

/// The columns a diff compares, in the order it names them: 佣金比率, 佣金, 单价, 月销量,
/// 月支出佣金, 剩余天数.
inline constexpr std::array<int, 6> kComparedColumns = {8, 7, 6, 3, 4, 5};

/// One column that differs: its number and the two texts (GBK).
struct ColumnChange {
    int column = 0;
    std::string before;
    std::string after;
};

/// One item that differs between two runs, found by its link.
struct DiffLine {
    Change change = Change::New;
    std::string link;
    /// The title in the later run (in the earlier one for a gone item).
    std::string title;
    /// The compared columns that differ (Changed only).
    std::vector<ColumnChange> columns;
};

/// Compares run A (earlier) with run B (later), item by link (the first row of a link counts
/// when a run holds it twice): new and changed items in B's order, then gone ones in A's.
/// Items whose compared columns are all equal give no line.
std::vector<DiffLine> diffRuns(const std::vector<RecordedRow>& before, const std::vector<RecordedRow>& after);

/// Hands each row of a run to its argument, in order; false when the rows cannot be read.
using RowSource = std::function<bool(const std::function<void(const RecordedRow&)>& take)>;

/// diffRuns() with the runs read row by row and every line handed to `line` as it is found:
/// only run A's compared texts and the links of both are kept meanwhile, never a run whole.
/// False when a run's rows cannot be read (the lines handed over so far stand).
bool diffRunsStreamed(const RowSource& before, const RowSource& after, const std::function<void(DiffLine)>& line);

/// "new", "gone" or "changed".
const char* changeName(Change change);

/// The diff as text, one line per item, fields separated by tabs: the change, the link, the
/// title, then for a changed item "caption old → new" per changed column. GBK, LF line ends.
std::string diffText(const std::vector<DiffLine>& lines);

/// The captions of a diff's fields, in order: 变化, 链接, 商品标题, then the compared columns'
/// captions. GBK.
std::vector<std::string> diffCaptions();

/// The diff as CSV, in the table export's form: a header row (diffCaptions()), one record per
/// line; a changed column holds "old → new", an unchanged one is empty. In `encoding`, as the
/// table export writes it.
std::string diffCsv(const std::vector<DiffLine>& lines, listtools::TableEncoding encoding);

} // namespace history
