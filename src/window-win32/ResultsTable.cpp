/*
 * Feeds a virtual list view from a row store: the control holds an item count, and notify()
 * supplies texts and backgrounds when it asks. Row changes are bracketed by beginStep() and
 * endStep(); the outermost endStep() either calls announce() or starts a timer on the parent
 * window, whose handler is to call announceWaiting(). announce() compares the store's revision and
 * row count with those last shown to choose between a full redraw and a quiet extension. Cell
 * requests are checked against m_shownRows, which may trail the store's own count.
 */
#include "window-win32/ResultsTable.h"

#include <array>

#include "window-win32/WideText.h"
#include "results/WindowTexts.h"

namespace win32window {
void ResultsTable::create(HWND parent, int id, RECT place, HFONT font, int dpi) {
    // No LVS_SHOWSELALWAYS: the selection shows only while the list has the focus.
    m_handle = CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                               WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA | LVS_SINGLESEL,
                               place.left, place.top, place.right - place.left, place.bottom - place.top, parent,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    SendMessageW(m_handle, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    ListView_SetExtendedListViewStyle(m_handle, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_DOUBLEBUFFER);
    const windowcore::Colour back = windowcore::kListBackground;
    const windowcore::Colour text = windowcore::kTextColour;
    // The control paints behind text with a separate colour, so both backgrounds are set alike.
    ListView_SetBkColor(m_handle, RGB(back.red, back.green, back.blue));
    ListView_SetTextBkColor(m_handle, RGB(back.red, back.green, back.blue));
    ListView_SetTextColor(m_handle, RGB(text.red, text.green, text.blue));
    for (int column = 0; column < results::kColumnCount; ++column) {
        std::wstring caption = fromCoreText(results::columnCaption(column));
        LVCOLUMNW entry{};
        entry.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        entry.fmt = LVCFMT_LEFT;
        // The widths are meant for 96 dpi: 100 becomes 150 at 144 dpi.
        entry.cx = MulDiv(windowcore::kColumnWidths[static_cast<std::size_t>(column)], dpi, 96);
        entry.pszText = caption.data();
        entry.iSubItem = column;
        ListView_InsertColumn(m_handle, column, &entry);
    }
    // Takes the store's present revision as shown, so that appends alone do not count as a
    // replacement at the first announcement.
    m_shownRevision = m_rows.revision();
}

void ResultsTable::beginStep() {
    ++m_stepDepth;
}

void ResultsTable::endStep(Appends appends) {
    // Steps may nest: going from depth 2 to 1 announces nothing, from 1 to 0 it does.
    if (--m_stepDepth > 0)
        return;
    // A new revision or a smaller count means that rows already shown are out of date, so such a
    // step is announced at once even with MayWait.
    const bool onlyAppended = m_rows.revision() == m_shownRevision && m_rows.rowCount() >= m_shownRows;
    if (appends == Appends::MayWait && onlyAppended) {
        const auto now = std::chrono::steady_clock::now();
        if (now - m_lastAppendAnnounce < std::chrono::milliseconds(kAppendPauseMs)) {
            // Started once per wait: setting it again at each append would restart its countdown,
            // and a steady run could hold the rows back indefinitely.
            if (!m_announceWaiting && m_handle != nullptr)
                SetTimer(GetParent(m_handle), kAnnounceTimer, kAppendPauseMs, nullptr);
            m_announceWaiting = true;
            return;
        }
    }
    announce();
}

void ResultsTable::announceWaiting() {
    // A window timer repeats until it is killed, so it goes even when nothing waits any more.
    if (m_handle != nullptr)
        KillTimer(GetParent(m_handle), kAnnounceTimer);
    // Inside an open step the rows may be half changed; its endStep() decides about announcing
    // them.
    if (m_announceWaiting && m_stepDepth == 0)
        announce();
}

void ResultsTable::announce() {
    // Cleared here for direct announcements too, so a timer still running finds nothing left to
    // do.
    m_announceWaiting = false;
    if (m_handle == nullptr)
        return;
    const int count = m_rows.rowCount();
    const int oldNewRows = m_newRowMarks.newRowCount();
    // The revision catches a change that keeps the count; the count alone catches, say, 500 shown
    // rows becoming 480.
    if (m_rows.revision() != m_shownRevision || count < m_shownRows) {
        // Rows changed, went or moved: everything is drawn anew.
        ListView_SetItemCountEx(m_handle, count, 0);
        InvalidateRect(m_handle, nullptr, FALSE);
        m_newRowMarks.rowsReplaced(count);
    } else if (count > m_shownRows) {
        // Going from 500 to 520 rows, the flags keep the control from repainting everything and
        // from scrolling.
        ListView_SetItemCountEx(m_handle, count, LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
        m_newRowMarks.rowsShown(count);
        // Only appends set this time, so a full redraw does not delay the appends after it.
        m_lastAppendAnnounce = std::chrono::steady_clock::now();
    }
    // Brought up to date before the listener runs, so that it can read shownRows() correctly.
    m_shownRows = count;
    m_shownRevision = m_rows.revision();
    if (m_newRowMarks.newRowCount() != oldNewRows && m_newRowListener)
        m_newRowListener(m_newRowMarks.newRowCount());
}

bool ResultsTable::isNewRow(int row) const {
    return m_newRowMarks.isNewRow(row);
}

void ResultsTable::showRowMarks(const windowcore::RowMarks& marks) {
    m_rowMarks = marks;
    if (m_handle && m_shownRows > 0)
        InvalidateRect(m_handle, nullptr, FALSE);
}

void ResultsTable::clearNewLinks() {
    const int oldNewRows = m_newRowMarks.newRowCount();
    m_newRowMarks.clearNewLinks();
    newLinksChanged(oldNewRows);
}

void ResultsTable::addNewLinks(const std::vector<std::string>& links) {
    if (links.empty())
        return;
    const int oldNewRows = m_newRowMarks.newRowCount();
    m_newRowMarks.addNewLinks(links);
    newLinksChanged(oldNewRows);
}

void ResultsTable::newLinksChanged(int oldNewRows) {
    if (m_handle != nullptr)
        InvalidateRect(m_handle, nullptr, FALSE);
    if (m_newRowMarks.newRowCount() != oldNewRows && m_newRowListener)
        m_newRowListener(m_newRowMarks.newRowCount());
}

bool ResultsTable::notify(const NMHDR& header, LRESULT& result) {
    if (header.hwndFrom != m_handle)
        return false;
    if (header.code == LVN_GETDISPINFOW) {
        LVITEMW& item = reinterpret_cast<NMLVDISPINFOW&>(const_cast<NMHDR&>(header)).item;
        if ((item.mask & LVIF_TEXT) != 0) {
            // Rows the control does not know of yet read as empty, never as another row's text.
            const bool known = item.iItem >= 0 && item.iItem < m_shownRows;
            // With 500 rows shown, item 499 is the last that gets a text.
            m_cellText = known ? fromCoreText(m_rowMarks.shownCell(m_rows, item.iItem, item.iSubItem, m_markedCell))
                               : std::wstring();
            item.pszText = m_cellText.data();
        }
        result = 0;
        return true;
    }
    if (header.code == NM_CUSTOMDRAW) {
        auto& draw = reinterpret_cast<NMLVCUSTOMDRAW&>(const_cast<NMHDR&>(header));
        if (draw.nmcd.dwDrawStage == CDDS_PREPAINT) {
            // Asks for a notification per row only when there are new links, sparing other lists
            // that cost.
            result = m_newRowMarks.hasNewLinks() ? CDRF_NOTIFYITEMDRAW : CDRF_DODEFAULT;
            return true;
        }
        if (draw.nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
            if (isNewRow(static_cast<int>(draw.nmcd.dwItemSpec)))
                draw.clrTextBk = kNewRowBackground;
            // Makes the control take up the colour set above; for other rows the colour is
            // unchanged.
            result = CDRF_NEWFONT;
            return true;
        }
    }
    return false;
}

void ResultsTable::showSortArrow(int column, listtools::SortOrder order) {
    HWND header = ListView_GetHeader(m_handle);
    // Visits each header so that the previous arrow goes; -1 matches no index and just clears
    // them.
    for (int index = 0; index < results::kColumnCount; ++index) {
        HDITEMW item{};
        item.mask = HDI_FORMAT;
        // The format is read first so that its other bits, such as the alignment, survive.
        Header_GetItem(header, index, &item);
        item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
        if (index == column)
            item.fmt |= order == listtools::SortOrder::Descending ? HDF_SORTDOWN : HDF_SORTUP;
        Header_SetItem(header, index, &item);
    }
}

} // namespace win32window
