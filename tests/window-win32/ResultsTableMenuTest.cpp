// The results list's menu, Ctrl+C, link opening and table export in the Win32 window: a real
// list view in a real window, the real clipboard and Windows' own save dialog, driven by window
// messages. Only the browser is replaced by a recorder.
#include "window-win32/ResultsTableMenu.h"
#include "window-win32/MenuDrawing.h"

#include <commctrl.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "WindowDriving.h"
#include "os/WholeFile.h"
#include "results/HeadlessWindow.h"
#include "results/RowStore.h"
#include "support/ListItems.h"
#include "support/TempDir.h"
#include "text/Codepage.h"
#include "window-win32/WideText.h"

namespace {

namespace fs = std::filesystem;
using listtools::TableAction;
using win32test::wide;

using Item = testsupport::ListItem;
const auto& kItems = testsupport::kListItems;

class ResultsTableMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES};
        InitCommonControlsEx(&controls);
        m_owner = win32test::makeTopWindow();
        m_listView = CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                                     WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS, 10, 10,
                                     900, 500, m_owner, nullptr, GetModuleHandleW(nullptr), nullptr);
        LVCOLUMNW column{};
        column.mask = LVCF_WIDTH;
        column.cx = 80;
        for (int at = 0; at < results::kColumnCount; ++at)
            ListView_InsertColumn(m_listView, at, &column);
        for (const results::Row& row : testsupport::listItemRows())
            m_list.appendFilledRow(row);
        ListView_SetItemCountEx(m_listView, m_list.rowCount(), 0);
        m_view.handle = m_listView;
        m_view.list = &m_list;
        m_view.programDirectory = m_dir.path();
        m_view.window = &m_window;
        m_view.openInBrowser = [this](const std::wstring& link) {
            m_opened.push_back(link);
            return m_browserStarts;
        };
        win32test::setClipboardText(L"before");
        win32test::pumpMessages();
    }

    void TearDown() override { DestroyWindow(m_owner); }

    void select(const std::vector<int>& displayRows) {
        ListView_SetItemState(m_listView, -1, 0, LVIS_SELECTED);
        for (const int row : displayRows)
            ListView_SetItemState(m_listView, row, LVIS_SELECTED, LVIS_SELECTED);
    }

    // A display row's centre in screen coordinates.
    POINT rowPoint(int displayRow) {
        RECT bounds{};
        ListView_GetItemRect(m_listView, displayRow, &bounds, LVIR_BOUNDS);
        POINT point = {bounds.left + 30, (bounds.top + bounds.bottom) / 2};
        ClientToScreen(m_listView, &point);
        return point;
    }

    testsupport::TempDir m_dir;
    std::vector<std::string> m_status;
    // Only its status texts are used: they are recorded.
    results::HeadlessWindow m_window{[this](int part, const std::string& text) {
        m_status.push_back(std::to_string(part) + ":" + text::gbkToUtf8(text));
    }};
    HWND m_owner = nullptr;
    HWND m_listView = nullptr;
    results::RowStore m_list;
    win32window::ListView m_view;
    std::vector<std::wstring> m_opened;
    bool m_browserStarts = true;
};

// One row as the core puts it for a spreadsheet, in UTF-16 with Windows' CR LF line end.
std::wstring pastedRow(int row) {
    std::string text;
    for (const char c : testsupport::pastedListRows({row}))
        text += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return win32window::fromCoreText(text);
}

TEST_F(ResultsTableMenuTest, CtrlCCopiesTheSelectedRowsAsShown) {
    select({1});
    win32window::copySelection(m_owner, m_view);
    EXPECT_EQ(win32test::clipboardText(), pastedRow(1));

    // Rows apart: copied top to bottom, one line each.
    select({2, 0});
    win32window::copySelection(m_owner, m_view);
    EXPECT_EQ(win32test::clipboardText(), pastedRow(0) + pastedRow(2));
    EXPECT_EQ(m_list.cellText(0, 0), "1"); // the list itself is untouched
}

TEST_F(ResultsTableMenuTest, CtrlCWithoutSelectionKeepsTheClipboard) {
    select({});
    win32window::copySelection(m_owner, m_view);
    EXPECT_EQ(win32test::clipboardText(), L"before");
}

