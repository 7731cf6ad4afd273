/*
 * Builds a real main window over a temporary folder for each test and offers the helpers that
 * drive and read it. The constructor creates the window, optionally runs its start-up and lets
 * messages flow for a while; the destructor closes it and drains what is left. Nothing else runs a
 * message loop here, so a test that waits for posted work must go through pumpUntil or pumpFor on
 * the window's thread. The last two functions make a server's answer from a request head.
 */
#include "WindowFixture.h"

#include <filesystem>
#include <thread>

#include <commctrl.h>

#include "RawListener.h"
#include "support/ResultPage.h"
#include "text/Codepage.h"

namespace win32test {

namespace {

// Passes its argument through, so the folder can be made inside the initialiser list, before the
// window is constructed.
std::filesystem::path withDataFolder(const std::filesystem::path& directory) {
    std::filesystem::create_directories(directory / "data");
    return directory;
}

} // namespace

TestWindow::TestWindow(std::string keywordBaseUrl, std::string searchBaseUrl, bool start)
    : window(state, withDataFolder(dir.path()), std::move(keywordBaseUrl), std::move(searchBaseUrl)) {
    if (!window.create(false))
        throw std::runtime_error("the window could not be made");
    if (start) {
        window.startUp();
        // As the program's message loop does next: the window is painted and settles.
        pumpFor(std::chrono::milliseconds(300));
    }
}

TestWindow::~TestWindow() {
    // A test may have closed the window itself, and then no second WM_CLOSE is sent.
    if (!window.closed())
        SendMessageW(window.handle(), WM_CLOSE, 0, 0);
    // What the closing left queued for the window is let go of here.
    pumpFor(std::chrono::milliseconds(20));
}

bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        // One last look at the condition, since it may have come true while messages were being
        // handled.
        if (std::chrono::steady_clock::now() > end)
            return done();
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        // Sleeps until a message arrives or 5 ms pass, so a condition set by another thread is
        // noticed without a message.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    return true;
}

void pumpFor(std::chrono::milliseconds duration) {
    const auto end = std::chrono::steady_clock::now() + duration;
    // The limit is a second longer than the wait, so the condition ends the loop and not the
    // limit.
    pumpUntil([&] { return std::chrono::steady_clock::now() >= end; }, duration + std::chrono::seconds(1));
}

std::string gbk(const char* utf8) {
    return text::utf8ToGbk(utf8);
}

std::wstring w(const char* utf8) {
    const std::u16string units = text::utf8ToUtf16(utf8);
    return std::wstring(units.begin(), units.end());
}

void click(win32window::MainWindow& window, int id) {
    SendMessageW(window.control(id), BM_CLICK, 0, 0);
}

void type(win32window::MainWindow& window, results::Box box, const char* utf8) {
    // Everything selected and replaced, as typing over it does: the box tells its window.
    HWND edit = window.boxControl(box);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(w(utf8).c_str()));
}

int shownRowCount(win32window::MainWindow& window) {
    return static_cast<int>(SendMessageW(window.control(win32window::kResultsListId), LVM_GETITEMCOUNT, 0, 0));
}

std::wstring shownCell(win32window::MainWindow& window, int row, int column) {
    std::wstring buffer(4096, L'\0');
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = buffer.data();
    item.cchTextMax = static_cast<int>(buffer.size());
    const LRESULT length = SendMessageW(window.control(win32window::kResultsListId), LVM_GETITEMTEXTW,
                                        static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    // The message returns the number of characters copied, which trims the zeros left in the
    // buffer.
    buffer.resize(static_cast<std::size_t>(length));
    return buffer;
}

RECT placeInClientArea(win32window::MainWindow& window, HWND control) {
    RECT place{};
    GetWindowRect(control, &place);
    // The rectangle is converted as its two corner points, hence the 2.
    MapWindowPoints(HWND_DESKTOP, window.handle(), reinterpret_cast<POINT*>(&place), 2);
    return place;
}

int requestedPage(const std::string& head) {
    const std::size_t at = head.find("toPage=");
    // Skips the 7 characters of "toPage="; atoi stops at the first non-digit, so "toPage=3&" gives
    // 3. Without the parameter the answer is 0.
    return at == std::string::npos ? 0 : std::atoi(head.c_str() + at + 7);
}

std::string answerFor(const std::string& head, int items, int pages) {
    const int page = requestedPage(head);
    // The last argument is a running number across pages: with 44 items a page, page 3 starts at 2
    // * 44 + 1 = 89.
    return webtest::RawListener::response("200 OK", {"Content-Type: application/json"},
                                          testsupport::resultPage(items, pages, (page - 1) * items + 1));
}

} // namespace win32test
