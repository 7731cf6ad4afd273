#include "window-win32/HistoryDialog.h"

#include <commctrl.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "window-win32/ModalDialog.h"
#include "window-win32/SaveFileDialog.h"
#include "window-win32/WideText.h"
#include "history/HistoryStore.h"
#include "history/HistoryTexts.h"
#include "history/RunComparison.h"
#include "history/RunDiff.h"
#include "listtools/TableExport.h"
#include "os/WholeFile.h"
#include "results/RowStore.h"

namespace win32window {
namespace {

constexpr int kWidth = 900;
constexpr int kHeight = 560;
constexpr int kMargin = 10;

// The export's dialog for the program's run: it proposes the path confirmed last.
SaveFileDialog& exportDialog() {
    static SaveFileDialog dialog({listtools::tableFileTypes().front()}, history::recordsDialogTitle());
    return dialog;
}

void setRow(HWND table, int row, const std::vector<std::string>& cells) {
    for (std::size_t column = 0; column < cells.size(); ++column) {
        std::wstring text = fromCoreText(cells[column]);
        if (column == 0) {
            LVITEMW item{};
            item.mask = LVIF_TEXT;
            item.iItem = row;
            item.pszText = text.data();
            ListView_InsertItem(table, &item);
        } else {
            ListView_SetItemText(table, row, static_cast<int>(column), text.data());
        }
    }
}

void fitColumns(HWND table, std::size_t columns) {
    for (std::size_t column = 0; column < columns; ++column)
        ListView_SetColumnWidth(table, static_cast<int>(column), LVSCW_AUTOSIZE_USEHEADER);
}

class HistoryDialog : public ModalDialog {
public:
    HistoryDialog(std::filesystem::path programDirectory, LoadRun loadRun, std::wstring problem)
        : m_programDirectory(std::move(programDirectory)), m_loadRun(std::move(loadRun)),
          m_problem(std::move(problem)) {}

protected:
    void create(HWND dialog) override {
        m_runs = addTable(kHistoryRunsListId, kMargin, 200, history::runTableCaptions(), 0);
        const int buttonsY = kMargin + 200 + 8;
        const auto button = [&](history::RecordsButton role, int id, int x) {
            addControl(L"BUTTON", fromCoreText(history::recordsButtonCaption(role)), WS_TABSTOP | BS_PUSHBUTTON, id, x,
                       buttonsY, 84, 26);
        };
        button(history::RecordsButton::Load, kHistoryLoadButtonId, kMargin);
        button(history::RecordsButton::Compare, kHistoryCompareButtonId, kMargin + 92);
        button(history::RecordsButton::Export, kHistoryExportButtonId, kMargin + 184);
        button(history::RecordsButton::Close, kHistoryCloseButtonId, kWidth - kMargin - 84);
        m_message = addControl(L"STATIC", L"", SS_LEFT | SS_NOPREFIX, kHistoryMessageId, kMargin, buttonsY + 34,
                               kWidth - 2 * kMargin, 36);
        const int diffY = buttonsY + 34 + 40;
        m_diff = addTable(kHistoryDiffListId, diffY, kHeight - diffY - kMargin, history::diffCaptions(), LVS_SINGLESEL);
        (void)dialog;
        refresh();
    }

