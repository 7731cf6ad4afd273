// 设置… as the Win32 window opens it: a real modal dialog driven by window messages.
#include "window-win32/SettingsDialog.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "WindowDriving.h"
#include "settings/Settings.h"
#include "text/Codepage.h"
#include "window-win32/WideText.h"

namespace {

using settings::Key;
using win32test::wide;
using win32window::settingsBoxId;
using win32window::settingsReasonId;

// Each test gets its own top window as owner, and run() opens the modal dialog over it. The call
// that opens the dialog returns only once the dialog has ended, so all typing and checking happens
// inside the `drive` callback, which closes the dialog itself with OK or Cancel.
class SettingsDialogTest : public ::testing::Test {
protected:
    void SetUp() override { m_owner = win32test::makeTopWindow(); }
    void TearDown() override { DestroyWindow(m_owner); }

    // Opens the dialog over the owner with `current`, runs `drive` on it, answers what it gave.
    std::optional<settings::Settings> run(const settings::Settings& current, const std::function<void(HWND)>& drive) {
        // Stays empty unless the dialog is ended with OK, so the tests read an empty answer as
        // cancelled.
        std::optional<settings::Settings> answer;
        const bool driven =
            win32test::whileModal([&] { answer = win32window::runSettingsDialog(m_owner, current); }, drive);
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which this function
        // cannot do.
        EXPECT_TRUE(driven);
        return answer;
    }

