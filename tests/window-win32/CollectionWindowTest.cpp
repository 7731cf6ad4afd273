// Collection runs through the real native window against a loopback platform: the start click,
// the list filling through the virtual list view, the same rows the core collects without a
// window, the progress in the menu bar, the notice of failed pages, and the window closed in
// the middle of a run.
#include <atomic>
#include <cstdlib>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include <gtest/gtest.h>

#include "RawListener.h"
#include "WindowFixture.h"
#include "window-win32/RunFailureNotice.h"
#include "window-win32/WideText.h"
#include "collector/CollectionRun.h"
#include "results/HeadlessWindow.h"
#include "results/WindowTexts.h"
#include "support/ResultPage.h"
#include "support/TempDir.h"
#include "text/Codepage.h"

using namespace win32test;
using results::Box;

namespace {

bool runOver(win32window::MainWindow& window) {
    return !window.collectionRunning() && IsWindowEnabled(window.control(win32window::kStartButtonId));
}

// The rows the core collects for the same boxes with no window at all.
std::vector<results::Row> collectWithoutWindow(const std::string& baseUrl, const std::string& keywords,
                                               const std::string& pages) {
    testsupport::TempDir dir;
    results::HeadlessWindow window;
    window.setBoxText(Box::SearchKeywords, keywords);
    window.setBoxText(Box::PagesPerKeyword, pages);
    collector::CollectorState state;
    results::ColumnSnapshot snapshot;
    collector::CollectionRun run(window, state, snapshot, dir.path(), baseUrl);
    run.start();
    while (run.running())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::vector<results::Row> rows;
    for (int row = 0; row < window.rows().rowCount(); ++row)
        rows.push_back(*window.rows().sharedRow(row));
    return rows;
}

TEST(CollectionWindowTest, ARunFillsTheListWithTheRowsTheCoreCollects) {
    // Two keywords of three pages of 4 items; every item a different title, so all are kept.
    std::atomic<int> serial{0};
    webtest::RawListener platform([&](const std::string&) {
        return webtest::RawListener::response("200 OK", {"Content-Type: application/json"},
                                              testsupport::resultPage(4, 3, serial.fetch_add(4) + 1));
    });
    TestWindow t("http://127.0.0.1:9", platform.baseUrl());
    type(t.window, Box::SearchKeywords, "男装\r\n女装");
    type(t.window, Box::PagesPerKeyword, "3");
    click(t.window, win32window::kStartButtonId);
    EXPECT_FALSE(IsWindowEnabled(t.window.control(win32window::kStartButtonId))) << "disabled while it runs";
    ASSERT_TRUE(pumpUntil([&] { return runOver(t.window); }));
    pumpFor(std::chrono::milliseconds(200)); // the last rows reach the control at its pace
    ASSERT_EQ(shownRowCount(t.window), 24);

    serial = 0;
    const std::vector<results::Row> expected = collectWithoutWindow(platform.baseUrl(), gbk("男装\r\n女装"), "3");
    ASSERT_EQ(expected.size(), 24u);
    for (int row = 0; row < 24; ++row)
        for (int column = 0; column < results::kColumnCount; ++column)
            ASSERT_EQ(
                shownCell(t.window, row, column),
                win32window::fromCoreText(expected[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)]))
                << row << "," << column;
    EXPECT_EQ(shownCell(t.window, 0, 0), L"1");
    EXPECT_EQ(shownCell(t.window, 23, 1), L"item 24");
    EXPECT_EQ(t.window.statusText(1), w("共采集到：24件宝贝"));
    // The progress goes at its next redraw after the run.
    EXPECT_TRUE(pumpUntil([&] { return !t.window.progressShown(); })) << "the progress goes with the run";
}

TEST(CollectionWindowTest, ProgressShowsWhileARunWaitsAndTheFirstRowsAreThere) {
    // Page 2 gets no answer until the test has looked.
    std::atomic<bool> release{false};
    webtest::RawListener platform([&](const std::string& head) {
        const int page = requestedPage(head);
        while (page == 2 && !release)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return answerFor(head, 5, 3);
    });
    TestWindow t("http://127.0.0.1:9", platform.baseUrl());
    type(t.window, Box::PagesPerKeyword, "3");
    click(t.window, win32window::kStartButtonId);
    ASSERT_TRUE(pumpUntil([&] { return shownRowCount(t.window) == 5 && !t.window.progressText().empty(); }));
    pumpFor(std::chrono::milliseconds(600)); // the progress is redrawn a few times a second
    EXPECT_TRUE(t.window.progressShown());
    EXPECT_NE(text::gbkToUtf8(t.window.progressText()).find("关键词 1/1  第 2/3 页"), std::string::npos)
        << text::gbkToUtf8(t.window.progressText());
    EXPECT_TRUE(t.window.collectionRunning());
    release = true;
    ASSERT_TRUE(pumpUntil([&] { return runOver(t.window); }));
    EXPECT_TRUE(pumpUntil([&] { return !t.window.progressShown(); }));
    EXPECT_EQ(shownRowCount(t.window), 15);
}

