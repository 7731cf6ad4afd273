/*
 * Builds a modal form from the list of setting keys, checks it on every edit and returns the
 * entered values. create() lays out one row per key, with the password row after the proxy user.
 * Each EN_CHANGE runs check(), which updates the reason labels and the 确定 button. A click on 确定
 * checks once more, stores the result in `chosen` and ends the dialog, after which
 * runSettingsDialog() hands it on.
 */
#include "window-win32/SettingsDialog.h"

#include <array>

#include "window-win32/ModalDialog.h"
#include "window-win32/WideText.h"

namespace win32window {
namespace {

// create() places the controls with these sizes and runSettingsDialog() computes the window from
// them, so a change in the layout must be made in both.
constexpr int kRowHeight = 30;
constexpr int kMargin = 12;
constexpr int kCaptionWidth = 230;
constexpr int kBoxWidth = 320;
constexpr int kReasonWidth = 330;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 26;

// The key's number serves as an index into m_reasons, so it must be below the number of keys.
std::size_t indexOf(settings::Key key) {
    return static_cast<std::size_t>(key);
}

bool isSwitch(settings::Key key) {
    return settings::keyInfo(key).kind == settings::Kind::Switch;
}

class SettingsDialog : public ModalDialog {
public:
    explicit SettingsDialog(const settings::Settings& current) : m_current(current) {}

    std::optional<settings::Settings> chosen;

    static int rowCount() { return static_cast<int>(settings::kKeys.size()) + 1; } // the keys and the password

protected:
    void create(HWND) override {
        int y = kMargin;
        const int boxX = kMargin + kCaptionWidth + 8;
        const int reasonX = boxX + kBoxWidth + 8;
        for (const settings::Key key : settings::kKeys) {
            const std::wstring caption = fromCoreText(settings::keyCaption(key));
            if (isSwitch(key)) {
                // A switch carries its caption itself and cannot be refused: it gets no reason
                // label, and its entry in m_reasons stays null.
                HWND check = addControl(L"BUTTON", caption, WS_TABSTOP | BS_AUTOCHECKBOX, settingsBoxId(key), boxX,
                                        y + 2, kBoxWidth, 22);
                SendMessageW(check, BM_SETCHECK, settings::valueText(m_current, key) == "true" ? BST_CHECKED : 0, 0);
            } else {
                addControl(L"STATIC", caption, SS_LEFT | SS_CENTERIMAGE, -1, kMargin, y, kCaptionWidth, 24);
                addControl(L"EDIT", fromCoreText(settings::valueText(m_current, key)),
                           WS_TABSTOP | ES_AUTOHSCROLL | ES_LEFT, settingsBoxId(key), boxX, y, kBoxWidth, 24,
                           WS_EX_CLIENTEDGE);
                m_reasons[indexOf(key)] = addControl(L"STATIC", L"", SS_LEFT | SS_CENTERIMAGE | SS_NOPREFIX,
                                                     settingsReasonId(key), reasonX, y, kReasonWidth, 24);
            }
            y += kRowHeight;
            if (key == settings::Key::ProxyUser) {
                addControl(L"STATIC", fromCoreText(settings::proxyPasswordCaption()), SS_LEFT | SS_CENTERIMAGE, -1,
                           kMargin, y, kCaptionWidth, 24);
                addControl(L"EDIT", fromCoreText(m_current.proxy.password), WS_TABSTOP | ES_AUTOHSCROLL | ES_PASSWORD,
                           kProxyPasswordBoxId, boxX, y, kBoxWidth, 24, WS_EX_CLIENTEDGE);
                y += kRowHeight;
            }
        }
        // The buttons end flush with the reason column: with `right` at 908, 确定 starts at 740 and
        // 取消 at 828, 8 apart.
        const int right = reasonX + kReasonWidth;
        addControl(L"BUTTON", L"确定", WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, right - 2 * kButtonWidth - 8, y + 8,
                   kButtonWidth, kButtonHeight);
        addControl(L"BUTTON", L"取消", WS_TABSTOP | BS_PUSHBUTTON, IDCANCEL, right - kButtonWidth, y + 8, kButtonWidth,
                   kButtonHeight);
        // check() reads every box and the 确定 button, so edits count only from here on; the call
        // below sets the first state for the values passed in.
        m_ready = true;
        check();
    }

