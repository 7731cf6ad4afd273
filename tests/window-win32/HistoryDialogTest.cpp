// 采集记录… in the Win32 window: the real dialog over a real history file in a temporary program
// directory, driven by window messages.
#include "window-win32/HistoryDialog.h"

#include <commctrl.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "WindowDriving.h"
#include "history/HistoryStore.h"
#include "history/HistoryTexts.h"
#include "history/RunDiff.h"
#include "os/WholeFile.h"
#include "support/MarkedHistory.h"
#include "support/OlderHistory.h"
#include "support/TempDir.h"
#include "support/TwoRunHistory.h"
#include "text/Codepage.h"
#include "window-win32/WideText.h"

namespace {

namespace fs = std::filesystem;

class HistoryDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES};
        InitCommonControlsEx(&controls);
        fs::create_directory(m_dir.path() / "data");
        ASSERT_TRUE(testsupport::writeTwoRunHistory(history::historyFile(m_dir.path())));
        m_owner = win32test::makeTopWindow();
    }

    // Also runs when a fatal assertion ended SetUp early; m_owner is then still null and
    // DestroyWindow simply fails.
    void TearDown() override { DestroyWindow(m_owner); }

    // Text longer than 511 characters would come back cut, since the buffer also holds the
    // terminating zero.
    static std::wstring cellOf(HWND table, int row, int column) {
        wchar_t text[512] = {};
        ListView_GetItemText(table, row, column, text, 512);
        return text;
    }

    static void selectRows(HWND table, const std::vector<int>& rows) {
        // Index -1 addresses every item, so the old selection is cleared first and the rows given
        // become the whole selection.
        ListView_SetItemState(table, -1, 0, LVIS_SELECTED);
        for (const int row : rows)
            ListView_SetItemState(table, row, LVIS_SELECTED, LVIS_SELECTED);
    }

    testsupport::TempDir m_dir;
    HWND m_owner = nullptr;
};

TEST_F(HistoryDialogTest, ListsComparesAndLoadsRuns) {
    std::vector<std::int64_t> loadedRuns;
    std::vector<history::RecordedRow> loadedRows;
    const auto load = [&](std::int64_t run, std::vector<history::RecordedRow> rows) {
        loadedRuns.push_back(run);
        loadedRows = std::move(rows);
        return true;
    };
    const bool driven = win32test::whileModal(
        [&] { win32window::openHistoryDialog(m_owner, m_dir.path(), L"", load); },
        [&](HWND dialog) {
            EXPECT_EQ(win32window::windowText(dialog), win32test::wide("采集记录"));
            HWND runs = GetDlgItem(dialog, win32window::kHistoryRunsListId);
            HWND message = GetDlgItem(dialog, win32window::kHistoryMessageId);
            ASSERT_EQ(ListView_GetItemCount(runs), 2);
            // Each run's cells as every window lists them.
            history::HistoryStore reader;
            ASSERT_TRUE(reader.open(history::historyFile(m_dir.path()), false).opened());
            const auto summaries = reader.runs();
            ASSERT_TRUE(summaries && summaries->size() == 2);
            for (int row = 0; row < 2; ++row) {
                const std::vector<std::string> cells =
                    history::runTableCells((*summaries)[static_cast<std::size_t>(row)]);
                for (std::size_t column = 0; column < cells.size(); ++column)
                    EXPECT_EQ(cellOf(runs, row, static_cast<int>(column)), win32window::fromCoreText(cells[column]))
                        << row << "," << column;
            }

            // Every column shows its caption and its cells whole (none cut to "…").
            const auto shownWhole = [](HWND table) {
                HWND header = ListView_GetHeader(table);
                for (int column = 0; column < Header_GetItemCount(header); ++column) {
                    wchar_t caption[256] = {};
                    LVCOLUMNW entry{};
                    entry.mask = LVCF_TEXT;
                    entry.pszText = caption;
                    entry.cchTextMax = 256;
                    ListView_GetColumn(table, column, &entry);
                    const int width = ListView_GetColumnWidth(table, column);
                    EXPECT_GE(width, ListView_GetStringWidth(table, caption) + 12) << column;
                    for (int row = 0; row < ListView_GetItemCount(table); ++row)
                        EXPECT_GE(width, ListView_GetStringWidth(table, cellOf(table, row, column).c_str()) + 12)
                            << row << "," << column;
                }
            };
            shownWhole(runs);

            // The selection rules are the model's (window-core's HistoryDialogModelTest): here a
            // click with the selection the model wants, and once one it refuses, reach it.
            selectRows(runs, {0, 1});
            win32test::click(GetDlgItem(dialog, win32window::kHistoryCompareButtonId));
            HWND diff = GetDlgItem(dialog, win32window::kHistoryDiffListId);
            // The comparison's cells as the model gives them: id=1 changed (单价 99 -> 89), first.
            ASSERT_EQ(ListView_GetItemCount(diff), 4);
            EXPECT_EQ(cellOf(diff, 0, 0), win32test::wide("有变化"));
            EXPECT_EQ(cellOf(diff, 0, 5), win32test::wide("99 → 89")); // 单价, the third compared column
            EXPECT_EQ(win32window::windowText(message), win32window::fromCoreText(history::comparedText(1, 2, 4)));
            shownWhole(diff);

            // Load takes one run.
            win32test::click(GetDlgItem(dialog, win32window::kHistoryLoadButtonId));
            EXPECT_EQ(win32window::windowText(message), win32window::fromCoreText(history::chooseOneRunText()));
            EXPECT_TRUE(loadedRuns.empty());
            selectRows(runs, {1});
            win32test::click(GetDlgItem(dialog, win32window::kHistoryLoadButtonId));
            EXPECT_EQ(win32window::windowText(message), win32window::fromCoreText(history::loadedText(2, 3)));
            win32test::click(GetDlgItem(dialog, win32window::kHistoryCloseButtonId));
        });
    EXPECT_TRUE(driven);
    ASSERT_EQ(loadedRuns, std::vector<std::int64_t>{2});
    ASSERT_EQ(loadedRows.size(), 3u);
    EXPECT_EQ(loadedRows[1].cells[results::kTitleColumn], text::gbk("夹克C"));
    EXPECT_EQ(loadedRows[2].cells[results::kLinkColumn], "http://item.example/?id=4");
}

