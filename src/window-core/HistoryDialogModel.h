#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "history/RunDiff.h"
#include "history/RunRecord.h"
#include "results/ResultsList.h"

namespace history {
class HistoryStore;
}

namespace windowcore {

/// 采集记录… as both windows show it, without its widgets: the runs table (opened afresh at each
/// refresh, read only), what 载入, 比较 and 导出CSV do with the runs selected, the comparison table,
/// the alerts of the run selected (or of the last run) and the line said below the buttons.
/// Texts are GBK.
class HistoryDialogModel {
public:
    /// Puts a recorded run's rows (run number `run`) into the results list as a run fills it;
    /// false, loading nothing, while the list cannot take them (a run is filling it).
    using LoadRun = std::function<bool(std::int64_t run, std::vector<history::RecordedRow> rows)>;

    HistoryDialogModel(std::filesystem::path historyFile, LoadRun loadRun);
    ~HistoryDialogModel();
    HistoryDialogModel(const HistoryDialogModel&) = delete;
    HistoryDialogModel& operator=(const HistoryDialogModel&) = delete;

    /// Reads the runs again and clears the comparison. `problem` (GBK), when not empty, says why
    /// the window records nothing and is said in place of the file's own state.
    void refresh(const std::string& problem = {});

    /// The tables' captions and the least width of each column in pixels, enough for the
    /// caption and the cells a column usually holds (a window may widen a column to its cells).
    static const std::vector<std::string>& runCaptions();
    static const std::vector<int>& runColumnWidths();
    static std::vector<std::string> diffCaptions();
    static const std::vector<int>& diffColumnWidths();
    /// The alerts table's: 规则, 链接, 商品标题, 之前, 之后.
    static const std::vector<std::string>& alertCaptions();
    static const std::vector<int>& alertColumnWidths();

    /// The runs table's rows of cells, by runCaptions(); the comparison's, by diffCaptions().
    const std::vector<std::vector<std::string>>& runRows() const { return m_runRows; }
    const std::vector<std::vector<std::string>>& diffRows() const { return m_diffRows; }
    /// The alerts table's rows of cells, by alertCaptions(), and the line above it, which names
    /// the run they were given in (empty while there is no run).
    const std::vector<std::vector<std::string>>& alertRows() const { return m_alertRows; }
    const std::string& alertsCaption() const { return m_alertsCaption; }

    /// The runs table's selection changed to these rows: the alerts shown become those of the
    /// one run selected, or of the last run while none or several are. True when that is another
    /// run than before, so the alerts table needs filling again.
    bool selectionChanged(const std::vector<int>& selectedRows);

    /// The line said below the buttons (GBK), then a path shown as the system names it (for an
    /// export: it may hold characters GBK has not); both empty for none.
    const std::string& message() const { return m_message; }
    const std::filesystem::path& messagePath() const { return m_messagePath; }

    /// 载入 with these rows of the runs table selected (0-based, any order): one run is needed.
    void load(const std::vector<int>& selectedRows);
    /// 比较: two runs are needed; the earlier is compared with the later.
    void compare(const std::vector<int>& selectedRows);
    /// What 导出CSV writes: the comparison shown, or else the one selected run's rows as the
    /// table's CSV export writes them; nothing (and the reason said) when there is neither.
    std::optional<std::string> exportContent(const std::vector<int>& selectedRows);
    /// Says how the export's write at `path` came out.
    void exported(const std::filesystem::path& path, bool written);

private:
    /// The run numbers of the selected rows, smallest first.
    std::vector<std::int64_t> selectedRuns(const std::vector<int>& rows) const;
    void say(std::string text, std::filesystem::path path = {});
    /// Reads the alerts of run `run` (0: none) into the alerts table.
    void showAlerts(std::int64_t run);

    std::filesystem::path m_historyFile;
    LoadRun m_loadRun;
    std::unique_ptr<history::HistoryStore> m_store; // null while the file cannot be read
    std::vector<std::int64_t> m_runNumbers;         // by row of the runs table
    std::vector<std::vector<std::string>> m_runRows;
    std::vector<history::DiffLine> m_diff;
    std::vector<std::vector<std::string>> m_diffRows;
    bool m_diffShown = false;
    std::int64_t m_alertsRun = 0; // the run whose alerts show, 0 for none
    std::vector<std::vector<std::string>> m_alertRows;
    std::string m_alertsCaption;
    std::string m_message;
    std::filesystem::path m_messagePath;
};

} // namespace windowcore
