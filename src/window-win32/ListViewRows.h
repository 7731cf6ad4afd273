#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace win32window {

/// Replaces a report list view's items with `rows` of core (GBK) cells, one item a row.
void fillListView(HWND table, const std::vector<std::vector<std::string>>& rows);

} // namespace win32window
