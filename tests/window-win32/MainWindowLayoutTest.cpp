// The native window as it opens: its frame, every control at its place with its text and kind,
// the fonts that show Chinese, the tab order, the combo box, the results list and the status bar.
#include <array>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include "WindowFixture.h"
#include "window-win32/Fonts.h"
#include "window-win32/MainWindowPort.h"
#include "window-win32/WideText.h"
#include "results/WindowTexts.h"
#include "text/Codepage.h"
#include "window-core/WindowLayout.h"

using namespace win32test;
using results::Box;
using win32window::MainWindow;

namespace {

// The buffer is zeroed first, so a failed call gives an empty string and the comparison with the
// expected class fails. Names over 63 characters would come back cut; the longest one compared
// here, SysListView32, has 13.
std::wstring className(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

// A function of the system's calling convention, as the 32-bit build needs (a lambda has none).
BOOL CALLBACK addChild(HWND child, LPARAM list) {
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
    return TRUE;
}

std::vector<HWND> children(HWND parent) {
    std::vector<HWND> found;
    EnumChildWindows(parent, addChild, reinterpret_cast<LPARAM>(&found));
    return found;
}

// A control's place as the layout gives it: left, top, width, height in the client area.
struct Place {
    int left, top, width, height;
};

// The four checks are EXPECTs, so one misplaced control reports every coordinate that is off.
// Width and height come from differences: a place of {16, 24, 72, 24} needs left 16, top 24, right
// 88 and bottom 48. The `what` text is what tells one failing control from another, since both
// tables run through this function.
void expectPlace(MainWindow& window, HWND control, Place expected, const std::string& what) {
    const RECT got = placeInClientArea(window, control);
    EXPECT_EQ(got.left, expected.left) << what;
    EXPECT_EQ(got.top, expected.top) << what;
    EXPECT_EQ(got.right - got.left, expected.width) << what;
    if (GetDlgCtrlID(control) == win32window::kShopTypeId)
        // Wine's combo box keeps its closed field at least as high as its font and borders
        // (22 pixels here) whatever the entries' height; the window asks for 20.
        EXPECT_LE(std::abs((got.bottom - got.top) - expected.height), 2) << what;
    else
        EXPECT_EQ(got.bottom - got.top, expected.height) << what;
}

const wchar_t* className(windowcore::ControlKind kind) {
    switch (kind) {
    case windowcore::ControlKind::GroupBox:
    case windowcore::ControlKind::Button:
        return L"Button";
    case windowcore::ControlKind::Label:
        return L"Static";
    case windowcore::ControlKind::LineEdit:
    case windowcore::ControlKind::TextBox:
        return L"Edit";
    case windowcore::ControlKind::ComboBox:
        return L"ComboBox";
    case windowcore::ControlKind::ResultsList:
        return L"SysListView32";
    case windowcore::ControlKind::StatusBar:
        return L"msctls_statusbar32";
    }
    return L"";
}

Place placeOf(const windowcore::ControlLayout& control) {
    const windowcore::Rect at = windowcore::placeInClientArea(control);
    return Place{at.left, at.top, at.width, at.height};
}

class MainWindowLayoutTest : public ::testing::Test {
protected:
    // googletest builds a new fixture object for each test, so each one gets its own window, and a
    // picked entry or typed text does not carry over to the next.
    TestWindow t;
};

TEST_F(MainWindowLayoutTest, EveryControlOfTheLayoutTableAtItsPlaceWithItsKindAndText) {
    // With no filter keyword file the start-up empties the filter keyword box.
    int drawn = 0;
    for (const windowcore::ControlLayout& c : windowcore::layout()) {
        const std::string name = text::gbkToUtf8(c.name);
        if (c.kind == windowcore::ControlKind::StatusBar)
            continue; // docked by itself: StatusBarPartsAndStartUpTexts
        const int id = win32window::controlId(c);
        HWND control = nullptr;
        if (id > 0) {
            control = t.window.control(id);
        } else {
            // Group boxes and labels, found by their captions at their places ("--" is there thrice).
            for (HWND child : children(t.window.handle())) {
                const RECT got = placeInClientArea(t.window, child);
                if (win32window::windowText(child) == win32window::fromCoreText(c.caption) &&
                    got.left == placeOf(c).left && got.top == placeOf(c).top)
                    control = child;
            }
        }
        ASSERT_NE(control, nullptr) << name;
        EXPECT_EQ(className(control), className(c.kind)) << name;
        expectPlace(t.window, control, placeOf(c), name);
        const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(control, GWL_STYLE));
        switch (c.kind) {
        case windowcore::ControlKind::GroupBox:
            EXPECT_EQ(style & BS_TYPEMASK, static_cast<DWORD>(BS_GROUPBOX)) << name;
            break;
        case windowcore::ControlKind::Label: {
            const DWORD alignment = c.align == windowcore::Align::Left     ? SS_LEFT
                                    : c.align == windowcore::Align::Centre ? SS_CENTER
                                                                           : SS_RIGHT;
            EXPECT_EQ(style & SS_TYPEMASK, alignment) << name;
            break;
        }
        case windowcore::ControlKind::LineEdit:
        case windowcore::ControlKind::TextBox: {
            const std::string shown = c.box == Box::FilterKeywords ? std::string() : results::initialBoxText(*c.box);
            EXPECT_EQ(win32window::windowText(control), win32window::fromCoreText(shown)) << name;
            EXPECT_EQ((style & WS_VSCROLL) != 0, c.verticalScrollBar) << name;
            break;
        }
        case windowcore::ControlKind::ComboBox:
            EXPECT_EQ(win32window::windowText(control), win32window::fromCoreText(windowcore::shopEntries().front()));
            break;
        case windowcore::ControlKind::Button:
            EXPECT_EQ(win32window::windowText(control), win32window::fromCoreText(c.caption)) << name;
            break;
        default:
            break;
        }
        EXPECT_TRUE(IsWindowVisible(control) && IsWindowEnabled(control)) << name;
        ++drawn;
    }
    EXPECT_EQ(drawn, static_cast<int>(windowcore::layout().size()) - 1);
}

TEST_F(MainWindowLayoutTest, FrameTitleAndClientAreaBelowTheMenuBar) {
    EXPECT_EQ(win32window::windowText(t.window.handle()), w("欢迎使用Kestrava"));
    // The program's icon on the title bar and the task bar.
    EXPECT_NE(GetClassLongPtrW(t.window.handle(), GCLP_HICON), 0);
    EXPECT_NE(GetClassLongPtrW(t.window.handle(), GCLP_HICONSM), 0);
    RECT client{};
    GetClientRect(t.window.handle(), &client);
    EXPECT_EQ(client.right, MainWindow::kWidth);
    EXPECT_EQ(client.bottom, MainWindow::kHeight);
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(t.window.handle(), GWL_STYLE));
    EXPECT_EQ(style & WS_THICKFRAME, 0u) << "the border is fixed";
    EXPECT_EQ(style & WS_MAXIMIZEBOX, 0u);
    EXPECT_NE(style & WS_MINIMIZEBOX, 0u);
    EXPECT_NE(style & WS_SYSMENU, 0u);
    // The menu bar: 设置…, 文案模板…, 保存为定时采集…, 定时采集, 历史 (a menu with 采集记录…), 停止采集,
    // 关于, drawn by the window in its font.
    HMENU bar = GetMenu(t.window.handle());
    ASSERT_NE(bar, nullptr);
    const std::vector<UINT> commands = {win32window::kSettingsCommand,  win32window::kTemplatesCommand,
                                        win32window::kSaveWatchCommand, win32window::kWatchesCommand,
                                        win32window::kHistoryMenuItem,  win32window::kStopCommand,
                                        win32window::kAboutCommand};
    const std::vector<std::wstring> captions = {
        w("设置…"), w("文案模板…"), w("保存为定时采集…"), w("定时采集"), w("历史"), w("停止采集"), w("关于")};
    for (UINT index = 0; index < commands.size(); ++index) {
        MENUITEMINFOW item{};
        item.cbSize = sizeof item;
        item.fMask = MIIM_DATA | MIIM_FTYPE;
        ASSERT_TRUE(GetMenuItemInfoW(bar, index, TRUE, &item));
        EXPECT_NE(item.fType & MFT_OWNERDRAW, 0u);
        EXPECT_EQ(item.dwItemData, commands[index]);
        EXPECT_EQ(t.window.menuCaption(commands[index]), captions[index]);
    }
    HMENU history = GetSubMenu(bar, 4);
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(GetMenuItemID(history, 0), static_cast<UINT>(win32window::kHistoryRecordsCommand));
    EXPECT_EQ(t.window.menuCaption(win32window::kHistoryRecordsCommand), w("采集记录…"));
}

