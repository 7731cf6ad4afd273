#include "window-core/HistoryDialogModel.h"

#include <algorithm>

#include "alerts/RunAlerts.h"
#include "history/HistoryStore.h"
#include "history/RunComparison.h"
#include "history/HistoryTexts.h"
#include "listtools/TableExport.h"
#include "results/RowStore.h"
#include "text/Codepage.h"

namespace windowcore {

HistoryDialogModel::HistoryDialogModel(std::filesystem::path historyFile, LoadRun loadRun)
    : m_historyFile(std::move(historyFile)), m_loadRun(std::move(loadRun)) {}

HistoryDialogModel::~HistoryDialogModel() = default;

const std::vector<std::string>& HistoryDialogModel::runCaptions() {
    return history::runTableCaptions();
}

const std::vector<int>& HistoryDialogModel::runColumnWidths() {
    // 编号, 开始 (a date and time), 用时, 结束方式, 关键词 (up to 40 half-width letters), 保留, 新增.
    static const std::vector<int> widths = {60, 130, 70, 90, 300, 60, 60};
    return widths;
}

std::vector<std::string> HistoryDialogModel::diffCaptions() {
    return history::diffCaptions();
}

const std::vector<int>& HistoryDialogModel::diffColumnWidths() {
    // 变化, 链接, 商品标题, then each compared column's "old → new".
    static const std::vector<int> widths = {70, 260, 260, 110, 110, 110, 110, 110, 110};
    return widths;
}

const std::vector<std::string>& HistoryDialogModel::alertCaptions() {
    return alerts::alertCaptions();
}

const std::vector<int>& HistoryDialogModel::alertColumnWidths() {
    // A rule such as commission-up:20, a link, a title, two figures or dates.
    static const std::vector<int> widths = {110, 220, 260, 90, 90};
    return widths;
}

bool HistoryDialogModel::selectionChanged(const std::vector<int>& selectedRows) {
    const std::vector<std::int64_t> runs = selectedRuns(selectedRows);
    const std::int64_t run = runs.size() == 1 ? runs.front() : m_runNumbers.empty() ? 0 : m_runNumbers.back();
    if (run == m_alertsRun)
        return false;
    showAlerts(run);
    return true;
}

void HistoryDialogModel::showAlerts(std::int64_t run) {
    m_alertsRun = run;
    m_alertRows.clear();
    m_alertsCaption.clear();
    if (run == 0 || !m_store)
        return;
    const bool read = m_store->forEachAlert(
        run, [&](const alerts::ItemAlert& given) { m_alertRows.push_back(alerts::alertCells(given)); });
    if (!read) {
        m_alertRows.clear();
        m_alertsCaption = history::cannotReadText(m_store->lastError());
        return;
    }
    m_alertsCaption = history::runAlertsText(run, m_alertRows.size());
}

void HistoryDialogModel::say(std::string text, std::filesystem::path path) {
    m_message = std::move(text);
    m_messagePath = std::move(path);
}

void HistoryDialogModel::refresh(const std::string& problem) {
    m_runRows.clear();
    m_runNumbers.clear();
    m_diff.clear();
    m_diffRows.clear();
    m_diffShown = false;
    m_alertsRun = 0;
    m_alertRows.clear();
    m_alertsCaption.clear();
    say(problem);
    // Opened afresh each time: another program may have written the file meanwhile.
    m_store = std::make_unique<history::HistoryStore>();
    const history::OpenOutcome opened = m_store->open(m_historyFile, false, history::OlderFiles::Refuse);
    if (!opened.opened()) {
        m_store.reset();
        if (problem.empty())
            say(text::utf8ToGbk(opened.windowMessage));
        return;
    }
    const auto runs = m_store->runs();
    if (!runs) {
        say(history::cannotReadText(m_store->lastError()));
        return;
    }
    for (const history::RunSummary& run : *runs) {
        m_runRows.push_back(history::runTableCells(run));
        m_runNumbers.push_back(run.number);
    }
    // Nothing selected yet: the last run's alerts.
    if (!m_runNumbers.empty())
        showAlerts(m_runNumbers.back());
}

std::vector<std::int64_t> HistoryDialogModel::selectedRuns(const std::vector<int>& rows) const {
    std::vector<std::int64_t> runs;
    for (const int row : rows)
        if (row >= 0 && static_cast<std::size_t>(row) < m_runNumbers.size())
            runs.push_back(m_runNumbers[static_cast<std::size_t>(row)]);
    std::sort(runs.begin(), runs.end());
    runs.erase(std::unique(runs.begin(), runs.end()), runs.end());
    return runs;
}

void HistoryDialogModel::load(const std::vector<int>& selectedRows) {
    const std::vector<std::int64_t> runs = selectedRuns(selectedRows);
    if (runs.size() != 1 || !m_store) {
        say(history::chooseOneRunText());
        return;
    }
    auto recorded = m_store->rows(runs.front());
    if (!recorded) {
        say(history::cannotReadText(m_store->lastError()));
        return;
    }
    const std::size_t count = recorded->size();
    if (m_loadRun && m_loadRun(runs.front(), std::move(*recorded)))
        say(history::loadedText(runs.front(), count));
    else
        say(history::loadWhileRunningText());
}

void HistoryDialogModel::compare(const std::vector<int>& selectedRows) {
    const std::vector<std::int64_t> runs = selectedRuns(selectedRows);
    if (runs.size() != 2 || !m_store) {
        say(history::chooseTwoRunsText());
        return;
    }
    // A failed run is not compared with: it says nothing of what the platform holds.
    history::RunComparison comparison = history::compareRecordedRuns(*m_store, runs[0], runs[1]);
    m_diff = std::move(comparison.lines);
    m_diffShown = comparison.compared;
    m_diffRows.clear();
    for (const history::DiffLine& line : m_diff)
        m_diffRows.push_back(history::diffTableCells(line));
    say(std::move(comparison.said));
}

std::optional<std::string> HistoryDialogModel::exportContent(const std::vector<int>& selectedRows) {
    if (m_diffShown)
        return history::diffCsv(m_diff, listtools::TableEncoding::Utf8WithBom);
    const std::vector<std::int64_t> runs = selectedRuns(selectedRows);
    if (runs.size() != 1 || !m_store) {
        say(history::chooseRunOrCompareText());
        return std::nullopt;
    }
    const auto rows = m_store->rows(runs.front());
    if (!rows) {
        say(history::cannotReadText(m_store->lastError()));
        return std::nullopt;
    }
    results::RowStore list;
    for (const history::RecordedRow& row : *rows)
        list.appendFilledRow(row.cells);
    return listtools::tableCsv(list, listtools::TableEncoding::Utf8WithBom);
}

void HistoryDialogModel::exported(const std::filesystem::path& path, bool written) {
    if (written)
        say(history::exportedText({}), path);
    else
        say(history::exportFailedText());
}

} // namespace windowcore