    HWND m_owner = nullptr;
};

std::wstring textOf(HWND dialog, int id) {
    return win32window::windowText(GetDlgItem(dialog, id));
}

// A missing button also reads as disabled, since IsWindowEnabled gives FALSE for a null handle.
bool okEnabled(HWND dialog) {
    return IsWindowEnabled(GetDlgItem(dialog, IDOK)) != FALSE;
}

TEST_F(SettingsDialogTest, OpensWithTheCurrentValuesAndTheirCaptions) {
    settings::Settings current = settings::defaults();
    current.pace.intervalMs = 1500;
    // Settings hold their text in GBK, while the literals here are UTF-8 and the controls hold
    // UTF-16, hence the conversion on each side of a comparison.
    current.proxy.user = text::gbk("用户");
    current.proxy.password = "secret";
    // On by default, so a dialog filled from the defaults instead of `current` would fail the
    // check of this switch.
    current.history.keep = false;
    run(current, [&](HWND dialog) {
        EXPECT_EQ(win32window::windowText(dialog), wide("设置"));
        for (const Key key : settings::kKeys) {
            // A switch is a check box that carries its caption as its own window text. The other
            // kinds have a box for the value and a separate reason text, which must start empty.
            if (settings::keyInfo(key).kind == settings::Kind::Switch) {
                HWND check = GetDlgItem(dialog, settingsBoxId(key));
                EXPECT_EQ(win32window::windowText(check), win32window::fromCoreText(settings::keyCaption(key)));
                EXPECT_EQ(SendMessageW(check, BM_GETCHECK, 0, 0),
                          settings::valueText(current, key) == "true" ? BST_CHECKED : BST_UNCHECKED)
                    << settings::keyPath(key);
            } else {
                EXPECT_EQ(textOf(dialog, settingsBoxId(key)),
                          win32window::fromCoreText(settings::valueText(current, key)))
                    << settings::keyPath(key);
                EXPECT_EQ(textOf(dialog, settingsReasonId(key)), L"") << settings::keyPath(key);
            }
        }
        // The password is there but not shown.
        HWND password = GetDlgItem(dialog, win32window::kProxyPasswordBoxId);
        // ES_PASSWORD changes only what is drawn. The window text stays the real password, which
        // is why the next check can read it.
        EXPECT_TRUE(GetWindowLongPtrW(password, GWL_STYLE) & ES_PASSWORD);
        EXPECT_EQ(win32window::windowText(password), L"secret");
        EXPECT_TRUE(okEnabled(dialog));
        win32test::click(GetDlgItem(dialog, IDCANCEL));
    });
}

// The refusals themselves are the form's (window-core's SettingsFormTest); this shows that typing
// reaches it and the dialog shows what it says.
TEST_F(SettingsDialogTest, ARefusedValueShowsItsReasonAndKeepsOkOffUntilFixed) {
    const settings::Settings current = settings::defaults();
    const Key key = Key::Retries;
    const char* typed = "11"; // above its most
    const std::optional<settings::Settings> answer = run(current, [&](HWND dialog) {
        HWND box = GetDlgItem(dialog, settingsBoxId(key));
        win32test::typeInto(box, wide(typed));
        // The expected reason comes from the rule itself, so its wording is not repeated here.
        // Were "11" ever accepted, both texts would be empty and match, which the assertion after
        // this rules out.
        const std::string reason = settings::problemWith(key, text::gbk(typed));
        ASSERT_FALSE(reason.empty());
        EXPECT_EQ(textOf(dialog, settingsReasonId(key)), win32window::fromCoreText(reason));
        EXPECT_FALSE(okEnabled(dialog));
        // Neither a click nor Enter takes a refused value.
        win32test::click(GetDlgItem(dialog, IDOK));
        // Sent straight to the dialog, this does not pass through the disabled button, so the
        // dialog's own handling of IDOK has to refuse the value.
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        ASSERT_TRUE(IsWindow(dialog));
        // The value it had before is accepted again.
        win32test::typeInto(box, win32window::fromCoreText(settings::valueText(current, key)));
        EXPECT_EQ(textOf(dialog, settingsReasonId(key)), L"");
        EXPECT_TRUE(okEnabled(dialog));
        win32test::click(GetDlgItem(dialog, IDCANCEL));
    });
    EXPECT_FALSE(answer.has_value());
}

// What the form answers for each value is the form's; here each kind of control reaches it: a
// text box (Chinese typed), the password box and a switch.
TEST_F(SettingsDialogTest, ValuesTypedComeBackWithThePassword) {
    const std::optional<settings::Settings> answer = run(settings::defaults(), [&](HWND dialog) {
        win32test::typeInto(GetDlgItem(dialog, settingsBoxId(Key::IntervalMs)), wide("1500"));
        win32test::typeInto(GetDlgItem(dialog, settingsBoxId(Key::ProxyUser)), wide("代理人"));
        win32test::typeInto(GetDlgItem(dialog, win32window::kProxyPasswordBoxId), wide("密码pw"));
        win32test::click(GetDlgItem(dialog, settingsBoxId(Key::HistoryKeep))); // on -> off
        EXPECT_TRUE(okEnabled(dialog));
        win32test::click(GetDlgItem(dialog, IDOK));
    });
    ASSERT_TRUE(answer.has_value());
    // Starting from the defaults and comparing every key also shows that the boxes nobody touched
    // come back unchanged.
    settings::Settings expected = settings::defaults();
    expected.pace.intervalMs = 1500;
    expected.proxy.user = text::gbk("代理人");
    expected.proxy.password = text::gbk("密码pw");
    expected.history.keep = false;
    for (const Key key : settings::kKeys)
        EXPECT_EQ(settings::valueText(*answer, key), settings::valueText(expected, key)) << settings::keyPath(key);
    // The password box has an id of its own instead of one made from a key, so its value is
    // compared directly as a field.
    EXPECT_EQ(answer->proxy.password, expected.proxy.password);
}

// The layout is measured three times: before the refusal, with the reason shown, and after the box
// is emptied. The dialog may grow only downwards and must return to its first height.
TEST_F(SettingsDialogTest, ALongReasonWrapsUnderItsBoxAndTheDialogKeepsItsWidth) {
    run(settings::defaults(), [&](HWND dialog) {
        RECT before{};
        // A client rectangle starts at 0,0, so `right` and `bottom` are the width and height
        // compared below.
        GetClientRect(dialog, &before);
        HWND box = GetDlgItem(dialog, settingsBoxId(Key::ProxyUrl));
        HWND reason = GetDlgItem(dialog, settingsReasonId(Key::ProxyUrl));
        win32test::typeInto(box, wide("http://bob:pw@p.test:3128"));
        // Only one word of the reason is looked for, so the rest of its wording can change without
        // breaking this test.
        EXPECT_NE(textOf(dialog, settingsReasonId(Key::ProxyUrl)).find(L"KESTRAVA_PROXY_PASSWORD"), std::wstring::npos);
        EXPECT_TRUE(IsWindowVisible(reason));
        RECT after{};
        GetClientRect(dialog, &after);
        EXPECT_EQ(after.right, before.right);
        EXPECT_GT(after.bottom, before.bottom);
        RECT boxPlace{};
        RECT reasonPlace{};
        GetWindowRect(box, &boxPlace);
        GetWindowRect(reason, &reasonPlace);
        // GetWindowRect answers in screen coordinates. A RECT is two POINTs in a row, so mapping 2
        // points from the screen (null) to the dialog converts all four edges.
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&boxPlace), 2);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&reasonPlace), 2);
        // The reason may begin up to 4 pixels above the box's lower edge: with the box ending at
        // 200, a top of 196 passes and 195 fails.
        EXPECT_GE(reasonPlace.top, boxPlace.bottom - 4);
        EXPECT_LE(reasonPlace.right, after.right);
        // More than one line of the dialog's font.
        TEXTMETRICW metrics{};
        HDC dc = GetDC(reason);
        // A fresh device context has the system font selected, so the control's own font must go
        // in before measuring. The old one is put back before the context is released.
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(reason, WM_GETFONT, 0, 0)));
        GetTextMetricsW(dc, &metrics);
        SelectObject(dc, old);
        ReleaseDC(reason, dc);
        // tmHeight is the height of one line, so a reason that did not wrap would be about that
        // high and fail here.
        EXPECT_GT(reasonPlace.bottom - reasonPlace.top, metrics.tmHeight);
        // The buttons stay below it, within the dialog.
        RECT okPlace{};
        GetWindowRect(GetDlgItem(dialog, IDOK), &okPlace);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&okPlace), 2);
        EXPECT_GE(okPlace.top, reasonPlace.bottom);
        EXPECT_LE(okPlace.bottom, after.bottom);
        // Fixed, the reason goes and the dialog is as it was.
        win32test::typeInto(box, L"");
        EXPECT_FALSE(IsWindowVisible(reason));
        GetClientRect(dialog, &after);
        EXPECT_EQ(after.bottom, before.bottom);
        win32test::click(GetDlgItem(dialog, IDCANCEL));
    });
}