TEST_F(MainWindowLayoutTest, StatusBarPartsAndStartUpTexts) {
    HWND bar = t.window.control(win32window::kStatusBarId);
    std::array<int, 3> edges{};
    ASSERT_EQ(SendMessageW(bar, SB_GETPARTS, 3, reinterpret_cast<LPARAM>(edges.data())), 3);
    EXPECT_EQ(edges, windowcore::kStatusPartEdges);
    RECT place = placeInClientArea(t.window, bar);
    EXPECT_EQ(place.bottom, MainWindow::kHeight) << "docked along the client area's bottom";
    EXPECT_EQ(place.left, 0);
    EXPECT_EQ(className(bar), className(windowcore::ControlKind::StatusBar));
    EXPECT_EQ(t.window.statusText(0), w("程序初始化完成"));
    EXPECT_EQ(t.window.statusText(1), w("界面初始化完成，请放心使用！"));
    EXPECT_EQ(t.window.statusText(2), w("当前版本"));
    // Status part 0 gives its whole text as a tooltip while the part cuts it, and only then.
    std::string longText = gbk("采集记录写入失败：");
    for (int i = 0; i < 80; ++i)
        longText += gbk("长");
    t.window.setStatusText(0, longText);
    EXPECT_EQ(t.window.statusTip(0), win32window::fromCoreText(longText));
    t.window.setStatusText(0, gbk("无任务"));
    EXPECT_EQ(t.window.statusTip(0), L"");
    t.window.port().setStatusText(3, gbk("不在"));
    t.window.port().setStatusText(-1, gbk("不在"));
    EXPECT_EQ(t.window.statusText(2), w("当前版本"));
}

