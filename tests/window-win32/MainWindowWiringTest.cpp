// The Win32 window's wiring to the session: real window messages to the real window and its
// list (the right-click menu and its command, a double click, Ctrl+C, header clicks, the menu
// bar's commands) and what the controls show afterwards. The rules themselves are tested once,
// against the session (tests/window-core).
#include <array>
#include <optional>
#include <string>
#include <vector>

#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include "RawListener.h"
#include "WindowDriving.h"
#include "WindowFixture.h"
#include "window-win32/WideText.h"
#include "history/HistoryStore.h"
#include "os/WholeFile.h"
#include "results/ColumnSnapshot.h"
#include "support/MarkedHistory.h"
#include "text/Codepage.h"
#include "window-core/RowMarks.h"
#include "window-core/WindowSession.h"

using namespace win32test;
using results::Box;

namespace {

bool runOver(win32window::MainWindow& window) {
    return !window.collectionRunning() && IsWindowEnabled(window.control(win32window::kStartButtonId));
}

HWND list(win32window::MainWindow& window) {
    return window.control(win32window::kResultsListId);
}

// A WM_NOTIFY from the list, as the control sends it.
template <class Notification> LRESULT notifyFromList(win32window::MainWindow& window, Notification& notification) {
    notification.hdr.hwndFrom = list(window);
    notification.hdr.idFrom = win32window::kResultsListId;
    return SendMessageW(window.handle(), WM_NOTIFY, win32window::kResultsListId,
                        reinterpret_cast<LPARAM>(&notification));
}

// A menu bar command, as choosing the entry sends it.
void command(win32window::MainWindow& window, UINT id) {
    SendMessageW(window.handle(), WM_COMMAND, MAKEWPARAM(id, 0), 0);
}

void selectRow(win32window::MainWindow& window, int row) {
    ListView_SetItemState(list(window), -1, 0, LVIS_SELECTED);
    ListView_SetItemState(list(window), row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

// The sort arrow a header item shows: 1 up, -1 down, 0 none.
int arrowOf(win32window::MainWindow& window, int column) {
    HDITEMW item{};
    item.mask = HDI_FORMAT;
    Header_GetItem(ListView_GetHeader(list(window)), column, &item);
    return (item.fmt & HDF_SORTUP) != 0 ? 1 : (item.fmt & HDF_SORTDOWN) != 0 ? -1 : 0;
}

// A window whose list holds one page of three items from a loopback platform.
struct FilledWindow {
    FilledWindow()
        : platform([](const std::string& head) { return answerFor(head, 3, 1); }),
          t("http://127.0.0.1:9", platform.baseUrl()) {
        click(t.window, win32window::kStartButtonId);
        EXPECT_TRUE(pumpUntil([&] { return runOver(t.window) && shownRowCount(t.window) == 3; }));
    }
    webtest::RawListener platform;
    TestWindow t;
};

TEST(MainWindowWiringTest, TheRightClickMenusCommandCopiesTheTitleOfTheRowUnderThePointer) {
    FilledWindow f;
    setClipboardText(L"before");
    selectRow(f.t.window, 1);
    RECT row{};
    ASSERT_TRUE(ListView_GetItemRect(list(f.t.window), 1, &row, LVIR_LABEL));
    POINT at{row.left + 4, (row.top + row.bottom) / 2};
    ClientToScreen(list(f.t.window), &at);
    const bool driven = whileModal(
        [&] {
            SendMessageW(f.t.window.handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list(f.t.window)),
                         MAKELPARAM(at.x, at.y));
        },
        [&](HWND menu) {
            // The second entry (复制标题).
            chooseMenuEntry(menu, 2);
        },
        L"#32768");
    EXPECT_TRUE(driven);
    EXPECT_EQ(clipboardText(), shownCell(f.t.window, 1, results::kTitleColumn));
}

TEST(MainWindowWiringTest, ADoubleClickOpensTheRowsLinkAndCtrlCCopiesTheSelectedRow) {
    FilledWindow f;
    std::vector<std::wstring> opened;
    f.t.window.setLinkOpener([&](const std::wstring& link) {
        opened.push_back(link);
        return true;
    });
    NMITEMACTIVATE activate{};
    activate.hdr.code = NM_DBLCLK;
    activate.iItem = 2;
    notifyFromList(f.t.window, activate);
    EXPECT_EQ(opened, std::vector<std::wstring>{shownCell(f.t.window, 2, results::kLinkColumn)});

    setClipboardText(L"before");
    selectRow(f.t.window, 0);
    std::array<BYTE, 256> keys{};
    ASSERT_TRUE(GetKeyboardState(keys.data()));
    std::array<BYTE, 256> withControl = keys;
    withControl[VK_CONTROL] = 0x80;
    SetKeyboardState(withControl.data());
    NMLVKEYDOWN key{};
    key.hdr.code = LVN_KEYDOWN;
    key.wVKey = 'C';
    notifyFromList(f.t.window, key);
    SetKeyboardState(keys.data());
    std::wstring row;
    for (int column = 0; column < results::kColumnCount; ++column)
        row += (column == 0 ? L"" : L"\t") + shownCell(f.t.window, 0, column);
    EXPECT_EQ(clipboardText(), row + L"\r\n");
}

TEST(MainWindowWiringTest, HeaderClicksSortWithTheArrowUpForAscendingAndANewRunClearsIt) {
    FilledWindow f;
    NMLISTVIEW click{};
    click.hdr.code = LVN_COLUMNCLICK;
    click.iSubItem = 0;
    notifyFromList(f.t.window, click);
    EXPECT_EQ(shownCell(f.t.window, 0, 0), L"1");
    EXPECT_EQ(arrowOf(f.t.window, 0), 1);
    notifyFromList(f.t.window, click);
    EXPECT_EQ(shownCell(f.t.window, 0, 0), L"3");
    EXPECT_EQ(arrowOf(f.t.window, 0), -1);

    win32test::click(f.t.window, win32window::kStartButtonId);
    EXPECT_EQ(arrowOf(f.t.window, 0), 0) << "a new run forgets the sort";
    ASSERT_TRUE(pumpUntil([&] { return runOver(f.t.window); }));
    notifyFromList(f.t.window, click);
    EXPECT_EQ(arrowOf(f.t.window, 0), 1) << "and the next click sorts ascending";
}

TEST(MainWindowWiringTest, StopInTheMenuBarEndsTheRunAndKeepsItsRows) {
    // Page 2 never gets an answer: only the stop ends the run.
    webtest::RawListener platform(
        [](const std::string& head) { return requestedPage(head) == 1 ? answerFor(head, 3, 5) : std::string(); });
    TestWindow t("http://127.0.0.1:9", platform.baseUrl());
    type(t.window, Box::PagesPerKeyword, "5");
    const auto stopState = [&] { return GetMenuState(t.window.menuBar(), win32window::kStopCommand, MF_BYCOMMAND); };
    EXPECT_NE(stopState() & MF_GRAYED, 0u) << "off before a run";
    click(t.window, win32window::kStartButtonId);
    EXPECT_EQ(stopState() & MF_GRAYED, 0u) << "on while it runs";
    ASSERT_TRUE(pumpUntil([&] { return shownRowCount(t.window) == 3; }));
    ASSERT_TRUE(platform.waitForHeads(2));

    command(t.window, win32window::kStopCommand);
    ASSERT_TRUE(pumpUntil([&] { return runOver(t.window); }));
    EXPECT_EQ(t.window.statusText(0), w("采集已停止！"));
    EXPECT_NE(stopState() & MF_GRAYED, 0u);
    EXPECT_EQ(shownRowCount(t.window), 3);
    EXPECT_EQ(platform.heads().size(), 2u);
}

TEST(MainWindowWiringTest, TheSettingsAndHistoryCommandsOpenTheirDialogs) {
    TestWindow t;
    const struct {
        UINT command;
        const char* title;
    } cases[] = {{win32window::kSettingsCommand, "设置"}, {win32window::kHistoryRecordsCommand, "采集记录"}};
    for (const auto& c : cases) {
        std::wstring title;
        const bool driven = whileModal([&] { command(t.window, c.command); },
                                       [&](HWND dialog) {
                                           wchar_t text[64] = {};
                                           GetWindowTextW(dialog, text, 64);
                                           title = text;
                                           PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
                                       });
        EXPECT_TRUE(driven) << c.title;
        EXPECT_NE(title.find(w(c.title)), std::wstring::npos) << c.title;
    }
}

TEST(MainWindowWiringTest, AHistoryWriteFailureIsSaidInTheStatusBar) {
    webtest::RawListener platform([](const std::string& head) { return answerFor(head, 3, 1); });
    TestWindow t("http://127.0.0.1:9", platform.baseUrl());
    {
        // Another program's trigger refuses every new run record.
        history::HistoryStore store;
        ASSERT_TRUE(store.open(history::historyFile(t.dir.path()), true).opened());
        ASSERT_TRUE(store.database().execute(
            "CREATE TRIGGER refusal BEFORE INSERT ON runs BEGIN SELECT RAISE(ABORT, 'no new runs'); END"));
    }
    click(t.window, win32window::kStartButtonId);
    ASSERT_TRUE(pumpUntil([&] { return runOver(t.window); }));
    // Said after the run's own end text, which would hide it.
    EXPECT_TRUE(pumpUntil([&] {
        return t.window.statusText(0) == w("采集记录写入失败：无法开始记录本次采集：no new runs");
    })) << text::gbkToUtf8(win32window::toCoreText(t.window.statusText(0)));
}

// The posted and alerted marks lead the 序号 cell as the list reads it; 复制为文案 from the
// right-click menu copies the row without them and marks it posted.
TEST(MainWindowWiringTest, TheNumberCellShowsTheRowMarksAndACopyAsPostsMarksItsRow) {
    TestWindow t("http://127.0.0.1:9", "http://127.0.0.1:9", false);
    ASSERT_TRUE(testsupport::writeMarkedHistory(t.dir.path(), testsupport::nowMs()));
    ASSERT_TRUE(os::writeWholeFile(t.dir.path() / "data" / "templates.toml",
                                   "[templates.\"短\"]\ntext = \"{序号}|{链接}\"\ndefault = true\n"));
    t.window.startUp();
    const char* const ids[] = {"a", "b", "c", "d", "e"};
    ASSERT_TRUE(t.window.port().withList([&](results::ResultsList& rows) {
        int number = 0;
        for (const char* id : ids) {
            results::Row row = testsupport::markedItem(id, "9");
            row[0] = std::to_string(++number);
            rows.appendFilledRow(row);
        }
    }));
    ASSERT_TRUE(pumpUntil([&] { return shownRowCount(t.window) == 5; }));
    const std::wstring alerted = win32window::fromCoreText(windowcore::RowMarks::alertedSign());
    const std::wstring posted = win32window::fromCoreText(windowcore::RowMarks::postedSign());
    // c alerted in the last run, d posted 2 days ago; b's post is older than 7 days.
    const std::array<std::wstring, 5> expected = {L"1", L"2", alerted + L"3", posted + L"4", L"5"};
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(shownCell(t.window, row, 0), expected[static_cast<std::size_t>(row)]) << row;
    EXPECT_EQ(shownCell(t.window, 2, results::kLinkColumn), w("http://item.example/id=c"));

    setClipboardText(L"before");
    selectRow(t.window, 4);
    RECT row{};
    ASSERT_TRUE(ListView_GetItemRect(list(t.window), 4, &row, LVIR_LABEL));
    POINT at{row.left + 4, (row.top + row.bottom) / 2};
    ClientToScreen(list(t.window), &at);
    const bool driven = whileModal(
        [&] {
            SendMessageW(t.window.handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list(t.window)),
                         MAKELPARAM(at.x, at.y));
        },
        [&](HWND menu) {
            // The fourth entry (复制为文案).
            chooseMenuEntry(menu, 4);
        },
        L"#32768");
    EXPECT_TRUE(driven);
    EXPECT_EQ(clipboardText(), w("1|http://item.example/id=e\r\n"));
    EXPECT_EQ(shownCell(t.window, 4, 0), posted + L"5");
    EXPECT_EQ(t.window.resultsTable().rows().cellText(4, 0), "5");
}

// The posts' {关键词} is the session's: here the keyword a loaded run's rows were recorded with.
TEST(MainWindowWiringTest, ACopyAsPostsSaysTheKeywordThatFoundTheRow) {
    TestWindow t("http://127.0.0.1:9", "http://127.0.0.1:9", false);
    const auto runs = testsupport::writeMarkedHistory(t.dir.path(), testsupport::nowMs());
    ASSERT_TRUE(runs);
    ASSERT_TRUE(os::writeWholeFile(t.dir.path() / "data" / "templates.toml",
                                   "[templates.\"短\"]\ntext = \"{关键词}|{链接}\"\ndefault = true\n"));
    t.window.startUp();
    std::optional<std::vector<history::RecordedRow>> recorded;
    {
        history::HistoryStore store;
        ASSERT_TRUE(store.open(history::historyFile(t.dir.path()), false).opened());
        recorded = store.rows(runs->back());
    }
    ASSERT_TRUE(recorded);
    results::ColumnSnapshot snapshot;
    ASSERT_TRUE(t.window.session().recording().loadRun(runs->back(), std::move(*recorded), snapshot));
    ASSERT_TRUE(pumpUntil([&] { return shownRowCount(t.window) == 2; }));

    setClipboardText(L"before");
    selectRow(t.window, 0);
    RECT row{};
    ASSERT_TRUE(ListView_GetItemRect(list(t.window), 0, &row, LVIR_LABEL));
    POINT at{row.left + 4, (row.top + row.bottom) / 2};
    ClientToScreen(list(t.window), &at);
    const bool driven = whileModal(
        [&] {
            SendMessageW(t.window.handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list(t.window)),
                         MAKELPARAM(at.x, at.y));
        },
        [&](HWND menu) {
            // The fourth entry (复制为文案).
            chooseMenuEntry(menu, 4);
        },
        L"#32768");
    EXPECT_TRUE(driven);
    EXPECT_EQ(clipboardText(), w("k|http://item.example/id=a\r\n"));
}

} // namespace