TEST_F(SettingsDialogTest, TheCookieFileIsPickedWithTheButtonBesideItsBox) {
    std::wstring offered;
    const std::wstring picked = L"C:\\cookies\\站点.txt";
    win32window::setSettingsFileChooserDriver([&](OPENFILENAMEW& chooser) {
        // The filter is a list of strings separated by nulls. Assigning it stops at the first
        // null, so `offered` gets only the first description.
        offered = chooser.lpstrFilter;
        picked.copy(chooser.lpstrFile, chooser.nMaxFile - 1);
        // wstring::copy writes no terminator, so it is added here; the `- 1` above leaves room for
        // it.
        chooser.lpstrFile[picked.size()] = L'\0';
        return true;
    });
    const std::optional<settings::Settings> answer = run(settings::defaults(), [&](HWND dialog) {
        // Only a key whose value is a file gets the button; for the user agent there is no such
        // control.
        EXPECT_EQ(GetDlgItem(dialog, win32window::settingsChooseId(Key::UserAgent)), nullptr);
        HWND choose = GetDlgItem(dialog, win32window::settingsChooseId(Key::CookiesFile));
        ASSERT_NE(choose, nullptr);
        EXPECT_EQ(win32window::windowText(choose), wide("选择…"));
        win32test::click(choose);
        EXPECT_EQ(textOf(dialog, settingsBoxId(Key::CookiesFile)), picked);
        win32test::click(GetDlgItem(dialog, IDOK));
    });
    // The driver refers to this test's local variables and is set outside the fixture, so it must
    // be removed before they go out of scope.
    win32window::setSettingsFileChooserDriver({});
    EXPECT_EQ(offered, wide("Cookie 文件（*.txt）"));
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->identity.cookiesFile, text::gbk("C:\\cookies\\站点.txt"));
}

TEST_F(SettingsDialogTest, EscapeCancels) {
    settings::Settings current = settings::defaults();
    const std::optional<settings::Settings> answer = run(current, [&](HWND dialog) {
        // A changed value is typed first, so the empty answer shows that cancelling drops it.
        win32test::typeInto(GetDlgItem(dialog, settingsBoxId(Key::Retries)), L"5");
        // The dialog manager turns Escape into this very command, IDCANCEL.
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    EXPECT_FALSE(answer.has_value());
}

} // namespace
