/*
 * Lets the user look through recorded runs, compare them, load one and export them, in a modal
 * dialog over windowcore::HistoryDialogModel. create() builds three tables, refreshes the model
 * and fills the tables from it. After that, each button passes the selected row numbers to the
 * model and then shows the model's message and, for a comparison, its rows. A changed selection
 * reaches the model through message(), which refills the alerts when the model asks for it. The
 * export's dialog and flow are statics, so they outlive each opening of the dialog.
 */
#include "window-win32/HistoryDialog.h"

#include <commctrl.h>

#include <optional>

#include "window-win32/DialogFont.h"
#include "window-win32/ModalDialog.h"
#include "window-win32/SaveFileDialog.h"
#include "window-win32/ListViewRows.h"
#include "window-win32/WideText.h"
#include "window-core/HistoryDialogModel.h"
#include "window-core/SaveFlows.h"
#include "history/HistoryStore.h"
#include "history/HistoryTexts.h"
#include "listtools/TableActions.h"

namespace win32window {
namespace {

constexpr int kWidth = 900;
constexpr int kHeight = 680;
constexpr int kAlertsHeight = 150;
constexpr int kMargin = 10;

// The export's dialog and its memory, for the program's run: it proposes the path confirmed last.
SaveFileDialog& exportDialog() {
    // Constructed at the first export and kept until the program ends, so what it remembers does
    // not go with a closed history dialog.
    static SaveFileDialog dialog;
    return dialog;
}
windowcore::SaveFlow& exportFlow() {
    static windowcore::SaveFlow flow(windowcore::Export::History);
    return flow;
}

// The rows of cells, each column as wide as its cells need and at least `widths`.
void fill(HWND table, const std::vector<std::vector<std::string>>& rows, const std::vector<int>& widths) {
    fillListView(table, rows);
    // Only columns that have an entry in `widths` are fitted. The automatic width covers the
    // header and the cells, and the minimum is applied afterwards: a column measured at 60 with a
    // minimum of 90 ends at 90.
    for (std::size_t column = 0; column < widths.size(); ++column) {
        ListView_SetColumnWidth(table, static_cast<int>(column), LVSCW_AUTOSIZE_USEHEADER);
        if (ListView_GetColumnWidth(table, static_cast<int>(column)) < widths[column])
            ListView_SetColumnWidth(table, static_cast<int>(column), widths[column]);
    }
}

// Draws windowcore::HistoryDialogModel and forwards the buttons and the selection to it.
class HistoryDialog : public ModalDialog {
public:
    // Members are initialised in the order of their declaration, so m_model reads programDirectory
    // before m_programDirectory moves it away. Declaring them the other way round would build the
    // history path from a moved-from value.
    HistoryDialog(std::filesystem::path programDirectory, LoadRun loadRun, std::wstring problem)
        : m_model(history::historyFile(programDirectory), std::move(loadRun)),
          m_programDirectory(std::move(programDirectory)), m_problem(std::move(problem)) {}

protected:
    void create(HWND dialog) override {
        using Model = windowcore::HistoryDialogModel;
        // No selection style here, so several runs can be selected, which a comparison needs. The
        // two tables below take LVS_SINGLESEL.
        m_runs = addTable(kHistoryRunsListId, kMargin, 200, Model::runCaptions(), Model::runColumnWidths(), 0);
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
        // The upper parts are placed from the top and the alerts from the bottom, and the
        // comparison takes what is left. Buttons at 218, message at 252 and this table at 292;
        // alerts at 680 - 10 - 150 = 520 and their caption at 496, so the table is 496 - 4 - 292 =
        // 200 high.
        const int diffY = buttonsY + 34 + 40;
        const int alertsY = kHeight - kMargin - kAlertsHeight;
        const int alertsCaptionY = alertsY - 24;
        m_diff = addTable(kHistoryDiffListId, diffY, alertsCaptionY - 4 - diffY, Model::diffCaptions(),
                          Model::diffColumnWidths(), LVS_SINGLESEL);
        m_alertsCaption = addControl(L"STATIC", L"", SS_LEFT | SS_NOPREFIX, kHistoryAlertsCaptionId, kMargin,
                                     alertsCaptionY, kWidth - 2 * kMargin, 20);
        m_alerts = addTable(kHistoryAlertsListId, alertsY, kAlertsHeight, Model::alertCaptions(),
                            Model::alertColumnWidths(), LVS_SINGLESEL);
        // The columns are fitted to their cells as they are filled: in the font they show them in.
        useChineseFont(dialog);
        m_model.refresh(toCoreText(m_problem));
        // Filled before the selection is heard of: the model shows the last run's alerts.
        fill(m_runs, m_model.runRows(), Model::runColumnWidths());
        m_runsFilled = true;
        showAlerts();
        showMessage();
    }