TEST_F(ResultsTableMenuTest, MenuOffersByWhatIsUnderThePointerAndSelected) {
    struct Case {
        int row; // display row under the pointer, -1 for none
        std::vector<int> selected;
        const char* offered; // the entries not greyed, by initial
    };
    const Case cases[] = {
        {0, {0}, "LTRPOEX"},
        {2, {}, "LTOEX"},
        {-1, {}, "EX"},
        {-1, {3}, "RPEX"},
    };
    const char initials[] = "LTRPOEX";
    for (const Case& c : cases) {
        select(c.selected);
        HMENU menu = win32window::buildListMenu(m_view, c.row);
        std::string offered;
        std::wstring captions;
        for (const TableAction action : listtools::kTableActions) {
            const UINT command = win32window::listActionCommand(action);
            const UINT state = GetMenuState(menu, command, MF_BYCOMMAND);
            if (!(state & (MF_GRAYED | MF_DISABLED)))
                offered += initials[static_cast<int>(action)];
            // Drawn by the window in the list's font (the system's menu font has no Chinese
            // under Wine), from the text the entry keeps.
            MENUITEMINFOW item{};
            item.cbSize = sizeof item;
            item.fMask = MIIM_FTYPE;
            GetMenuItemInfoW(menu, command, FALSE, &item);
            EXPECT_TRUE(item.fType & MFT_OWNERDRAW) << command;
            captions += win32window::menuEntryText(menu, command) + L";";
        }
        EXPECT_EQ(offered, c.offered) << "row " << c.row;
        EXPECT_EQ(captions,
                  wide("复制链接;复制标题;复制选中行\tCtrl+C;复制为文案;在浏览器中打开链接;导出表格…;导出文案…;"));
        EXPECT_EQ(GetMenuItemCount(menu), 9); // two separators
        DestroyMenu(menu);
    }
}

TEST_F(ResultsTableMenuTest, EntriesOnARow) {
    struct Case {
        TableAction action;
        int row;
        bool browserStarts;
        std::wstring clipboard; // afterwards
        std::wstring opened;    // handed to the browser, empty for none
        const char* status;     // part 0 afterwards, empty for none said
    };
    const Case cases[] = {
        {TableAction::CopyLink, 0, true, wide(kItems[0].link), L"", ""},
        {TableAction::CopyLink, 2, true, wide(kItems[2].link), L"", ""},
        {TableAction::CopyTitle, 1, true, wide(kItems[1].title), L"", ""},
        {TableAction::CopyTitle, 3, true, wide(kItems[3].title), L"", ""},
        {TableAction::OpenLink, 0, true, L"before", wide("http://item.example/?id=1"), ""},
        {TableAction::OpenLink, 1, true, L"before", wide("https://item.example/item.htm?id=2&来源=高佣"), ""},
        {TableAction::OpenLink, 0, false, L"before", wide("http://item.example/?id=1"), "0:打开链接失败！"},
        {TableAction::OpenLink, 2, true, L"before", L"", "0:打开链接失败！"},
        {TableAction::OpenLink, 3, true, L"before", L"", "0:打开链接失败！"},
    };
    for (const Case& c : cases) {
        win32test::setClipboardText(L"before");
        m_opened.clear();
        m_status.clear();
        m_browserStarts = c.browserStarts;
        win32window::performListAction(m_owner, m_view, c.action, c.row);
        const std::string label =
            text::gbkToUtf8(listtools::tableActionCaption(c.action)) + " row " + std::to_string(c.row);
        EXPECT_EQ(win32test::clipboardText(), c.clipboard) << label;
        EXPECT_EQ(m_opened, c.opened.empty() ? std::vector<std::wstring>{} : std::vector<std::wstring>{c.opened})
            << label;
        EXPECT_EQ(m_status, *c.status ? std::vector<std::string>{c.status} : std::vector<std::string>{}) << label;
    }
}

TEST_F(ResultsTableMenuTest, RightClickMenuChosenByKeyboardCopiesTheTitle) {
    select({2});
    const POINT at = rowPoint(2);
    const bool driven = win32test::whileModal([&] { win32window::showListMenu(m_owner, m_view, at); },
                                              [&](HWND menu) {
                                                  // The second entry (复制标题).
                                                  win32test::chooseMenuEntry(menu, 2);
                                              },
                                              L"#32768");
    EXPECT_TRUE(driven);
    EXPECT_EQ(win32test::clipboardText(), wide(kItems[2].title));
}

TEST_F(ResultsTableMenuTest, RightClickMenuCopiesTheSelectionAsPostsInListOrder) {
    fs::create_directories(m_dir.path() / "data");
    ASSERT_TRUE(os::writeWholeFile(m_dir.path() / "data" / "templates.toml",
                                   "[templates.\"短\"]\ntext = \"{序号}|{标题}\"\ndefault = true\n"));
    select({2, 3});
    const POINT at = rowPoint(2);
    // The right click as the list sends it to its owner, then the entry chosen in the menu.
    const bool driven = win32test::whileModal([&] { win32window::showListMenu(m_owner, m_view, at); },
                                              [&](HWND menu) {
                                                  // The fourth entry (复制为文案).
                                                  win32test::chooseMenuEntry(menu, 4);
                                              },
                                              L"#32768");
    EXPECT_TRUE(driven);
    EXPECT_EQ(win32test::clipboardText(), wide("1|Say \"hi\", 夹克\r\n\r\n2|=夹克D\r\n"));
    EXPECT_TRUE(m_status.empty());
}