TEST_F(MainWindowLayoutTest, EveryControlShowsChineseInItsFont) {
    // Checked first because each control's face name is compared with this one, and an empty name
    // would make those comparisons worthless.
    ASSERT_FALSE(win32window::chineseFontFace().empty()) << "no font with Chinese characters was found";
    HDC dc = GetDC(t.window.handle());
    int checked = 0;
    for (HWND child : children(t.window.handle())) {
        // WM_GETFONT answers null for a control still using the system font, so a control that was
        // never given a font is caught here.
        auto font = reinterpret_cast<HFONT>(SendMessageW(child, WM_GETFONT, 0, 0));
        ASSERT_NE(font, nullptr) << "a control with the default font: " << checked;
        LOGFONTW described{};
        GetObjectW(font, sizeof described, &described);
        EXPECT_EQ(std::wstring(described.lfFaceName), win32window::chineseFontFace());
        // The old font is kept so that it can be put back before the device context is released.
        HGDIOBJ before = SelectObject(dc, font);
        const std::wstring chinese = w("采集过滤关键词");
        std::vector<WORD> glyphs(chinese.size());
        // One index comes back for each UTF-16 unit, 7 for this text. Without the flag a missing
        // character would get the font's default glyph and pass unnoticed; with it the index is
        // 0xFFFF.
        GetGlyphIndicesW(dc, chinese.c_str(), static_cast<int>(chinese.size()), glyphs.data(),
                         GGI_MARK_NONEXISTING_GLYPHS);
        for (WORD glyph : glyphs) {
            EXPECT_NE(glyph, 0xFFFF) << "a character the control's font lacks";
        }
        SelectObject(dc, before);
        ++checked;
    }
    ReleaseDC(t.window.handle(), dc);
    // A floor on the count keeps the loop from passing because few or no children were found. The
    // two tables and the three "--" labels already make 21 + 13 + 3 = 37.
    EXPECT_GE(checked, 30);
}

