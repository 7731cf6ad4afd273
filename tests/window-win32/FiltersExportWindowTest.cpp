// The list tools through the real native window: the commission and expenditure filters, the
// keyword filter, and the link export through Windows' own save dialog, answered as a user does.
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include "WindowFixture.h"
#include "window-win32/WideText.h"
#include "os/WholeFile.h"
#include "support/FilterItems.h"

using namespace win32test;
using results::Box;
namespace fs = std::filesystem;

namespace {

using Item = testsupport::FilterItem;
const auto& kItems = testsupport::kFilterItems;

class FiltersExportWindowTest : public ::testing::Test {
protected:
    // Fills the list through the window's port as a result page does: rows appended and the
    // column snapshot refreshed in one step.
    void fillItems(const std::vector<std::string>& titles = {}) {
        const bool ran = t.window.port().withList([&](results::ResultsList& list) {
            int index = 0;
            for (const Item& item : kItems) {
                results::Row row = testsupport::filterItemRow(item, list.rowCount() + 1);
                if (!titles.empty())
                    row[results::kTitleColumn] = gbk(titles[static_cast<std::size_t>(index)].c_str());
                list.appendFilledRow(row);
                ++index;
            }
            t.state.snapshot.refresh(list);
        });
        ASSERT_TRUE(ran);
        ASSERT_EQ(shownRowCount(t.window), 6);
    }

    TestWindow t;
};

struct FilterCase {
    const char* name;
    int button;
    Box lowerBox, upperBox;
    const char* lower;
    const char* upper;
    std::vector<int> kept; // indices into kItems
    const char* done;
};

TEST_F(FiltersExportWindowTest, FiltersKeepTheRowsBetweenTheBoundsRenumbered) {
    const int commission = win32window::kCommissionFilterButtonId;
    const int expenditure = win32window::kExpenditureFilterButtonId;
    // Both bounds are exclusive: for 10 to 20 the commissions 10.5, 19.99 and "15元" stay (indices
    // 1, 2, 4), while 10 and 20 themselves go. An empty cell is never kept, and empty or reversed
    // bounds keep nothing.
    const std::vector<FilterCase> cases = {
        {"commission 10 to 20",
         commission,
         Box::CommissionLow,
         Box::CommissionHigh,
         "10",
         "20",
         {1, 2, 4},
         "佣金过滤完成！"},
        {"full-width digits",
         commission,
         Box::CommissionLow,
         Box::CommissionHigh,
         "１０",
         "２０",
         {1, 2, 4},
         "佣金过滤完成！"},
        {"empty bounds", commission, Box::CommissionLow, Box::CommissionHigh, "", "", {}, "佣金过滤完成！"},
        {"expenditure 100 to 200",
         expenditure,
         Box::ExpenditureLow,
         Box::ExpenditureHigh,
         "100",
         "200",
         {0, 3, 5},
         "支出过滤完成！"},
        {"bounds with a unit",
         expenditure,
         Box::ExpenditureLow,
         Box::ExpenditureHigh,
         "100元",
         "200元",
         {0, 3, 5},
         "支出过滤完成！"},
        {"lower above upper",
         expenditure,
         Box::ExpenditureLow,
         Box::ExpenditureHigh,
         "200",
         "100",
         {},
         "支出过滤完成！"},
    };
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows left by the previous case go first, so that numbering starts at 1 again and
        // fillItems finds its six rows.
        t.window.port().withList([](results::ResultsList& list) { list.deleteAllRows(); });
        fillItems();
        type(t.window, c.lowerBox, c.lower);
        type(t.window, c.upperBox, c.upper);
        click(t.window, c.button);
        ASSERT_EQ(shownRowCount(t.window), static_cast<int>(c.kept.size()));
        for (std::size_t row = 0; row < c.kept.size(); ++row) {
            // `row` is the place after filtering, `kept[row]` the place before it. In the first
            // case row 0 shows kItems[1], renumbered from 2 to 1.
            const Item& item = kItems[c.kept[row]];
            const int shown = static_cast<int>(row);
            EXPECT_EQ(shownCell(t.window, shown, 0), std::to_wstring(row + 1));
            EXPECT_EQ(shownCell(t.window, shown, 1), w(item.title));
            EXPECT_EQ(shownCell(t.window, shown, 4), w(item.expenditure));
            EXPECT_EQ(shownCell(t.window, shown, 7), w(item.commission));
            EXPECT_EQ(shownCell(t.window, shown, 9), w(item.link));
        }
        // The snapshot has to shrink together with the list, not just the control.
        EXPECT_EQ(t.state.snapshot.size(), static_cast<int>(c.kept.size()));
        EXPECT_EQ(t.window.statusText(0), w(c.done));
        EXPECT_EQ(t.window.statusText(1), w("过滤后还有：") + std::to_wstring(c.kept.size()) + w("件宝贝！"));
    }
}