TEST_F(ResultsTableMenuTest, ExportPostsInTheEncodingOfTheFileTypePicked) {
    const fs::path folder = m_dir.path() / fs::u8path("文案");
    fs::create_directory(folder);
    struct Case {
        std::vector<int> selected;
        int type; // the index picked in the dialog's type list
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {{},
         0,
         "全部.txt",
         "\xEF\xBB\xBF"
         "夹克A\r\n单价：99.00元　佣金：10元（30.00%%）\r\nhttp://item.example/?id=1\r\n"},
        // A tab in a cell is a space in the post.
        {{1},
         1,
         "选中.txt",
         text::gbk("夹克 制表\r\n单价：99.00元　佣金：10元（30.00%%）\r\n"
                   "//item.example/item.htm?id=2&来源=高佣\r\n")},
    };
    std::wstring proposed;
    for (const Case& c : cases) {
        select(c.selected);
        m_status.clear();
        const bool driven = win32test::whileModal(
            [&] { win32window::performListAction(m_owner, m_view, TableAction::ExportPosts, -1); },
            [&](HWND dialog) {
                HWND nameBox = GetDlgItem(dialog, 0x480);
                if (!nameBox)
                    nameBox = GetDlgItem(dialog, 0x47C);
                proposed = win32window::windowText(nameBox);
                // The type list (cmb1): picked as a user picks it, the dialog told of the change as
                // the list tells it (a selection, then its end confirmed).
                HWND types = GetDlgItem(dialog, 0x470);
                SendMessageW(types, CB_SETCURSEL, static_cast<WPARAM>(c.type), 0);
                for (const WORD code : {CBN_SELCHANGE, CBN_SELENDOK})
                    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(0x470, code), reinterpret_cast<LPARAM>(types));
                SetWindowTextW(nameBox, (folder / fs::u8path(c.name)).wstring().c_str());
                PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            });
        ASSERT_TRUE(driven);
        std::string expected = c.bytes;
        if (c.selected.empty()) {
            // Every row, in list order: the first block is checked whole, the others by their titles.
            const std::string written = os::readWholeFile(folder / fs::u8path(c.name)).value_or("<missing>");
            EXPECT_EQ(written.rfind(expected, 0), 0u) << written;
            std::size_t at = 0;
            for (const Item& item : kItems) {
                std::string title = item.title;
                std::replace(title.begin(), title.end(), '\t', ' ');
                at = written.find(title, at);
                EXPECT_NE(at, std::string::npos) << title;
            }
        } else {
            EXPECT_EQ(os::readWholeFile(folder / fs::u8path(c.name)).value_or("<missing>"), expected);
        }
        EXPECT_EQ(m_status, std::vector<std::string>{"0:导出文案成功！"}) << c.name;
    }
    EXPECT_EQ(proposed, wide("全部.txt"));
}

TEST_F(ResultsTableMenuTest, ExportTableThroughWindowsSaveDialogWritesTheCsv) {
    const fs::path folder = m_dir.path() / fs::u8path("表格");
    fs::create_directory(folder);
    const fs::path typed = folder / fs::u8path("收集");
    std::wstring proposed;
    const auto exportTyping = [&](const fs::path& name) {
        return win32test::whileModal(
            [&] { win32window::performListAction(m_owner, m_view, TableAction::ExportTable, -1); },
            [&](HWND dialog) {
                // The file name box: edt1 in the explorer-style dialog, or the combo box cmb13.
                HWND nameBox = GetDlgItem(dialog, 0x480);
                if (!nameBox)
                    nameBox = GetDlgItem(dialog, 0x47C);
                proposed = win32window::windowText(nameBox);
                if (name.empty()) {
                    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
                    return;
                }
                SetWindowTextW(nameBox, name.wstring().c_str());
                PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            });
    };
    ASSERT_TRUE(exportTyping(typed));
    // Typed without an extension, the name gets ".csv"; the bytes are the core's table file's.
    testsupport::TempDir referenceDir;
    const std::string expected = testsupport::listItemsTableFile(referenceDir.path());
    ASSERT_FALSE(expected.empty());
    const fs::path written = folder / fs::u8path("收集.csv");
    EXPECT_EQ(os::readWholeFile(written).value_or("<missing>"), expected);
    EXPECT_EQ(m_status, std::vector<std::string>{"0:导出表格成功！"});
    EXPECT_EQ(proposed, wide("Tarnel导出表格"));
    m_status.clear();

    // The next opening proposes the path confirmed; cancelled, it writes nothing.
    fs::remove(written);
    ASSERT_TRUE(exportTyping({}));
    EXPECT_EQ(proposed, wide("收集.csv"));
    EXPECT_FALSE(fs::exists(written));
    EXPECT_TRUE(m_status.empty());
}

} // namespace
