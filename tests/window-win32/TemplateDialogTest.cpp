// 文案模板 in the Win32 window: the menu bar's command opens it over the selected row, typing
// into its boxes (WM_CHAR) shows the preview and the refusal beside the text, 保存并设为默认 writes
// data/templates.toml. The rules themselves are the model's (window-core's TemplateEditorModelTest).
#include "window-win32/TemplateDialog.h"

#include <commctrl.h>

#include <string>

#include <gtest/gtest.h>

#include "WindowDriving.h"
#include "WindowFixture.h"
#include "posts/TemplateFile.h"
#include "window-win32/WideText.h"

namespace {

using win32test::TestWindow;
using win32test::w;

std::wstring textOf(HWND dialog, int id) {
    return win32window::windowText(GetDlgItem(dialog, id));
}

// With nothing picked the index is CB_ERR, the text request fails and the answer is an empty
// string. CB_GETLBTEXT takes no buffer size, so an entry must fit in 127 characters and its
// terminator.
std::wstring pickedEntry(HWND dialog) {
    HWND picker = GetDlgItem(dialog, win32window::kTemplatePickerId);
    const auto index = SendMessageW(picker, CB_GETCURSEL, 0, 0);
    wchar_t entry[128] = {};
    SendMessageW(picker, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(entry));
    return entry;
}

TEST(TemplateDialogTest, TheMenuOpensItOverTheSelectedRowAndItSavesWhatIsTyped) {
    TestWindow t;
    ASSERT_TRUE(t.window.port().withList([](results::ResultsList& list) {
        list.appendFilledRow(
            {"1", win32test::gbk("夹克"), "1", "2", "3", "20", "99.00", "10", "30.00", "http://item/1"});
        list.appendFilledRow(
            {"2", win32test::gbk("围巾"), "1", "2", "3", "20", "59.00", "5", "20.00", "http://item/2"});
    }));
    // The list view has to show both rows before one can be selected, so messages are pumped until
    // it does.
    ASSERT_TRUE(win32test::pumpUntil([&] { return win32test::shownRowCount(t.window) == 2; }));
    HWND list = t.window.control(win32window::kResultsListId);
    // The second row is selected, so a dialog that simply previewed the first one would show 夹克
    // and fail.
    ListView_SetItemState(list, 1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);

    std::wstring title;
    // SendMessageW does not return while the modal dialog is open, so the dialog is driven from
    // the second callback.
    const bool driven = win32test::whileModal(
        [&] { SendMessageW(t.window.handle(), WM_COMMAND, MAKEWPARAM(win32window::kTemplatesCommand, 0), 0); },
        [&](HWND dialog) {
            wchar_t caption[64] = {};
            GetWindowTextW(dialog, caption, 64);
            title = caption;
            // Without a templates file: the built-in one, previewing the selected row.
            EXPECT_EQ(pickedEntry(dialog), w("内置默认模板"));
            EXPECT_EQ(textOf(dialog, win32window::kTemplatePreviewId),
                      w("围巾\r\n单价：59.00元　佣金：5元（20.00%）\r\nhttp://item/2\r\n"));
            HWND saveDefault = GetDlgItem(dialog, win32window::kTemplateSaveDefaultId);
            // Saving is off at first; it is checked again once there is a valid text and a name.
            EXPECT_FALSE(IsWindowEnabled(saveDefault));

            HWND text = GetDlgItem(dialog, win32window::kTemplateTextId);
            win32test::typeInto(text, w("{价格}"));
            // The position counts from 1 and points at the field's opening brace. A refused text
            // also empties the preview.
            EXPECT_EQ(textOf(dialog, win32window::kTemplateProblemId), w("第1行第1字：未知字段“{价格}”"));
            EXPECT_EQ(textOf(dialog, win32window::kTemplatePreviewId), L"");
            win32test::typeInto(text, w("{序号}）{标题} {单价}元"));
            EXPECT_EQ(textOf(dialog, win32window::kTemplateProblemId), L"");
            // {序号} counts the posts made, not the rows of the list: the selected row's own number
            // is "2", yet its post starts with 1.
            EXPECT_EQ(textOf(dialog, win32window::kTemplatePreviewId), w("1）围巾 59.00元\r\n"));
            win32test::typeInto(GetDlgItem(dialog, win32window::kTemplateNameId), w("群发"));
            EXPECT_TRUE(IsWindowEnabled(saveDefault));
            win32test::click(saveDefault);
            // Saving leaves the dialog open, with the new template picked and marked as the
            // default.
            EXPECT_EQ(pickedEntry(dialog), w("群发（默认）"));
            // rfind from position 0 equal to 0 means "starts with"; what follows the prefix is
            // left unchecked.
            EXPECT_EQ(textOf(dialog, win32window::kTemplateOutcomeId).rfind(w("已保存到 "), 0), 0u);
            win32test::click(GetDlgItem(dialog, IDCANCEL));
        });
    ASSERT_TRUE(driven);
    EXPECT_EQ(title, w("文案模板"));
    const posts::TemplateFileReading reading = posts::readTemplateFile(posts::templatesFile(t.dir.path()));
    // One template only: the built-in one shown at the start is not written to the file.
    ASSERT_EQ(reading.templates.size(), 1u);
    EXPECT_TRUE(reading.templates[0].isDefault);
    EXPECT_EQ(reading.templates[0].text, win32test::gbk("{序号}）{标题} {单价}元"));
}

} // namespace