TEST_F(FiltersExportWindowTest, KeywordFilterRemovesTheRowsWhoseTitleHoldsAKeyword) {
    // The bar separates two keywords, and either one removes a row. 外套 takes the first and fourth
    // titles, 衬衫 the fifth, so three rows remain in their old order.
    fillItems({"男装外套", "女装裙", "童装", "女装外套", "男装衬衫", "帽子"});
    type(t.window, Box::FilterKeywords, "衬衫|外套");
    click(t.window, win32window::kKeywordFilterButtonId);
    ASSERT_EQ(shownRowCount(t.window), 3);
    EXPECT_EQ(shownCell(t.window, 0, 1), w("女装裙"));
    EXPECT_EQ(shownCell(t.window, 1, 1), w("童装"));
    EXPECT_EQ(shownCell(t.window, 2, 1), w("帽子"));
    EXPECT_EQ(shownCell(t.window, 2, 0), L"3");
    EXPECT_EQ(t.window.statusText(0), w("关键词过滤完成！"));
    EXPECT_EQ(t.window.statusText(1), w("过滤后还有：3件宝贝！"));
}

// The save dialog the window opened: a dialog window owned by it.
struct SaveDialogSearch {
    HWND owner;
    HWND found;
};

// A function of the system's calling convention, as the 32-bit build needs (a lambda has none).
BOOL CALLBACK checkSaveDialog(HWND window, LPARAM param) {
    auto& s = *reinterpret_cast<SaveDialogSearch*>(param);
    wchar_t type[16] = {};
    GetClassNameW(window, type, 16);
    if (std::wstring(type) == L"#32770" && GetWindow(window, GW_OWNER) == s.owner && IsWindowVisible(window)) {
        s.found = window;
        return FALSE;
    }
    return TRUE;
}

