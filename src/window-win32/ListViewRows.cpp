/*
 * Refills a report list view from rows of text cells, converting each cell to wide text on the
 * way.
 */
#include "window-win32/ListViewRows.h"

#include <commctrl.h>

#include "window-win32/WideText.h"

namespace win32window {

void fillListView(HWND table, const std::vector<std::vector<std::string>>& rows) {
    ListView_DeleteAllItems(table);
    for (std::size_t row = 0; row < rows.size(); ++row)
        for (std::size_t column = 0; column < rows[row].size(); ++column) {
            std::wstring text = fromCoreText(rows[row][column]);
            // The first cell creates the item and later cells only set text on an existing item,
            // so column 0 has to come first.
            if (column == 0) {
                LVITEMW item{};
                item.mask = LVIF_TEXT;
                item.iItem = static_cast<int>(row);
                item.pszText = text.data();
                ListView_InsertItem(table, &item);
            } else {
                ListView_SetItemText(table, static_cast<int>(row), static_cast<int>(column), text.data());
            }
        }
}

} // namespace win32window
