#pragma once

#include <chrono>
#include <functional>
#include <string>

#include <windows.h>

#include "window-win32/AppState.h"
#include "window-win32/MainWindow.h"
#include "support/TempDir.h"

namespace win32test {

/// A real main window, made and started as kestrava.exe does, over its own process-wide values
/// and a temporary program directory that holds data/. Closing it does not end the test's
/// message loop.
struct TestWindow {
    explicit TestWindow(std::string keywordBaseUrl = "http://127.0.0.1:9",
                        std::string searchBaseUrl = "http://127.0.0.1:9", bool start = true);
    ~TestWindow();
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    testsupport::TempDir dir;
    win32window::AppState state;
    win32window::MainWindow window;
};

/// Handles the thread's messages until `done` answers true or `limit` has passed; answers
/// `done`'s last answer. The limits are generous: they only end a test that hangs.
bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(60));
/// Handles the thread's messages for `duration`.
void pumpFor(std::chrono::milliseconds duration);

/// A GBK text from a UTF-8 literal; a UTF-16 one from the same.
std::string gbk(const char* utf8);
std::wstring w(const char* utf8);

/// Clicks a button as the mouse does (BM_CLICK), through its window procedure.
void click(win32window::MainWindow& window, int id);
/// Replaces a box's text as typing would (the box tells the window of the change).
void type(win32window::MainWindow& window, results::Box box, const char* utf8);
/// Rows the list control shows, and a cell's text as the control reads it (LVN_GETDISPINFO).
int shownRowCount(win32window::MainWindow& window);
std::wstring shownCell(win32window::MainWindow& window, int row, int column);
/// A control's place relative to the window's client area, in pixels.
RECT placeInClientArea(win32window::MainWindow& window, HWND control);

/// The platform's answer for page `page` of a search with `items` items a page and `pages`
/// pages in all, numbered from serial (page - 1) * items + 1.
std::string answerFor(const std::string& requestHead, int items, int pages);
/// The toPage value of a request head; 0 when it has none.
int requestedPage(const std::string& requestHead);

} // namespace win32test