    bool command(HWND, int id, int code) override {
        if (id == IDOK && code == BN_CLICKED) {
            // Enter in a box presses the default button even while it is disabled.
            if (!check())
                return true;
            // Read before end(), because the entered values exist only in the controls.
            chosen = values();
            end(IDOK);
            return true;
        }
        // The password box lands here too, although check() does not look at it.
        if (code == EN_CHANGE && m_ready) {
            check();
            return true;
        }
        return false;
    }

    // Colours the reason labels red. The brush answered fills the label's background, and the
    // transparent mode lets it show behind the letters.
    bool message(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) override {
        if (message != WM_CTLCOLORSTATIC)
            return false;
        const auto control = reinterpret_cast<HWND>(lParam);
        // Entries of switches are null and must not be compared.
        for (HWND reason : m_reasons)
            if (reason && reason == control) {
                const auto dc = reinterpret_cast<HDC>(wParam);
                SetTextColor(dc, RGB(0xC0, 0, 0));
                SetBkMode(dc, TRANSPARENT);
                result = reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_3DFACE));
                return true;
            }
        return false;
    }

private:
    // Gives a switch as "true" or "false", the form create() compares with, so that all keys pass
    // through setValue() as text.
    std::string fieldText(settings::Key key) const {
        HWND field = GetDlgItem(dialog(), settingsBoxId(key));
        if (isSwitch(key))
            return SendMessageW(field, BM_GETCHECK, 0, 0) == BST_CHECKED ? "true" : "false";
        return toCoreText(windowText(field));
    }

    // Shows each refused value's reason and enables 确定 only when there is none; true then.
    bool check() {
        bool allValid = true;
        for (const settings::Key key : settings::kKeys) {
            if (isSwitch(key))
                continue;
            const std::string problem = settings::problemWith(key, fieldText(key));
            HWND reason = m_reasons[indexOf(key)];
            const std::wstring shown = fromCoreText(problem);
            // This runs on every keystroke; setting only a changed text spares the labels needless
            // repainting.
            if (windowText(reason) != shown)
                SetWindowTextW(reason, shown.c_str());
            // The loop goes on after a refused value, so that every label is brought up to date.
            allValid = allValid && problem.empty();
        }
        EnableWindow(GetDlgItem(dialog(), IDOK), allValid);
        return allValid;
    }

    // Call only after check() has passed; what setValue() answers is not looked at.
    settings::Settings values() const {
        // Starts from the defaults, not from m_current: a setting that is neither in kKeys nor the
        // password would come back as its default.
        settings::Settings values = settings::defaults();
        for (const settings::Key key : settings::kKeys)
            settings::setValue(values, key, fieldText(key));
        values.proxy.password = toCoreText(windowText(GetDlgItem(dialog(), kProxyPasswordBoxId)));
        return values;
    }

    settings::Settings m_current;
    std::array<HWND, settings::kKeys.size()> m_reasons{};
    bool m_ready = false; // the boxes' first texts are set before every control exists
};

} // namespace

// Boxes count from 1000, reasons from 1100, and the password box is 1200, so a key's number must
// stay below 100. Key number 3 has box 1003 and reason 1103.
int settingsBoxId(settings::Key key) {
    return 1000 + static_cast<int>(key);
}

int settingsReasonId(settings::Key key) {
    return 1100 + static_cast<int>(key);
}

std::optional<settings::Settings> runSettingsDialog(HWND owner, const settings::Settings& current) {
    SettingsDialog dialog(current);
    // Adds up to 920, which is the right edge of the reason column, 908, plus the margin. The
    // height likewise follows the rows, the gap of 8 and the buttons.
    const int width = kMargin + kCaptionWidth + 8 + kBoxWidth + 8 + kReasonWidth + kMargin;
    const int height = kMargin + SettingsDialog::rowCount() * kRowHeight + 8 + kButtonHeight + kMargin;
    if (dialog.run(owner, fromCoreText(settings::dialogTitle()), width, height) != IDOK)
        return std::nullopt;
    return dialog.chosen;
}

} // namespace win32window