TEST_F(MainWindowLayoutTest, TabMovesThroughTheControlsInLayoutOrder) {
    const std::vector<int> expected = {
        win32window::kFirstBoxId + int(Box::CommissionLow),
        win32window::kFirstBoxId + int(Box::CommissionHigh),
        win32window::kCommissionFilterButtonId,
        win32window::kFirstBoxId + int(Box::ExpenditureLow),
        win32window::kFirstBoxId + int(Box::ExpenditureHigh),
        win32window::kExpenditureFilterButtonId,
        win32window::kFirstBoxId + int(Box::RateLow),
        win32window::kFirstBoxId + int(Box::RateHigh),
        win32window::kFirstBoxId + int(Box::MonthlySales),
        win32window::kFirstBoxId + int(Box::PagesPerKeyword),
        win32window::kFirstBoxId + int(Box::DaysLeft),
        win32window::kFirstBoxId + int(Box::PriceLow),
        win32window::kFirstBoxId + int(Box::PriceHigh),
        win32window::kShopTypeId,
        win32window::kFirstBoxId + int(Box::FilterKeywords),
        win32window::kKeywordFilterButtonId,
        win32window::kFetchButtonId,
        win32window::kFirstBoxId + int(Box::SearchKeywords),
        win32window::kResultsListId,
        win32window::kStartButtonId,
        win32window::kExportLinksButtonId,
    };
    // The walk asks the dialog manager for the next stop, so no key is sent and the focus does not
    // matter. GetNextDlgTabItem skips controls that are hidden, disabled or lack WS_TABSTOP, so
    // losing any of these properties shows up as a gap in the order.
    std::vector<int> order;
    HWND at = t.window.control(expected.front());
    for (std::size_t step = 0; step < expected.size(); ++step) {
        order.push_back(GetDlgCtrlID(at));
        at = GetNextDlgTabItem(t.window.handle(), at, FALSE);
    }
    EXPECT_EQ(order, expected);
    // After 21 steps from the first control the walk must be back at it. An extra tab stop behind
    // the last expected one would leave the order intact but fail here.
    EXPECT_EQ(GetDlgCtrlID(at), expected.front()) << "Tab wraps around";
}

TEST_F(MainWindowLayoutTest, ShopTypeIsADropDownListOfThreeReadFromTheWorker) {
    HWND combo = t.window.control(win32window::kShopTypeId);
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(combo, GWL_STYLE));
    EXPECT_EQ(style & 3u, static_cast<DWORD>(CBS_DROPDOWNLIST)) << "nothing can be typed";
    ASSERT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 3);
    const std::vector<std::string>& entries = windowcore::shopEntries();
    for (int index = 0; index < 3; ++index) {
        wchar_t entry[32] = {};
        SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(entry));
        EXPECT_EQ(entry, win32window::fromCoreText(entries[static_cast<std::size_t>(index)]));
    }
    EXPECT_EQ(t.window.port().shopTypeSelection(), 0);
    // Picked as the user picks it: the selection changes and the combo box tells its parent.
    SendMessageW(combo, CB_SETCURSEL, 2, 0);
    SendMessageW(t.window.handle(), WM_COMMAND, MAKEWPARAM(win32window::kShopTypeId, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(combo));
    int fromWorker = -2;
    std::thread worker([&] { fromWorker = t.window.port().shopTypeSelection(); });
    worker.join();
    EXPECT_EQ(fromWorker, 2);
}

