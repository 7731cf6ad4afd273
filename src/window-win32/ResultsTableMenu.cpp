/*
 * Builds and runs the right-click menu of the results list and carries out its actions, also for
 * the keyboard shortcut and the double-click. showListMenu() finds the row under the pointer, has
 * buildListMenu() grey what is not offered, waits for a choice and passes it to
 * performListAction(), which hands on to the copy, open and export helpers. Display rows go
 * through listRow() before the list is read, with -1 standing for no row. Copying ends in
 * putOnClipboard(), while each export keeps its dialog and flow in function statics.
 */
#include "window-win32/ResultsTableMenu.h"

#include <commctrl.h>
#include <shellapi.h>

#include <cstring>
#include <optional>

#include "window-win32/MenuDrawing.h"
#include "window-win32/SaveFileDialog.h"
#include "window-win32/WideText.h"
#include "window-core/PostsActions.h"
#include "window-core/SaveFlows.h"

namespace win32window {
namespace {

// Added to an action's value to make its command, so value 2 gives 0x5102. Commands must not be 0,
// which TrackPopupMenuEx answers when nothing was chosen.
constexpr UINT kFirstCommand = 0x5100;

// The list row a display row shows (sorting reorders the list itself); -1 when there is none.
int listRow(const ListView& view, int displayRow) {
    if (displayRow < 0 || !view.list)
        return -1;
    // With 10 rows, 9 passes and 10 gives -1.
    return displayRow < view.list->rowCount() ? displayRow : -1;
}

std::string cell(const ListView& view, int displayRow, int column) {
    // Without a row the text is empty, the same as for an empty cell; callers that must tell them
    // apart ask listRow() first.
    const int row = listRow(view, displayRow);
    return row < 0 ? std::string() : view.list->cellText(row, column);
}

void sayInStatus(const ListView& view, const std::string& text) {
    if (view.window)
        view.window->setStatusText(0, text);
}

// Line feeds as CR LF, the line end of Windows' clipboard text; a CR LF stays as it is.
std::wstring withCrLf(const std::wstring& text) {
    std::wstring out;
    // Room for one added CR per eight characters; a guess that only saves reallocations, as the
    // string grows when needed.
    out.reserve(text.size() + text.size() / 8);
    for (std::size_t at = 0; at < text.size(); ++at) {
        // "a\nb" gains a CR before the line feed, "a\r\nb" stays. The test for position 0 comes
        // first because there is no character before it.
        if (text[at] == L'\n' && (at == 0 || text[at - 1] != L'\r'))
            out += L'\r';
        out += text[at];
    }
    return out;
}

// The row under a point of the screen, -1 for none.
int displayRowAt(const ListView& view, POINT screenPoint) {
    // These coordinates mark a menu opened from the keyboard, not a point to be tested.
    if (screenPoint.x == -1 && screenPoint.y == -1)
        return -1;
    LVHITTESTINFO hit{};
    hit.pt = screenPoint;
    ScreenToClient(view.handle, &hit.pt);
    // The sub-item test finds the row from a cell in any column, not just the first.
    const int row = ListView_SubItemHitTest(view.handle, &hit);
    return (hit.flags & LVHT_ONITEM) ? row : -1;
}

bool shellOpen(HWND owner, const std::wstring& link) {
    const auto answer =
        reinterpret_cast<INT_PTR>(ShellExecuteW(owner, L"open", link.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecuteW answers more than 32 on success; lower values are error codes, such as 2 for a
    // file not found.
    return answer > 32;
}

// The table export's dialog and its memory, for the program's run: it proposes the path
// confirmed last.
void exportTable(HWND owner, const ListView& view) {
    static SaveFileDialog dialog;
    static windowcore::SaveFlow flow(windowcore::Export::Table);
    if (!view.window || !view.list)
        return;
    // Set on each call, since the static dialog outlives the call that first made it.
    dialog.setOwner(owner);
    windowcore::exportTable(flow, dialog, *view.window, view.programDirectory, view.list);
}

// The list rows of the selection, top to bottom.
std::vector<int> selectedListRows(const ListView& view) {
    std::vector<int> rows;
    for (const int displayRow : selectedDisplayRows(view))
        if (const int row = listRow(view, displayRow); row >= 0)
            rows.push_back(row);
    return rows;
}

// The posts export's dialog and its memory, for the program's run, as the table export's.
void exportPosts(HWND owner, const ListView& view) {
    static SaveFileDialog dialog;
    static windowcore::SaveFlow flow(windowcore::Export::Posts);
    if (!view.window || !view.list)
        return;
    dialog.setOwner(owner);
    // An empty selection is passed on rather than stopped here as in copyRows(): it stands for the
    // whole list.
    windowcore::exportPosts(flow, dialog, *view.window, view.programDirectory, selectedListRows(view), view.list,
                            view.keywordOf);
    if (view.postsMarked)
        view.postsMarked();
}

void copyPosts(HWND owner, const ListView& view) {
    if (!view.window || !view.list)
        return;
    // The posts end their lines in CR LF already, as Windows' text does.
    if (const std::optional<std::string> posts = windowcore::postsToCopy(
            view.programDirectory, *view.window, selectedListRows(view), view.list, view.keywordOf)) {
        // Reached only when there are posts; otherwise the clipboard and the marks stay as they
        // were.
        putOnClipboard(owner, fromCoreText(*posts));
        if (view.postsMarked)
            view.postsMarked();
    }
}

void openLink(HWND owner, const ListView& view, int displayRow) {
    // A missing row reads as an empty cell, so no row, a cell without a web link and a browser
    // that fails to start all end in the same status text.
    const std::optional<std::string> link = listtools::webLink(cell(view, displayRow, results::kLinkColumn));
    const std::wstring wide = link ? fromCoreText(*link) : std::wstring();
    const bool opened = link && (view.openInBrowser ? view.openInBrowser(wide) : shellOpen(owner, wide));
    if (!opened)
        sayInStatus(view, listtools::openLinkFailedStatus());
}

void copyRows(HWND owner, const ListView& view) {
    const std::vector<int> rows = selectedListRows(view);
    // Returns before the clipboard is touched, so its former content survives an empty selection.
    if (rows.empty() || !view.list)
        return;
    putOnClipboard(owner, withCrLf(fromCoreText(listtools::tabSeparatedRows(*view.list, rows))));
}

bool isListMenuCommand(UINT command) {
    // The subclass also sees messages for the owner's other menus, so only this menu's commands
    // may be claimed.
    for (const listtools::TableAction action : listtools::kTableActions)
        if (command == listActionCommand(action))
            return true;
    return false;
}

// The owner window, while the menu is open: it draws the menu's entries in the list's own
// font, as the window draws its menu bar.
LRESULT CALLBACK drawListMenu(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR font) {
    if (message == WM_MEASUREITEM) {
        auto& item = *reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (item.CtlType == ODT_MENU && isListMenuCommand(item.itemID)) {
            // MEASUREITEMSTRUCT has no field for the menu, so the entry's item data is read as the
            // menu handle; it must hold that for the text to be found.
            const std::wstring caption = menuEntryText(reinterpret_cast<HMENU>(item.itemData), item.itemID);
            measureMenuEntry(window, reinterpret_cast<HFONT>(font), caption, MenuPlace::Popup, item);
            return TRUE;
        }
    } else if (message == WM_DRAWITEM) {
        const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item.CtlType == ODT_MENU && isListMenuCommand(item.itemID)) {
            // For a menu entry, hwndItem holds the menu's handle rather than a window's.
            const std::wstring caption = menuEntryText(reinterpret_cast<HMENU>(item.hwndItem), item.itemID);
            drawMenuEntry(item, reinterpret_cast<HFONT>(font), caption, MenuPlace::Popup);
            return TRUE;
        }
    }
    // Everything else, including other menus' entries, goes on to the owner's own handling.
    return DefSubclassProc(window, message, wParam, lParam);
}

} // namespace

UINT listActionCommand(listtools::TableAction action) {
    return kFirstCommand + static_cast<UINT>(action);
}

std::vector<int> selectedDisplayRows(const ListView& view) {
    std::vector<int> rows;
    // The search starts after the given row, so -1 includes row 0 and the rows come out in
    // ascending order.
    for (int row = ListView_GetNextItem(view.handle, -1, LVNI_SELECTED); row >= 0;
         row = ListView_GetNextItem(view.handle, row, LVNI_SELECTED))
        rows.push_back(row);
    return rows;
}

bool putOnClipboard(HWND owner, const std::wstring& text) {
    // The terminating null is counted: three characters take (3 + 1) * 2 = 8 bytes.
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    // The clipboard requires movable global memory, which has to be locked to be written.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (!memory)
        return false;
    if (void* at = GlobalLock(memory)) {
        std::memcpy(at, text.c_str(), bytes);
        GlobalUnlock(memory);
    }
    // Fails while another window has the clipboard open; the memory is still ours to free then.
    if (!OpenClipboard(owner)) {
        GlobalFree(memory);
        return false;
    }
    // Emptied only once the new text is ready and the clipboard is open, so an earlier failure
    // leaves the old content. This also makes the owner window the clipboard's owner.
    EmptyClipboard();
    const bool placed = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    CloseClipboard();
    if (!placed)
        GlobalFree(memory); // the clipboard owns it only once placed
    return placed;
}

HMENU buildListMenu(const ListView& view, int displayRow) {
    HMENU menu = CreatePopupMenu();
    const bool underPointer = listRow(view, displayRow) >= 0;
    const bool selected = !selectedDisplayRows(view).empty();
    for (const listtools::TableAction action : listtools::kTableActions) {
        if (listtools::separatorBefore(action))
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        std::wstring caption = fromCoreText(listtools::tableActionCaption(action));
        if (action == listtools::TableAction::CopyRows)
            caption += L"\tCtrl+C";
        // Entries that do not apply are greyed rather than left out, so the menu keeps its layout.
        const UINT state = listtools::tableActionOffered(action, underPointer, selected) ? MF_ENABLED : MF_GRAYED;
        AppendMenuW(menu, MF_STRING | state, listActionCommand(action), caption.c_str());
    }
    // Has to follow the loop, as it converts the entries the menu holds at that moment.
    makeOwnerDrawn(menu);
    return menu;
}

void showListMenu(HWND owner, const ListView& view, POINT screenPoint) {
    const int displayRow = displayRowAt(view, screenPoint);
    POINT at = screenPoint;
    if (at.x == -1 && at.y == -1) {
        // From the keyboard: below the list's top-left corner.
        at = {8, 8};
        // The offset is in the list's client pixels, but the menu is placed in screen coordinates.
        ClientToScreen(view.handle, &at);
    }
    HMENU menu = buildListMenu(view, displayRow);
    const auto font = static_cast<DWORD_PTR>(SendMessageW(view.handle, WM_GETFONT, 0, 0));
    // In place before the menu opens, because the entries are measured as it is about to show. The
    // list's font travels as the subclass's reference data.
    const bool drawn = SetWindowSubclass(owner, drawListMenu, 0, font);
    // TPM_RETURNCMD gives the chosen command as the result instead of sending WM_COMMAND;
    // dismissing the menu gives 0, which matches no action below.
    const UINT chosen = static_cast<UINT>(TrackPopupMenuEx(
        menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_LEFTALIGN | TPM_TOPALIGN, at.x, at.y, owner, nullptr));
    if (drawn)
        RemoveWindowSubclass(owner, drawListMenu, 0);
    DestroyMenu(menu);
    // Carried out after the subclass and the menu are gone, since an export opens a dialog that
    // handles messages of its own.
    for (const listtools::TableAction action : listtools::kTableActions)
        if (chosen == listActionCommand(action))
            performListAction(owner, view, action, displayRow);
}

void copySelection(HWND owner, const ListView& view) {
    copyRows(owner, view);
}

void openRowLink(HWND owner, const ListView& view, int displayRow) {
    openLink(owner, view, displayRow);
}

void performListAction(HWND owner, const ListView& view, listtools::TableAction action, int displayRow) {
    // CopyLink, CopyTitle and OpenLink use the row under the pointer; CopyRows, CopyPosts and
    // ExportPosts use the selection, which may be other rows.
    switch (action) {
    case listtools::TableAction::CopyLink:
    case listtools::TableAction::CopyTitle:
        // Without this check a missing row would replace the clipboard's content with an empty
        // text.
        if (listRow(view, displayRow) >= 0)
            putOnClipboard(owner,
                           fromCoreText(cell(view, displayRow,
                                             action == listtools::TableAction::CopyLink ? results::kLinkColumn
                                                                                        : results::kTitleColumn)));
        break;
    case listtools::TableAction::CopyRows:
        copyRows(owner, view);
        break;
    case listtools::TableAction::CopyPosts:
        copyPosts(owner, view);
        break;
    case listtools::TableAction::OpenLink:
        openLink(owner, view, displayRow);
        break;
    case listtools::TableAction::ExportTable:
        exportTable(owner, view);
        break;
    case listtools::TableAction::ExportPosts:
        exportPosts(owner, view);
        break;
    }
}

} // namespace win32window
