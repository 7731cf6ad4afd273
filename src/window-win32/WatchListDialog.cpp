/*
 * Shows the model's watches in a table with buttons to run, edit and remove the selected one. The
 * model owns the rows, the message and the rules for what is allowed; the dialog passes it the
 * selected row index and redraws through showModel(). That redraw also runs whenever the model
 * calls the function given to setChanged(). A change of selection alone takes the shorter path
 * from message() to enableButtons().
 */
#include "window-win32/WatchListDialog.h"

#include <commctrl.h>

#include <optional>
#include <string>
#include <vector>

#include "window-win32/DialogFont.h"
#include "window-win32/ListViewRows.h"
#include "window-win32/ModalDialog.h"
#include "window-win32/WatchDialog.h"
#include "window-win32/WideText.h"

namespace win32window {
namespace {

using Model = windowcore::WatchListModel;

constexpr int kWidth = 760;
constexpr int kHeight = 360;
constexpr int kMargin = 10;
constexpr int kButtonWidth = 84;
constexpr int kButtonHeight = 26;

class WatchListDialog : public ModalDialog {
public:
    explicit WatchListDialog(Model& model) : m_model(model) {}
    // The registered function captures this dialog, while the model belongs to the caller and
    // lives on; leaving it in place would let a later change call into a destroyed object.
    ~WatchListDialog() override { m_model.setChanged(nullptr); }

protected:
    void create(HWND dialog) override {
        // Leaves room for the buttons and the message line: 360 - 20 - 26 - 8 - 40 = 266. The
        // buttons then start at 10 + 266 + 8 = 284 and the message at 316, ending at 352.
        const int tableHeight = kHeight - 2 * kMargin - kButtonHeight - 8 - 40;
        m_table = addControl(WC_LISTVIEWW, L"", WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SINGLESEL,
                             kWatchListId, kMargin, kMargin, kWidth - 2 * kMargin, tableHeight, WS_EX_CLIENTEDGE);
        // Extended list-view styles have to be set by message once the control exists; they cannot
        // go into the window styles given above.
        ListView_SetExtendedListViewStyle(m_table, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
        for (std::size_t column = 0; column < Model::captions().size(); ++column) {
            // A local, writable copy, because pszText is a non-const pointer. The widths are read
            // by the same index, so each caption needs one.
            std::wstring caption = fromCoreText(Model::captions()[column]);
            LVCOLUMNW entry{};
            entry.mask = LVCF_TEXT | LVCF_WIDTH;
            entry.pszText = caption.data();
            entry.cx = Model::columnWidths()[column];
            ListView_InsertColumn(m_table, static_cast<int>(column), &entry);
        }
        const int y = kMargin + tableHeight + 8;
        const auto button = [&](const std::string& caption, int id, int x) {
            return addControl(L"BUTTON", fromCoreText(caption), WS_TABSTOP | BS_PUSHBUTTON, id, x, y, kButtonWidth,
                              kButtonHeight);
        };
        m_run = button(Model::runCaption(), kWatchRunButtonId, kMargin);
        m_edit = button(Model::editCaption(), kWatchEditButtonId, kMargin + kButtonWidth + 8);
        m_remove = button(Model::removeCaption(), kWatchRemoveButtonId, kMargin + 2 * (kButtonWidth + 8));
        button(Model::closeCaption(), kWatchCloseButtonId, kWidth - kMargin - kButtonWidth);
        m_message = addControl(L"STATIC", L"", SS_LEFT | SS_NOPREFIX, kWatchMessageId, kMargin, y + kButtonHeight + 6,
                               kWidth - 2 * kMargin, 36);
        useChineseFont(dialog);
        // Registered once all the handles are set, since showModel() uses the table, the message
        // label and three of the buttons.
        m_model.setChanged([this] { showModel(); });
        showModel();
    }

    bool command(HWND, int id, int code) override {
        if (code != BN_CLICKED)
            return false;
        switch (id) {
        case kWatchRunButtonId:
            m_model.run(selectedRow());
            showModel();
            return true;
        case kWatchEditButtonId:
            edit();
            return true;
        case kWatchRemoveButtonId:
            remove();
            return true;
        case kWatchCloseButtonId:
        // Esc reaches a dialog as IDCANCEL with a code of 0, which equals BN_CLICKED, so it passes
        // the test above and closes like the button. runWatchListDialog() ignores the result, so
        // IDOK carries no meaning here.
        case IDCANCEL:
            end(IDOK);
            return true;
        default:
            return false;
        }
    }

    bool message(UINT message, WPARAM, LPARAM lParam, INT_PTR&) override {
        if (message == WM_NOTIFY) {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            // Sent for selection changes among others. The notice is only observed, so false is
            // returned in every case.
            if (header->idFrom == kWatchListId && header->code == LVN_ITEMCHANGED)
                enableButtons();
        }
        return false;
    }

private:
    // Gives -1 when no row is selected, and that value goes on to the model, which has to accept
    // it. The table allows a single selection, so the first hit is the only one.
    int selectedRow() const { return ListView_GetNextItem(m_table, -1, LVNI_SELECTED); }

    void showModel() {
        // Read before the refill, which may lose the selection. It is restored by position, not by
        // watch: after removing row 1 of 0 to 2, row 1 is selected again and shows the former row
        // 2. After removing row 2 the index no longer fits and is not restored.
        const int selected = selectedRow();
        const std::vector<std::vector<std::string>>& rows = m_model.rows();
        fillListView(m_table, rows);
        if (selected >= 0 && selected < static_cast<int>(rows.size()))
            ListView_SetItemState(m_table, selected, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        SetWindowTextW(m_message, fromCoreText(m_model.message()).c_str());
        enableButtons();
    }

    void enableButtons() {
        const int row = selectedRow();
        EnableWindow(m_run, m_model.canRun(row));
        EnableWindow(m_edit, m_model.canEdit(row));
        EnableWindow(m_remove, m_model.canEdit(row));
    }

    void edit() {
        // The form is local to this call, so whatever was typed before a cancel disappears with
        // it.
        std::optional<windowcore::WatchForm> form = m_model.editForm(selectedRow());
        if (!form)
            return;
        // The form is asked again after OK, so save() is not called on one that refuses.
        if (runWatchDialog(dialog(), *form) && form->valid())
            m_model.edited(form->save());
        showModel();
    }

    void remove() {
        const int row = selectedRow();
        // The model words the question; an empty one means there is nothing to ask, and the row is
        // left alone. The same index then serves the question and the removal.
        const std::wstring question = fromCoreText(m_model.removeQuestion(row));
        if (question.empty())
            return;
        if (MessageBoxW(dialog(), question.c_str(), fromCoreText(Model::title()).c_str(), MB_YESNO | MB_ICONQUESTION) ==
            IDYES)
            m_model.remove(row);
        showModel();
    }

    Model& m_model;
    HWND m_table = nullptr;
    HWND m_run = nullptr;
    HWND m_edit = nullptr;
    HWND m_remove = nullptr;
    HWND m_message = nullptr;
};

} // namespace

void runWatchListDialog(HWND owner, windowcore::WatchListModel& list) {
    // Registers the list-view window class, without which create() could not make the table.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&controls);
    WatchListDialog dialog(list);
    dialog.run(owner, fromCoreText(Model::title()), kWidth, kHeight);
}

} // namespace win32window