TEST_F(MainWindowLayoutTest, BoxesTakeAnyTextAndTheWorkerReadsWhatTheyShow) {
    HWND filterKeywords = t.window.boxControl(Box::FilterKeywords);
    HWND searchKeywords = t.window.boxControl(Box::SearchKeywords);
    for (HWND box : {filterKeywords, searchKeywords}) {
        const auto style = static_cast<DWORD>(GetWindowLongPtrW(box, GWL_STYLE));
        EXPECT_NE(style & ES_MULTILINE, 0u);
        EXPECT_NE(style & ES_WANTRETURN, 0u) << "Enter inserts a line break";
        EXPECT_EQ(style & ES_AUTOHSCROLL, 0u) << "lines wrap";
    }
    EXPECT_NE(GetWindowLongPtrW(filterKeywords, GWL_STYLE) & WS_VSCROLL, 0);
    EXPECT_EQ(GetWindowLongPtrW(searchKeywords, GWL_STYLE) & WS_VSCROLL, 0);
    // A long single line, kept whole; and lines with CR LF, read back as GBK.
    const std::string longText(5000, '7');
    // The text is plain ASCII digits, which are the same in whatever code page the A function
    // converts from.
    SetWindowTextA(t.window.boxControl(Box::PriceHigh), longText.c_str());
    type(t.window, Box::SearchKeywords, "男装\r\n女装\r\n童装");
    std::string price, keywords;
    std::thread worker([&] {
        price = t.window.port().boxText(Box::PriceHigh);
        keywords = t.window.port().boxText(Box::SearchKeywords);
    });
    // As with the combo box, the window's thread is blocked here, so boxText has to work without
    // its help.
    worker.join();
    EXPECT_EQ(price, longText);
    EXPECT_EQ(keywords, gbk("男装\r\n女装\r\n童装"));
    // Written from the worker, it shows in the box.
    std::thread writer([&] { t.window.port().setBoxText(Box::RateLow, gbk("３５")); });
    // Messages are pumped before the join, so the write can reach the box even if it needs this
    // thread to handle a message. The digits are full-width, two bytes each in GBK, so the check
    // covers the conversion as well.
    ASSERT_TRUE(pumpUntil([&] { return win32window::windowText(t.window.boxControl(Box::RateLow)) == w("３５"); }));
    writer.join();
}

TEST_F(MainWindowLayoutTest, NoButtonIsTheDefault) {
    for (int id :
         {win32window::kStartButtonId, win32window::kExportLinksButtonId, win32window::kCommissionFilterButtonId,
          win32window::kExpenditureFilterButtonId, win32window::kKeywordFilterButtonId, win32window::kFetchButtonId}) {
        const auto style = static_cast<DWORD>(GetWindowLongPtrW(t.window.control(id), GWL_STYLE));
        // BS_PUSHBUTTON is 0 and BS_DEFPUSHBUTTON is 1 within the type field, so equality under
        // the mask rejects a default button and also the other button kinds.
        EXPECT_EQ(style & BS_TYPEMASK, static_cast<DWORD>(BS_PUSHBUTTON)) << id;
    }
}

TEST_F(MainWindowLayoutTest, ResultsListIsAVirtualReportWithItsColumns) {
    HWND list = t.window.control(win32window::kResultsListId);
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(list, GWL_STYLE));
    EXPECT_EQ(style & LVS_TYPEMASK, static_cast<DWORD>(LVS_REPORT));
    EXPECT_NE(style & LVS_OWNERDATA, 0u);
    EXPECT_NE(style & LVS_SINGLESEL, 0u);
    EXPECT_EQ(style & LVS_SHOWSELALWAYS, 0u) << "the selection shows only with the focus";
    const auto extended = static_cast<DWORD>(SendMessageW(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
    EXPECT_NE(extended & LVS_EX_GRIDLINES, 0u);
    EXPECT_NE(extended & LVS_EX_FULLROWSELECT, 0u);
    for (int column = 0; column < 10; ++column) {
        wchar_t caption[32] = {};
        LVCOLUMNW entry{};
        entry.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        entry.pszText = caption;
        entry.cchTextMax = 32;
        ASSERT_TRUE(SendMessageW(list, LVM_GETCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&entry)));
        EXPECT_EQ(std::wstring(caption), win32window::fromCoreText(results::columnCaption(column)));
        EXPECT_EQ(entry.cx, windowcore::kColumnWidths[static_cast<std::size_t>(column)]);
        EXPECT_EQ(entry.fmt & LVCFMT_JUSTIFYMASK, LVCFMT_LEFT);
    }
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(list, WM_GETFONT, 0, 0)), sizeof font, &font);
    EXPECT_EQ(font.lfHeight, -windowcore::kListFont.pixelHeight) << "the character height";
    EXPECT_EQ(font.lfWeight, windowcore::kListFont.bold ? FW_BOLD : FW_NORMAL);
    EXPECT_EQ(font.lfCharSet, GB2312_CHARSET);
    EXPECT_EQ(shownRowCount(t.window), 0);
}

} // namespace
