// 采集记录… in a build without the history (no SQLite): it says so.
#include "window-win32/HistoryDialog.h"

#include "window-win32/WideText.h"

namespace win32window {

void openHistoryDialog(HWND owner, const std::filesystem::path&, const std::wstring&, LoadRun) {
    MessageBoxW(owner, L"this build of Kestrava keeps no run history (it was built without SQLite)", L"Kestrava",
                MB_OK | MB_ICONINFORMATION);
}

} // namespace win32window