HWND findSaveDialog(HWND owner) {
    SaveDialogSearch search{owner, nullptr};
    EnumWindows(checkSaveDialog, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Whether the save dialog shows its folder view's list yet.
bool folderViewShown(HWND dialog) {
    HWND view = FindWindowExW(dialog, nullptr, L"SHELLDLL_DefView", nullptr);
    HWND list = view != nullptr ? FindWindowExW(view, nullptr, L"SysListView32", nullptr) : nullptr;
    return list != nullptr && IsWindowVisible(list);
}

// Answers the next save dialog of `owner` as a user does, on a thread of its own: types `name`
// into the file name box and presses Save, or presses Cancel when `name` is empty.
std::thread answerSaveDialog(HWND owner, std::wstring name, std::atomic<bool>& answered) {
    return std::thread([owner, name = std::move(name), &answered] {
        HWND dialog = nullptr;
        for (int tries = 0; tries < 6000 && dialog == nullptr; ++tries) {
            Sleep(5);
            dialog = findSaveDialog(owner);
        }
        if (dialog == nullptr)
            return;
        // The dialog fills its folder view before it takes a name: wait for the view's list.
        for (int tries = 0; tries < 2000 && !folderViewShown(dialog); ++tries)
            Sleep(5);
        constexpr int kFileNameCombo = 0x47C; // cmb13, the explorer-style dialog's name box
        constexpr int kFileNameEdit = 0x480;  // edt1
        HWND nameBox = GetDlgItem(dialog, kFileNameCombo);
        if (nameBox == nullptr)
            nameBox = GetDlgItem(dialog, kFileNameEdit);
        if (name.empty()) {
            PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
        } else {
            SetWindowTextW(nameBox, name.c_str());
            PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
        }
        answered = true;
    });
}

TEST_F(FiltersExportWindowTest, ExportThroughWindowsOwnSaveDialog) {
    fillItems();
    // Filtering first shows that the export writes the rows left in the list, here the links with
    // id 2, 3 and 5, and not all six.
    type(t.window, Box::CommissionLow, "10");
    type(t.window, Box::CommissionHigh, "20");
    click(t.window, win32window::kCommissionFilterButtonId);
    const fs::path exports = t.dir.path() / "导出";
    fs::create_directory(exports);

    // Typed without an extension, with its folder: Windows adds the default ".txt".
    std::atomic<bool> answered{false};
    // The answering thread starts before the click, because the dialog holds this thread until
    // someone closes it.
    std::thread user = answerSaveDialog(t.window.handle(), (exports / "网址").wstring(), answered);
    click(t.window, win32window::kExportLinksButtonId);
    // Joining makes `answered` final and also lets `user` take a new thread below; assigning to a
    // thread that is still joinable would end the program.
    user.join();
    ASSERT_TRUE(answered) << "no save dialog opened";
    const fs::path written = exports / "网址.txt";
    const std::string expected = gbk("http://item.example/?id=2&来源=高佣\r\n"
                                     "http://item.example/?id=3\r\n"
                                     "http://item.example/?id=5\r\n");
    // The fallback text keeps a missing file apart from an empty one in the failure message.
    EXPECT_EQ(os::readWholeFile(written).value_or("<missing>"), expected);
    EXPECT_EQ(t.window.statusText(0), w("佣金过滤完成！")) << "a successful export says nothing";

    // Cancelled: nothing is written and the file stays as it was.
    answered = false;
    user = answerSaveDialog(t.window.handle(), L"", answered);
    click(t.window, win32window::kExportLinksButtonId);
    user.join();
    ASSERT_TRUE(answered);
    EXPECT_EQ(os::readWholeFile(written).value_or("<missing>"), expected);
    // Counting the files catches a cancelled export that wrote under some other name.
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(exports))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1u);
}

TEST_F(FiltersExportWindowTest, SaveDialogStartsInTheProgramDirectoryProposingTheNameThenTheLastPath) {
    fillItems();
    struct Opening {
        std::wstring folder, proposed, types, extension;
        DWORD flags;
    };
    std::vector<Opening> openings;
    const fs::path chosen = t.dir.path() / "links.txt";
    t.window.setSaveDialogDriver([&](OPENFILENAMEW& dialog) {
        const wchar_t* types = dialog.lpstrFilter;
        std::wstring allTypes;
        while (types != nullptr && *types != L'\0') {
            allTypes += std::wstring(types) + L"|";
            types += wcslen(types) + 1;
        }
        openings.push_back({dialog.lpstrInitialDir ? dialog.lpstrInitialDir : L"", dialog.lpstrFile, allTypes,
                            dialog.lpstrDefExt ? dialog.lpstrDefExt : L"", dialog.Flags});
        chosen.wstring().copy(dialog.lpstrFile, dialog.nMaxFile - 1);
        dialog.lpstrFile[chosen.wstring().size()] = L'\0';
        return true;
    });
    click(t.window, win32window::kExportLinksButtonId);
    click(t.window, win32window::kExportLinksButtonId);
    ASSERT_EQ(openings.size(), 2u);
    EXPECT_EQ(fs::path(openings[0].folder), t.dir.path());
    EXPECT_EQ(openings[0].proposed, w("Tarnel导出网址"));
    EXPECT_EQ(openings[0].types, w("文本文件（*.txt）|*.txt|"));
    EXPECT_EQ(openings[0].extension, L"txt");
    EXPECT_NE(openings[0].flags & OFN_OVERWRITEPROMPT, 0u);
    EXPECT_NE(openings[0].flags & OFN_PATHMUSTEXIST, 0u);
    // The path confirmed last: its name, in its folder.
    EXPECT_EQ(fs::path(openings[1].folder) / openings[1].proposed, chosen) << "the path confirmed last";
    std::string everyLink;
    for (const Item& item : kItems)
        everyLink += gbk(item.link) + "\r\n";
    EXPECT_EQ(os::readWholeFile(chosen).value_or("<missing>"), everyLink);
}

} // namespace

