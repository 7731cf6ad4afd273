#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <windows.h>

#include <commctrl.h>

#include "history/NewRowMarks.h"
#include "listtools/RowSort.h"
#include "results/RowStore.h"
#include "window-core/RowMarks.h"
#include "window-core/WindowLayout.h"

namespace win32window {

/// The results list 超级列表框_高佣采集宝贝: a report-style list view that holds no rows of its
/// own (LVS_OWNERDATA) and asks for each cell it shows, so 100,000 rows cost the control
/// nothing. The rows live in a RowStore, GBK; a cell becomes UTF-16 only when it is shown.
///
/// Changes are announced to the control in batches: between beginStep() and endStep() the rows
/// may change freely, and endStep() tells the control once. A step that only appends may let
/// the announcement wait (Appends::MayWait): the control then hears of new rows at most every
/// kAppendPauseMs, since a run appends a page at a time far more often than a screen needs.
/// Used on the window's thread only.
class ResultsTable {
public:
    enum class Appends { AnnounceNow, MayWait };
    static constexpr int kAppendPauseMs = windowcore::kAppendPauseMs;
    /// The timer of the parent window that announces rows that waited.
    static constexpr UINT_PTR kAnnounceTimer = 0x4B01;
    /// The background of a row whose link no earlier run recorded (addNewLinks).
    static constexpr COLORREF kNewRowBackground =
        RGB(windowcore::kNewRowBackground.red, windowcore::kNewRowBackground.green, windowcore::kNewRowBackground.blue);

    ResultsTable() = default;
    ResultsTable(const ResultsTable&) = delete;
    ResultsTable& operator=(const ResultsTable&) = delete;

    /// Makes the control at `place` (already scaled) in `parent` with control id `id`.
    void create(HWND parent, int id, RECT place, HFONT font, int dpi);
    HWND handle() const { return m_handle; }

    /// The rows, for steps (between beginStep and endStep) and for reading.
    results::RowStore& rows() { return m_rows; }

    void beginStep();
    void endStep(Appends appends);
    /// The parent's kAnnounceTimer went off.
    void announceWaiting();
    /// Rows the control knows of (what it shows as its item count).
    int shownRows() const { return m_shownRows; }

    /// A WM_NOTIFY from the control: the cell texts and the new rows' background. Answers true
    /// with `result` set when it handled the notification.
    bool notify(const NMHDR& header, LRESULT& result);

    /// No row is new any more (a run starts, a recorded run is loaded).
    void clearNewLinks();
    /// Rows with these links (the history's answers) are new and shown on kNewRowBackground.
    void addNewLinks(const std::vector<std::string>& links);
    bool isNewRow(int row) const;
    int newRowCount() const { return m_newRowMarks.newRowCount(); }
    /// The posted and alerted marks, shown in 序号 as windowcore::RowMarks::shownCell says; the
    /// rows' own texts stay as they are.
    void showRowMarks(const windowcore::RowMarks& marks);
    /// Told on the window's thread whenever newRowCount() changes.
    void setNewRowCountListener(std::function<void(int)> listener) { m_newRowListener = std::move(listener); }

    /// Shows an arrow in column `column`'s header (-1: none), pointing as `order` runs.
    void showSortArrow(int column, listtools::SortOrder order);

private:
    void announce();
    void newLinksChanged(int oldNewRows);

    HWND m_handle = nullptr;
    results::RowStore m_rows;
    int m_stepDepth = 0;
    int m_shownRows = 0;
    std::uint64_t m_shownRevision = 0;
    bool m_announceWaiting = false;
    std::chrono::steady_clock::time_point m_lastAppendAnnounce{};
    history::NewRowMarks m_newRowMarks{m_rows}; // counts among the rows the control knows of
    windowcore::RowMarks m_rowMarks;
    std::string m_markedCell; // the marked cell shownCell() made last
    std::function<void(int)> m_newRowListener;
    std::wstring m_cellText; // the text handed to the control last; it reads it before the next
};

} // namespace win32window