TEST(CollectionWindowTest, ClosingDuringARunEndsItAtOnce) {
    // The second page never gets its whole answer: only the close can end the run.
    struct Case {
        const char* name;
        bool trickling; // silent after the request, or the answer a byte every 250 ms
    } cases[] = {{"no answer", false}, {"a trickling answer", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool trickling = c.trickling;
        webtest::RawListener platform(webtest::RawListener::PacedResponder(
            [trickling](const std::string& head) -> webtest::RawListener::PacedAnswer {
                const std::string answer = answerFor(head, 5, 10);
                if (requestedPage(head) == 1)
                    return {answer, answer.size(), {}};
                if (trickling)
                    return webtest::RawListener::trickled(answer, std::chrono::milliseconds(250));
                return {};
            }));
        auto t = std::make_unique<TestWindow>("http://127.0.0.1:9", platform.baseUrl());
        click(t->window, win32window::kStartButtonId);
        ASSERT_TRUE(pumpUntil([&] { return shownRowCount(t->window) == 5; }));
        ASSERT_TRUE(platform.waitForHeads(2)) << "the second page is asked for";
        if (trickling) {
            ASSERT_TRUE(platform.waitForBytesSent(platform.bytesSent() + 3)) << "the second answer is coming";
        }
        const auto before = std::chrono::steady_clock::now();
        SendMessageW(t->window.handle(), WM_CLOSE, 0, 0);
        const auto took = std::chrono::steady_clock::now() - before;
        EXPECT_TRUE(t->window.closed());
        EXPECT_FALSE(t->window.collectionRunning()) << "the worker was stopped and joined";
        // Far below any request time-out, and the second answer still coming: the close
        // aborted the request.
        EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), 10000) << "ms to close";
        const std::size_t asked = platform.heads().size();
        pumpFor(std::chrono::milliseconds(300));
        EXPECT_EQ(platform.heads().size(), asked) << "nothing is asked after the close";
        t.reset();
    }
}

TEST(CollectionWindowTest, PagesThatFailAreToldBesideTheWindow) {
    webtest::RawListener platform([&](const std::string& head) {
        return requestedPage(head) == 1 ? answerFor(head, 3, 3)
                                        : webtest::RawListener::response("503 Service Unavailable", {}, "busy");
    });
    TestWindow t("http://127.0.0.1:9", platform.baseUrl());
    type(t.window, Box::PagesPerKeyword, "3");
    click(t.window, win32window::kStartButtonId);
    ASSERT_TRUE(pumpUntil([&] { return runOver(t.window); }));
    ASSERT_TRUE(pumpUntil([&] { return t.window.runFailures().notice() != nullptr; }));
    HWND notice = t.window.runFailures().notice();
    EXPECT_TRUE(IsWindowVisible(notice));
    EXPECT_NE(GetForegroundWindow(), notice) << "the notice does not take the focus";
    const std::wstring said = win32window::windowText(GetWindow(notice, GW_CHILD));
    // In Chinese, with the first reason of the cause: the status and its phrase.
    EXPECT_EQ(said, L"\u5931\u8d25\u7684\u9875\u9762\uff1a2\uff08\u65e0\u6cd5\u8fde\u63a5 0\uff0c\u8d85\u65f6 0\uff0c"
                    L"HTTP \u72b6\u6001 2 [503 x2]\uff0c\u4e0d\u662f\u7ed3\u679c\u9875 0\uff09\r\n"
                    L"HTTP \u72b6\u6001\uff1a503 Service Unavailable")
        << win32window::toCoreText(said);
    EXPECT_EQ(win32window::windowText(t.window.runFailures().okButton()), L"\u786e\u5b9a");
    // Placed as the layout says: centred over the window (which lies on the screen), with a
    // warning icon and a Chinese 确定.
    RECT window{};
    RECT shown{};
    GetWindowRect(t.window.handle(), &window);
    GetWindowRect(notice, &shown);
    EXPECT_LE(std::abs((shown.left + shown.right) - (window.left + window.right)), 2);
    EXPECT_LE(std::abs((shown.top + shown.bottom) - (window.top + window.bottom)), 2);
    HWND icon = t.window.runFailures().icon();
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(GetParent(icon), notice);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(icon, GWL_STYLE)) & SS_TYPEMASK, static_cast<DWORD>(SS_ICON));
    EXPECT_NE(SendMessageW(icon, STM_GETICON, 0, 0), 0);
    bool chineseOk = false;
    for (HWND child = GetWindow(notice, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
        chineseOk =
            chineseOk || win32window::windowText(child) == win32window::fromCoreText(results::okButtonCaption());
    EXPECT_TRUE(chineseOk);
    // The next run puts it away.
    click(t.window, win32window::kStartButtonId);
    EXPECT_FALSE(IsWindowVisible(notice));
    ASSERT_TRUE(pumpUntil([&] { return runOver(t.window); }));
}

} // namespace