namespace {

// A click on a column header as the list view reports it to its window.
void clickHeader(win32window::MainWindow& window, int column) {
    HWND list = window.control(win32window::kResultsListId);
    NMLISTVIEW click{};
    click.hdr.hwndFrom = list;
    click.hdr.idFrom = win32window::kResultsListId;
    click.hdr.code = LVN_COLUMNCLICK;
    // A column click concerns no row, hence -1; the column travels in iSubItem.
    click.iItem = -1;
    click.iSubItem = column;
    // Sent rather than posted, so the window has handled the click when this returns and the
    // checks can follow directly.
    SendMessageW(window.handle(), WM_NOTIFY, win32window::kResultsListId, reinterpret_cast<LPARAM>(&click));
}

// Gives HDF_SORTUP, HDF_SORTDOWN or 0 for a column without an arrow; the other format bits, such
// as the alignment, are masked off.
int sortArrow(win32window::MainWindow& window, int column) {
    HDITEMW item{};
    item.mask = HDI_FORMAT;
    Header_GetItem(ListView_GetHeader(window.control(win32window::kResultsListId)), column, &item);
    return item.fmt & (HDF_SORTUP | HDF_SORTDOWN);
}

TEST_F(FiltersExportWindowTest, HeaderClicksSortTheWholeRowsUpThenDown) {
    fillItems();
    clickHeader(t.window, 4); // 月支出佣金: 150, 50, 100, 199.5, (empty), 120
    // The order is by number, with the empty cell first: 50, 100, 120, 150, 199.5. Sorted as text,
    // "100" would come before "50".
    const std::vector<std::wstring> ascending = {w("夹克E"), w("夹克B"), w("夹克C"),
                                                 w("夹克F"), w("夹克A"), w("夹克D")};
    for (int row = 0; row < 6; ++row) {
        EXPECT_EQ(shownCell(t.window, row, 1), ascending[static_cast<std::size_t>(row)]) << row;
    }
    // Whole rows: 序号 and the link go with their title.
    EXPECT_EQ(shownCell(t.window, 1, 0), L"2");
    EXPECT_EQ(shownCell(t.window, 1, 9), w("http://item.example/?id=2&来源=高佣"));
    EXPECT_EQ(sortArrow(t.window, 4), HDF_SORTUP);
    clickHeader(t.window, 4);
    for (int row = 0; row < 6; ++row) {
        // No two values are equal, so the descending order is the exact mirror: row 0 shows
        // ascending[5], 夹克D with 199.5.
        EXPECT_EQ(shownCell(t.window, row, 1), ascending[static_cast<std::size_t>(5 - row)]) << row;
    }
    EXPECT_EQ(sortArrow(t.window, 4), HDF_SORTDOWN);
    // Another column starts ascending again, and the filters see the sorted rows.
    clickHeader(t.window, 0);
    // Only the column sorted last carries an arrow, so the old one must lose its own.
    EXPECT_EQ(sortArrow(t.window, 4), 0);
    EXPECT_EQ(sortArrow(t.window, 0), HDF_SORTUP);
    // Sorting by 序号 brings back the order of filling. The snapshot counts the first row as 1 and
    // has to follow the sort as the list does.
    EXPECT_EQ(t.state.snapshot.entry(1, 1), gbk("夹克A"));
}

} // namespace
