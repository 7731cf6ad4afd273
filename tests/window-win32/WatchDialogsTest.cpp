// 保存为定时采集… and 定时采集 in the Win32 window: the menu bar's commands, the real dialogs driven
// by window messages, the watch written into the program directory and given to Wine's Task
// Scheduler, then removed from the list with its task. The rules are tested once in window-core.
#include <filesystem>
#include <string>

#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include "WindowDriving.h"
#include "WindowFixture.h"
#include "os/WholeFile.h"
#include "watch/WatchFile.h"
#include "window-win32/WatchDialog.h"
#include "window-win32/WatchListDialog.h"
#include "window-win32/WideText.h"

namespace {

namespace fs = std::filesystem;
using win32test::gbk;
using win32test::w;

// One channel and no watch: the dialog has a channel to tick, and the watch counted later can only
// be the one saved here.
const std::string kWatches = "[channel.team]\nkind = \"webhook\"\nurl = \"http://127.0.0.1:9/hook\"\n";

// Does not return until a dialog opened by the command has closed, so for such commands it is
// called inside whileModal.
void command(win32window::MainWindow& window, UINT id) {
    SendMessageW(window.handle(), WM_COMMAND, MAKEWPARAM(id, 0), 0);
}

std::wstring textOf(HWND dialog, int id) {
    return win32window::windowText(GetDlgItem(dialog, id));
}

// Rows and columns count from 0. In the watch list, column 0 is the name, 1 the schedule and 3 the
// state of a run.
std::wstring cell(HWND table, int row, int column) {
    wchar_t text[256] = {};
    ListView_GetItemText(table, row, column, text, 256);
    return text;
}

// One watch goes through its whole life: saved from the main window, edited, run and removed in
// the list dialog. Each stage needs the one before it, and the texts seen inside the dialogs are
// kept in variables and mostly checked after they close.
TEST(WatchDialogsTest, SavedFromTheMenuBarListedThenRemovedWithItsTask) {
    win32test::TestWindow t;
    ASSERT_TRUE(os::writeWholeFile(watch::watchesFile(t.dir.path()), kWatches));
    // Typed in the main window, not in the dialog: the saved watch must take its keywords from
    // this box.
    win32test::type(t.window, results::Box::SearchKeywords, "夏装");
    bool okWasOff = false;
    std::wstring refusal, rulesRefusal;
    bool rulesOkWasOff = false;
    ASSERT_TRUE(win32test::whileModal([&] { command(t.window, win32window::kSaveWatchCommand); },
                                      [&](HWND dialog) {
                                          // Read before anything is typed, while the name and the
                                          // schedule are still missing.
                                          okWasOff = !IsWindowEnabled(GetDlgItem(dialog, IDOK));
                                          HWND schedule = GetDlgItem(dialog, win32window::kWatchScheduleBoxId);
                                          win32test::typeInto(GetDlgItem(dialog, win32window::kWatchNameBoxId),
                                                              w("夏装"));
                                          // Refused first, then replaced by "08:30", so the rules
                                          // box is tried with a valid name and schedule already in
                                          // place.
                                          win32test::typeInto(schedule, L"7h");
                                          refusal = textOf(dialog, win32window::kWatchScheduleReasonId);
                                          win32test::typeInto(schedule, L"08:30");
                                          HWND rules = GetDlgItem(dialog, win32window::kWatchAlertRulesBoxId);
                                          // Lacks the number that "price-down:10" has. As the
                                          // other boxes are valid by now, OK being off can only
                                          // come from this one.
                                          win32test::typeInto(rules, L"price-down");
                                          rulesRefusal = textOf(dialog, win32window::kWatchAlertRulesReasonId);
                                          rulesOkWasOff = !IsWindowEnabled(GetDlgItem(dialog, IDOK));
                                          win32test::typeInto(rules, L"price-down:10 new");
                                          // The first channel is the only one in kWatches, so
                                          // ticking it must save `notify` as "team".
                                          win32test::click(GetDlgItem(dialog, win32window::kWatchFirstChannelId));
                                          win32test::click(GetDlgItem(dialog, IDOK));
                                      }));
    EXPECT_TRUE(okWasOff);
    // Only the start of the message is compared; rfind from position 0 gives 0 just when the text
    // begins with it.
    EXPECT_EQ(refusal.rfind(w("定时无效"), 0), 0u);
    EXPECT_EQ(rulesRefusal.rfind(w("提醒规则“price-down”无效"), 0), 0u) << win32window::toCoreText(rulesRefusal);
    EXPECT_TRUE(rulesOkWasOff);
    EXPECT_EQ(t.window.statusText(0).rfind(w("已保存定时采集“夏装”（每天 08:30）"), 0), 0u)
        << win32window::toCoreText(t.window.statusText(0));
    EXPECT_NE(t.window.statusText(0).find(w("已在任务计划程序中创建任务“Kestrava watch 夏装”")), std::wstring::npos)
        << "Wine's schtasks took the task's XML";
    const watch::WatchesFile saved = watch::readWatchesFile(watch::watchesFile(t.dir.path()));
    ASSERT_EQ(saved.watches.size(), 1u);
    EXPECT_EQ(saved.watches[0].keywords, std::vector<std::string>{gbk("夏装")});
    EXPECT_EQ(saved.watches[0].notify, std::vector<std::string>{"team"});
    // The box's text is split at the space: "price-down:10 new" becomes two rules.
    EXPECT_EQ(saved.watches[0].alertRules, (std::vector<std::string>{"price-down:10", "new"}));

    // No such program: 立即运行's end comes back through the window's messages all the same.
    t.window.session().setCollectProgram(t.dir.path() / "no-such-program.exe");
    std::wstring name, schedule, editedRules, edited, running, ran, asked;
    bool editOnlyWithASelection = false;
    ASSERT_TRUE(win32test::whileModal(
        [&] { command(t.window, win32window::kWatchesCommand); },
        [&](HWND dialog) {
            HWND table = GetDlgItem(dialog, win32window::kWatchListId);
            name = cell(table, 0, 0);
            schedule = cell(table, 0, 1);
            editOnlyWithASelection = !IsWindowEnabled(GetDlgItem(dialog, win32window::kWatchEditButtonId));
            ListView_SetItemState(table, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
            // Combined with the earlier reading, so the flag stays true only if the button was off
            // without a selection and is on with one.
            editOnlyWithASelection =
                editOnlyWithASelection && IsWindowEnabled(GetDlgItem(dialog, win32window::kWatchEditButtonId));
            // The edit form is modal over the list dialog, which is itself being driven, so this
            // whileModal nests in the outer one. The click returns once the form has closed.
            win32test::whileModal([&] { win32test::click(GetDlgItem(dialog, win32window::kWatchEditButtonId)); },
                                  [&](HWND form) {
                                      // The two saved rules come back joined by a space, just as
                                      // they were typed.
                                      editedRules = textOf(form, win32window::kWatchAlertRulesBoxId);
                                      win32test::typeInto(GetDlgItem(form, win32window::kWatchScheduleBoxId), L"30m");
                                      win32test::click(GetDlgItem(form, IDOK));
                                  });
            // The table must show the edit without being reopened: "30m" reads 每 30 分钟.
            edited = cell(table, 0, 1);
            win32test::click(GetDlgItem(dialog, win32window::kWatchRunButtonId));
            // Read before any message is pumped: the run's end arrives as a message and could
            // already have replaced this text.
            running = cell(table, 0, 3);
            // The run button is off during a run, so its coming back on marks the end, and only
            // then is the message read.
            win32test::pumpUntil([&] { return IsWindowEnabled(GetDlgItem(dialog, win32window::kWatchRunButtonId)); });
            ran = textOf(dialog, win32window::kWatchMessageId);
            // 删除 asks in a message box first; yes.
            win32test::whileModal([&] { win32test::click(GetDlgItem(dialog, win32window::kWatchRemoveButtonId)); },
                                  [&](HWND box) {
                                      // The message box's text (its static of id 0xFFFF).
                                      asked = textOf(box, 0xFFFF);
                                      // The message box blocks the click on 删除 until it is
                                      // answered, hence another nested whileModal.
                                      win32test::click(GetDlgItem(box, IDYES));
                                  });
            EXPECT_EQ(ListView_GetItemCount(table), 0);
            EXPECT_EQ(textOf(dialog, win32window::kWatchMessageId).rfind(w("已删除定时采集“夏装”"), 0), 0u);
            win32test::click(GetDlgItem(dialog, win32window::kWatchCloseButtonId));
        }));
    EXPECT_EQ(name, w("夏装"));
    EXPECT_EQ(schedule, w("每天 08:30"));
    EXPECT_TRUE(editOnlyWithASelection);
    EXPECT_EQ(editedRules, L"price-down:10 new");
    EXPECT_EQ(edited, w("每 30 分钟"));
    EXPECT_EQ(running, w("正在运行…"));
    EXPECT_EQ(ran.rfind(w("无法启动"), 0), 0u) << win32window::toCoreText(ran);
    EXPECT_NE(asked.find(w("删除定时采集“夏装”")), std::wstring::npos);
    const watch::WatchesFile removed = watch::readWatchesFile(watch::watchesFile(t.dir.path()));
    EXPECT_TRUE(removed.watches.empty());
    // Removing a watch takes only the watch out of the file; the channel it notified stays.
    EXPECT_EQ(removed.channels.size(), 1u);
}

} // namespace
