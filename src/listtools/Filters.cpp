/*
 * Filters the result list by rebuilding it from a column snapshot. runFilter reads the bounds,
 * then enters the list through withList, where filterRows supplies the test and keepRows does the
 * rebuilding. Snapshot and list must match row for row on entry, and keepRows restores that match
 * before it returns.
 */
#include "listtools/Filters.h"

#include <utility>

#include "text/Codepage.h"
#include "text/GbkText.h"

namespace listtools {

FilterSettings filterSettings(FilterKind kind) {
    // The values follow the member order of FilterSettings; swapped boxes would still compile and
    // reverse the bounds.
    if (kind == FilterKind::Commission)
        return {results::kCommissionColumn, results::Box::CommissionLow, results::Box::CommissionHigh,
                text::gbk("正在进行佣金过滤，请稍候......"), text::gbk("佣金过滤完成！")};
    return {results::kExpenditureColumn, results::Box::ExpenditureLow, results::Box::ExpenditureHigh,
            text::gbk("正在进行支出过滤，请稍候......"), text::gbk("支出过滤完成！")};
}

void filterRows(results::ResultsList& list, results::ColumnSnapshot& snapshot, int column, double lower, double upper) {
    // The bounds themselves are excluded: with 10 and 20, a row at 15 stays and one at 10 goes.
    keepRows(list, snapshot, [&](int index) {
        const double value = text::toNumber(snapshot.entry(column, index));
        return text::isAbove(value, lower) && text::isBelow(value, upper);
    });
}

void keepRows(results::ResultsList& list, results::ColumnSnapshot& snapshot,
              const std::function<bool(int index)>& keep) {
    // The count has to be taken before the list is emptied. From then on rows come only from the
    // snapshot, so `keep` must not look at the list.
    const int count = list.rowCount();
    list.deleteAllRows();
    int kept = 0;
    for (int index = 1; index <= count; ++index) {
        if (!keep(index))
            continue;
        results::Row row;
        // If rows 2 and 4 stay, they are numbered 1 and 2.
        row[results::kNumberColumn] = text::decimal(++kept);
        for (int copied = 1; copied < results::kColumnCount; ++copied)
            row[static_cast<std::size_t>(copied)] = snapshot.entry(copied, index);
        list.appendFilledRow(std::move(row));
    }
    // Without this the snapshot would still hold the removed rows, and the next filter would read
    // wrong entries.
    snapshot.refresh(list);
}

void runFilter(results::WindowPort& window, results::ColumnSnapshot& snapshot, FilterKind kind) {
    const FilterSettings settings = filterSettings(kind);
    window.setStatusText(0, settings.runningText);
    // The filter runs on the UI thread, where nothing else can change the boxes meanwhile, so
    // reading them once gives what reading them for every row would.
    const double lower = text::toNumber(window.boxText(settings.lowerBox));
    const double upper = text::toNumber(window.boxText(settings.upperBox));
    int remaining = 0;
    const bool ran = window.withList([&](results::ResultsList& list) {
        filterRows(list, snapshot, settings.column, lower, upper);
        remaining = list.rowCount();
    });
    if (!ran)
        return;
    window.setStatusText(0, settings.doneText);
    window.setStatusText(1, remainingRowsText(remaining));
}

std::string remainingRowsText(int rows) {
    return text::gbk("过滤后还有：") + text::decimal(rows) + text::gbk("件宝贝！");
}

} // namespace listtools
