// Stand-ins for the dialogs and list actions until their own sources arrive; removed then.
#include "window-win32/AboutBox.h"
#include "window-win32/HistoryDialog.h"
#include "window-win32/ListActions.h"
#include "window-win32/ListSorting.h"
#include "window-win32/SettingsDialog.h"
#include "window-win32/WideText.h"
#include "listtools/RowSort.h"
#include "os/Version.h"

namespace win32window {

// Opens nothing and returns at once without settings.
std::optional<settings::Settings> runSettingsDialog(HWND, const settings::Settings&) {
    return std::nullopt;
}

// Shows just the problem text; the directory and the load callback go unused, so no run can be
// loaded from here.
void openHistoryDialog(HWND owner, const std::filesystem::path&, const std::wstring& problem, LoadRun) {
    MessageBoxW(owner, problem.c_str(), L"Kestrava", MB_OK);
}

// AboutBox.cpp defines the same function, so only one of the two files can be linked into a
// program.
void showAboutBox(HWND owner) {
    const std::wstring text = L"Kestrava " + wide(os::kVersion);
    MessageBoxW(owner, text.c_str(), wide("关于 Kestrava").c_str(), MB_OK | MB_ICONINFORMATION);
}

// These three have no effect; they let the callers link.
void showListMenu(HWND, const ListView&, POINT) {}
void copySelection(HWND, const ListView&) {}
void openRowLink(HWND, const ListView&, int) {}

// This one does sort: it turns the flag into listtools' order and passes the rest on.
void sortByColumn(results::ResultsList& list, results::ColumnSnapshot& snapshot, int column, bool descending) {
    listtools::sortRows(list, snapshot, column,
                        descending ? listtools::SortOrder::Descending : listtools::SortOrder::Ascending);
}

} // namespace win32window