TEST_F(HistoryDialogTest, AProblemIsSaidAndALoadDuringARunIsRefused) {
    const std::wstring problem = win32test::wide("设置中已关闭采集记录。");
    std::wstring said;
    std::wstring afterLoad;
    const bool driven = win32test::whileModal(
        [&] {
            win32window::openHistoryDialog(m_owner, m_dir.path(), problem,
                                           [](std::int64_t, std::vector<history::RecordedRow>) { return false; });
        },
        [&](HWND dialog) {
            said = win32window::windowText(GetDlgItem(dialog, win32window::kHistoryMessageId));
            HWND runs = GetDlgItem(dialog, win32window::kHistoryRunsListId);
            selectRows(runs, {0});
            win32test::click(GetDlgItem(dialog, win32window::kHistoryLoadButtonId));
            afterLoad = win32window::windowText(GetDlgItem(dialog, win32window::kHistoryMessageId));
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        });
    EXPECT_TRUE(driven);
    EXPECT_EQ(said, problem);
    EXPECT_EQ(afterLoad, win32window::fromCoreText(history::loadWhileRunningText()));
}

TEST_F(HistoryDialogTest, AnOlderHistoryIsLeftForTheNextRunAndSaidSo) {
    // The dialog reads on the window's thread: a history of the previous layout, which could take
    // a while to bring up to date, is left as it is.
    const fs::path file = history::historyFile(m_dir.path());
    for (const char* suffix : {"", "-wal", "-shm"})
        fs::remove(file.string() + suffix);
    ASSERT_TRUE(testsupport::writeOlderHistory(file));
    const auto before = os::readWholeFile(file);
    ASSERT_TRUE(before);
    std::wstring said;
    int listed = -1;
    const bool driven = win32test::whileModal(
        [&] {
            win32window::openHistoryDialog(m_owner, m_dir.path(), L"",
                                           [](std::int64_t, std::vector<history::RecordedRow>) { return false; });
        },
        [&](HWND dialog) {
            said = win32window::windowText(GetDlgItem(dialog, win32window::kHistoryMessageId));
            listed = ListView_GetItemCount(GetDlgItem(dialog, win32window::kHistoryRunsListId));
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        });
    EXPECT_TRUE(driven);
    EXPECT_NE(said.find(win32test::wide("下次采集时会把它更新")), std::wstring::npos);
    EXPECT_EQ(listed, 0);
    EXPECT_EQ(os::readWholeFile(file), before);
}

// The alerts of the last run below the comparison, then those of the run selected.
TEST_F(HistoryDialogTest, ShowsTheAlertsOfTheLastRunThenOfTheSelectedRun) {
    testsupport::TempDir dir;
    const auto numbers = testsupport::writeMarkedHistory(dir.path(), testsupport::nowMs());
    ASSERT_TRUE(numbers);
    const auto alertOf = [](const char* id, const char* before, const char* after) {
        return std::vector<std::wstring>{L"price-down:10", win32test::wide(testsupport::markedItemLink(id).c_str()),
                                         win32test::wide("商品 ") + win32test::wide(id), win32test::wide(before),
                                         win32test::wide(after)};
    };
    const auto rowsOf = [](HWND table) {
        std::vector<std::vector<std::wstring>> rows;
        for (int row = 0; row < ListView_GetItemCount(table); ++row) {
            std::vector<std::wstring> cells;
            for (int column = 0; column < 5; ++column)
                cells.push_back(cellOf(table, row, column));
            rows.push_back(cells);
        }
        return rows;
    };
    const bool driven = win32test::whileModal(
        [&] { win32window::openHistoryDialog(m_owner, dir.path(), L"", {}); },
        [&](HWND dialog) {
            HWND runs = GetDlgItem(dialog, win32window::kHistoryRunsListId);
            HWND alerts = GetDlgItem(dialog, win32window::kHistoryAlertsListId);
            HWND caption = GetDlgItem(dialog, win32window::kHistoryAlertsCaptionId);
            ASSERT_TRUE(alerts != nullptr && caption != nullptr);
            EXPECT_EQ(rowsOf(alerts), (std::vector<std::vector<std::wstring>>{alertOf("c", "30", "20")}));
            EXPECT_EQ(win32window::windowText(caption), win32test::wide("第 3 次采集的提醒：1 条"));
            // Selecting the second run (the list tells the dialog as a click would).
            selectRows(runs, {1});
            EXPECT_EQ(rowsOf(alerts), (std::vector<std::vector<std::wstring>>{alertOf("a", "100", "80")}));
            EXPECT_EQ(win32window::windowText(caption),
                      win32window::fromCoreText(history::runAlertsText((*numbers)[1], 1)));
            selectRows(runs, {0});
            EXPECT_EQ(ListView_GetItemCount(alerts), 0);
            PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(win32window::kHistoryCloseButtonId, BN_CLICKED), 0);
        });
    EXPECT_TRUE(driven);
}

} // namespace