    // Only listens: it returns false on every path, also after it has acted on a notice. Until
    // m_runsFilled is set, notices are ignored.
    bool message(UINT message, WPARAM, LPARAM lParam, INT_PTR&) override {
        if (message != WM_NOTIFY || !m_runsFilled)
            return false;
        const auto& header = *reinterpret_cast<const NMHDR*>(lParam);
        if (header.hwndFrom != m_runs || header.code != LVN_ITEMCHANGED)
            return false;
        // The list sends LVN_ITEMCHANGED for other changes too, such as text; only a change of
        // state can be a change of selection.
        if ((reinterpret_cast<const NMLISTVIEW*>(lParam)->uChanged & LVIF_STATE) == 0)
            return false;
        // One notice per item whose state changed: the alerts are filled again only for another run.
        if (m_model.selectionChanged(selectedRows()))
            showAlerts();
        return false;
    }

    // The model decides what a selection allows; this passes the rows on and shows the message it
    // leaves, whatever came of it. Close and IDCANCEL end the dialog alike, and openHistoryDialog
    // ignores the result.
    bool command(HWND, int id, int code) override {
        if (code != BN_CLICKED)
            return false;
        switch (id) {
        case kHistoryLoadButtonId:
            m_model.load(selectedRows());
            showMessage();
            return true;
        case kHistoryCompareButtonId:
            m_model.compare(selectedRows());
            fill(m_diff, m_model.diffRows(), windowcore::HistoryDialogModel::diffColumnWidths());
            showMessage();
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
    // Makes a report table across the dialog's width, less the margins, with one column per
    // caption. A caption without an entry in `widths` gets 90 pixels, so the two vectors may
    // differ in length.
    HWND addTable(int id, int y, int height, const std::vector<std::string>& captions, const std::vector<int>& widths,
                  DWORD selection) {
        HWND table = addControl(WC_LISTVIEWW, L"", WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS | selection, id, kMargin,
                                y, kWidth - 2 * kMargin, height, WS_EX_CLIENTEDGE);
        ListView_SetExtendedListViewStyle(table, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
        for (std::size_t column = 0; column < captions.size(); ++column) {
            // LVCOLUMNW takes a pointer to writable text, so the converted caption needs a
            // variable that lives until the column is inserted.
            std::wstring caption = fromCoreText(captions[column]);
            LVCOLUMNW entry{};
            entry.mask = LVCF_TEXT | LVCF_WIDTH;
            entry.pszText = caption.data();
            entry.cx = column < widths.size() ? widths[column] : 90;
            ListView_InsertColumn(table, static_cast<int>(column), &entry);
        }
        return table;
    }

    // The model's line; the path as it is, also where GBK cannot hold a character of it.
    void showMessage() {
        const std::wstring text = fromCoreText(m_model.message()) + m_model.messagePath().wstring();
        SetWindowTextW(m_message, text.c_str());
    }

    void showAlerts() {
        SetWindowTextW(m_alertsCaption, fromCoreText(m_model.alertsCaption()).c_str());
        fill(m_alerts, m_model.alertRows(), windowcore::HistoryDialogModel::alertColumnWidths());
    }

    // Each search starts after the row given, so -1 begins at the top and the result is in
    // ascending order: with rows 1 and 4 selected it is {1, 4}. It is empty when none is selected.
    std::vector<int> selectedRows() const {
        std::vector<int> rows;
        for (int row = ListView_GetNextItem(m_runs, -1, LVNI_SELECTED); row >= 0;
             row = ListView_GetNextItem(m_runs, row, LVNI_SELECTED))
            rows.push_back(row);
        return rows;
    }

    void exportCsv() {
        // The save dialog outlives this one, so it needs the present window as its owner before
        // every export.
        exportDialog().setOwner(dialog());
        windowcore::exportHistory(exportFlow(), exportDialog(), m_model, selectedRows(), m_programDirectory);
        showMessage();
    }

    windowcore::HistoryDialogModel m_model;
    std::filesystem::path m_programDirectory;
    std::wstring m_problem;
    HWND m_runs = nullptr;
    HWND m_diff = nullptr;
    HWND m_message = nullptr;
    HWND m_alertsCaption = nullptr;
    HWND m_alerts = nullptr;
    // Set once create() has filled m_runs; it keeps the notices caused by the filling itself from
    // reaching the model as selections.
    bool m_runsFilled = false;
};

} // namespace

void openHistoryDialog(HWND owner, const std::filesystem::path& programDirectory, const std::wstring& problem,
                       LoadRun loadRun) {
    // The list view class must be registered before create() makes the tables.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&controls);
    HistoryDialog dialog(programDirectory, std::move(loadRun), problem);
    dialog.run(owner, fromCoreText(history::recordsDialogTitle()), kWidth, kHeight);
}

} // namespace win32window