    bool command(HWND, int id, int code) override {
        if (code != BN_CLICKED)
            return false;
        switch (id) {
        case kHistoryLoadButtonId:
            loadSelectedRun();
            return true;
        case kHistoryCompareButtonId:
            compareSelectedRuns();
            return true;
        case kHistoryExportButtonId:
            exportCsv();
            return true;
        case kHistoryCloseButtonId:
        case IDCANCEL:
            end(IDOK);
            return true;
        default:
            return false;
        }
    }

private:
    HWND addTable(int id, int y, int height, const std::vector<std::string>& captions, DWORD selection) {
        HWND table = addControl(WC_LISTVIEWW, L"", WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS | selection, id, kMargin,
                                y, kWidth - 2 * kMargin, height, WS_EX_CLIENTEDGE);
        ListView_SetExtendedListViewStyle(table, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
        for (std::size_t column = 0; column < captions.size(); ++column) {
            std::wstring caption = fromCoreText(captions[column]);
            LVCOLUMNW entry{};
            entry.mask = LVCF_TEXT | LVCF_WIDTH;
            entry.pszText = caption.data();
            entry.cx = 90;
            ListView_InsertColumn(table, static_cast<int>(column), &entry);
        }
        return table;
    }

    void say(const std::string& text) { sayWide(fromCoreText(text)); }
    void sayWide(const std::wstring& text) { SetWindowTextW(m_message, text.c_str()); }

    void refresh() {
        ListView_DeleteAllItems(m_runs);
        sayWide(m_problem);
        // Opened afresh each time: another program may have written the file meanwhile.
        m_store = std::make_unique<history::HistoryStore>();
        const history::OpenOutcome opened =
            m_store->open(history::historyFile(m_programDirectory), false, history::OlderFiles::Refuse);
        if (!opened.opened()) {
            m_store.reset();
            sayWide(m_problem.empty() ? wide(opened.windowMessage) : m_problem);
            return;
        }
        const auto runs = m_store->runs();
        if (!runs) {
            say(history::cannotReadText(m_store->lastError()));
            return;
        }
        m_runNumbers.clear();
        for (std::size_t i = 0; i < runs->size(); ++i) {
            setRow(m_runs, static_cast<int>(i), history::runTableCells((*runs)[i]));
            m_runNumbers.push_back((*runs)[i].number);
        }
        fitColumns(m_runs, history::runTableCaptions().size());
    }

    std::vector<std::int64_t> selectedRuns() const {
        std::vector<std::int64_t> runs;
        for (int row = ListView_GetNextItem(m_runs, -1, LVNI_SELECTED); row >= 0;
             row = ListView_GetNextItem(m_runs, row, LVNI_SELECTED))
            if (row < static_cast<int>(m_runNumbers.size()))
                runs.push_back(m_runNumbers[static_cast<std::size_t>(row)]);
        std::sort(runs.begin(), runs.end());
        return runs;
    }

    void loadSelectedRun() {
        const std::vector<std::int64_t> runs = selectedRuns();
        if (runs.size() != 1 || !m_store) {
            say(history::chooseOneRunText());
            return;
        }
        auto recorded = m_store->rows(runs.front());
        if (!recorded) {
            say(history::cannotReadText(m_store->lastError()));
            return;
        }
        std::vector<results::Row> rows;
        rows.reserve(recorded->size());
        for (history::RecordedRow& row : *recorded)
            rows.push_back(std::move(row.cells));
        const std::size_t count = rows.size();
        if (m_loadRun && m_loadRun(runs.front(), std::move(rows)))
            say(history::loadedText(runs.front(), count));
        else
            say(history::loadWhileRunningText());
    }

    void compareSelectedRuns() {
        const std::vector<std::int64_t> runs = selectedRuns();
        if (runs.size() != 2 || !m_store) {
            say(history::chooseTwoRunsText());
            return;
        }
        history::RunComparison comparison = history::compareRecordedRuns(*m_store, runs[0], runs[1]);
        m_diffLines = std::move(comparison.lines);
        m_diffShown = comparison.compared;
        ListView_DeleteAllItems(m_diff);
        for (std::size_t i = 0; i < m_diffLines.size(); ++i)
            setRow(m_diff, static_cast<int>(i), history::diffTableCells(m_diffLines[i]));
        fitColumns(m_diff, history::diffCaptions().size());
        say(comparison.said);
    }

    void exportCsv() {
        std::string content;
        if (m_diffShown) {
            content = history::diffCsv(m_diffLines, false);
        } else {
            const std::vector<std::int64_t> runs = selectedRuns();
            if (runs.size() != 1 || !m_store) {
                say(history::chooseRunOrCompareText());
                return;
            }
            const auto rows = m_store->rows(runs.front());
            if (!rows) {
                say(history::cannotReadText(m_store->lastError()));
                return;
            }
            results::RowStore list;
            for (const history::RecordedRow& row : *rows)
                list.appendFilledRow(row.cells);
            content = listtools::tableCsv(list, listtools::TableEncoding::Utf8WithBom);
        }
        const std::optional<std::filesystem::path> chosen = exportDialog().choose(dialog(), m_programDirectory);
        if (!chosen)
            return;
        if (os::writeWholeFile(*chosen, content))
            sayWide(fromCoreText(history::exportedText({})) + chosen->wstring());
        else
            say(history::exportFailedText());
    }

    std::filesystem::path m_programDirectory;
    LoadRun m_loadRun;
    std::wstring m_problem;
    std::unique_ptr<history::HistoryStore> m_store;
    std::vector<std::int64_t> m_runNumbers; // by row of the runs table
    HWND m_runs = nullptr;
    HWND m_diff = nullptr;
    HWND m_message = nullptr;
    std::vector<history::DiffLine> m_diffLines;
    bool m_diffShown = false;
};

} // namespace

void openHistoryDialog(HWND owner, const std::filesystem::path& programDirectory, const std::wstring& problem,
                       LoadRun loadRun) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&controls);
    HistoryDialog dialog(programDirectory, std::move(loadRun), problem);
    dialog.run(owner, fromCoreText(history::recordsDialogTitle()), kWidth, kHeight);
}

} // namespace win32window
