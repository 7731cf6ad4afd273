/*
 * Shows a caller's watch form in a modal dialog and writes edits straight back into it. create()
 * lays out the controls from the form's fields, channels and kept lines, then check() fills in the
 * refusals and sets the state of the OK button. After that command() carries changed texts and
 * ticks to the form, and a text change runs check() again. Control identifiers, stored handles and
 * the form's own indexes run in the same order, so one index serves all three. Edits are not
 * rolled back: after a cancel the caller's form still holds what was typed.
 */
#include "window-win32/WatchDialog.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "results/WindowTexts.h"
#include "window-core/SettingsForm.h"
#include "window-win32/ModalDialog.h"
#include "window-win32/WideText.h"

namespace win32window {
namespace {

using Field = windowcore::WatchForm::Field;

constexpr int kMargin = 12;
constexpr int kCaptionWidth = 230;
constexpr int kBoxWidth = 320;
// Comes to 12 + 230 + 8 = 250, which makes kWidth 250 + 320 + 12 = 582.
constexpr int kBoxX = kMargin + kCaptionWidth + 8;
constexpr int kWidth = kBoxX + kBoxWidth + kMargin;
constexpr int kLineHeight = 20;
constexpr int kReasonHeight = 32; // room for a reason of two lines under its box
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 26;
// By windowcore::WatchForm::Field.
constexpr int kBoxIds[] = {kWatchNameBoxId, kWatchScheduleBoxId, kWatchAlertRulesBoxId};
// Indexed by the value of a Field, as kBoxIds is, so a new field needs its identifier at the same
// place in both arrays.
constexpr int kReasonIds[] = {kWatchNameReasonId, kWatchScheduleReasonId, kWatchAlertRulesReasonId};
static_assert(std::size(kBoxIds) == windowcore::WatchForm::kFieldCount);

// Draws windowcore::WatchForm, top to bottom: the boxes with their reasons, the channels, the
// kept lines and what keeps the watch from being saved, the buttons.
class WatchDialog : public ModalDialog {
public:
    explicit WatchDialog(windowcore::WatchForm& form) : m_form(form) {}

    // The client height the rows need.
    int height() const {
        // This sum has to follow the steps of y in create(), or the buttons at the bottom land
        // outside the client area. An empty channel list still takes one row, for the text shown
        // instead. With three fields, two channels and no kept lines it is 12 + 3 * 58 + 20 + 40 +
        // 8 + 0 + 32 + 8 + 26 + 12 = 332.
        const int channels = std::max<int>(1, static_cast<int>(m_form.channels().size()));
        return kMargin + windowcore::WatchForm::kFieldCount * (26 + kReasonHeight) + kLineHeight +
               channels * kLineHeight + 8 + static_cast<int>(m_form.keptLines().size()) * kLineHeight + kReasonHeight +
               8 + kButtonHeight + kMargin;
    }

protected:
    void create(HWND) override {
        int y = kMargin;
        for (const Field field : windowcore::WatchForm::kFields) {
            const int index = static_cast<int>(field);
            addControl(L"STATIC", fromCoreText(windowcore::WatchForm::caption(field)), SS_LEFT | SS_CENTERIMAGE, -1,
                       kMargin, y, kCaptionWidth, 24);
            m_boxes[index] = addControl(L"EDIT", fromCoreText(m_form.text(field)), WS_TABSTOP | ES_AUTOHSCROLL,
                                        kBoxIds[index], kBoxX, y, kBoxWidth, 24, WS_EX_CLIENTEDGE);
            y += 26;
            m_reasons[index] = addControl(L"STATIC", L"", SS_LEFT | SS_NOPREFIX, kReasonIds[index], kBoxX, y, kBoxWidth,
                                          kReasonHeight);
            y += kReasonHeight;
        }
        addControl(L"STATIC", fromCoreText(windowcore::WatchForm::channelsCaption()), SS_LEFT, -1, kMargin, y,
                   kCaptionWidth, kLineHeight);
        y += kLineHeight;
        for (std::size_t channel = 0; channel < m_form.channels().size(); ++channel) {
            // The identifier is the first channel's plus the index, and the handle goes to the
            // same index of m_channels; command() relies on both to find the channel again.
            HWND tick = addControl(L"BUTTON", fromCoreText(m_form.channels()[channel]), WS_TABSTOP | BS_AUTOCHECKBOX,
                                   kWatchFirstChannelId + static_cast<int>(channel), kMargin + 16, y,
                                   kWidth - 2 * kMargin - 16, kLineHeight);
            // Setting the tick by message raises no BN_CLICKED, so the form is not told what it
            // just supplied.
            SendMessageW(tick, BM_SETCHECK, m_form.channelChecked(channel) ? BST_CHECKED : 0, 0);
            m_channels.push_back(tick);
            y += kLineHeight;
        }
        if (m_channels.empty()) {
            addControl(L"STATIC", fromCoreText(windowcore::WatchForm::noChannelsText()), SS_LEFT | SS_NOPREFIX, -1,
                       kMargin + 16, y, kWidth - 2 * kMargin - 16, kLineHeight);
            y += kLineHeight;
        }
        y += 8;
        for (const std::string& line : m_form.keptLines()) {
            addControl(L"STATIC", fromCoreText(line), SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS, -1, kMargin, y,
                       kWidth - 2 * kMargin, kLineHeight);
            y += kLineHeight;
        }
        m_keptProblem = addControl(L"STATIC", L"", SS_LEFT | SS_NOPREFIX, kWatchKeptProblemId, kMargin, y,
                                   kWidth - 2 * kMargin, kReasonHeight);
        y += kReasonHeight + 8;
        const int right = kWidth - kMargin;
        m_ok = addControl(L"BUTTON", fromCoreText(results::okButtonCaption()), WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK,
                          right - 2 * kButtonWidth - 8, y, kButtonWidth, kButtonHeight);
        addControl(L"BUTTON", L"取消", WS_TABSTOP | BS_PUSHBUTTON, IDCANCEL, right - kButtonWidth, y, kButtonWidth,
                   kButtonHeight);
        // Set after the last control exists and before the first check(), which writes to the
        // reason labels, the kept-lines label and the OK button.
        m_ready = true;
        check();
    }

    bool command(HWND, int id, int code) override {
        if (id == IDOK && code == BN_CLICKED) {
            // Enter in a box presses the default button even while it is disabled.
            if (check())
                end(IDOK);
            return true;
        }
        // EN_CHANGE can arrive while create() is still running, when m_boxes and m_ok may hold
        // null handles; passing it on would put a wrong text into the form.
        if (!m_ready)
            return false;
        for (const Field field : windowcore::WatchForm::kFields) {
            if (code == EN_CHANGE && id == kBoxIds[static_cast<int>(field)]) {
                m_form.setText(field, toCoreText(windowText(m_boxes[static_cast<int>(field)])));
                check();
                return true;
            }
        }
        // The third tick box has identifier 1332 and gives channel 2. Smaller identifiers, such as
        // those of the boxes and of Cancel, give a negative number, which the range test below
        // turns away.
        const int channel = id - kWatchFirstChannelId;
        if (code == BN_CLICKED && channel >= 0 && channel < static_cast<int>(m_channels.size())) {
            // An automatic check box has already changed its tick when BN_CLICKED arrives, so the
            // state read here is the new one. Ticks do not run check(), so the refusals and the OK
            // button stay as they were.
            m_form.setChannelChecked(static_cast<std::size_t>(channel),
                                     SendMessageW(m_channels[static_cast<std::size_t>(channel)], BM_GETCHECK, 0, 0) ==
                                         BST_CHECKED);
            return true;
        }
        return false;
    }

    bool message(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) override {
        if (message != WM_CTLCOLORSTATIC)
            return false;
        // For this message lParam is the control about to be painted and wParam its device
        // context. Captions and other labels fall through and keep their usual colours.
        const auto control = reinterpret_cast<HWND>(lParam);
        if (std::find(std::begin(m_reasons), std::end(m_reasons), control) == std::end(m_reasons) &&
            control != m_keptProblem)
            return false;
        const auto dc = reinterpret_cast<HDC>(wParam);
        const std::uint32_t colour = windowcore::kReasonColour;
        // The colour is kept as 0xRRGGBB while a COLORREF has red in its lowest byte, so it is
        // taken apart and rebuilt: 0xC02010 would become RGB(0xC0, 0x20, 0x10).
        SetTextColor(dc, RGB((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF));
        SetBkMode(dc, TRANSPARENT);
        // Windows fills the label's background with the brush handed back. A system colour brush
        // belongs to the system and must not be deleted.
        result = reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_3DFACE));
        return true;
    }

private:
    // Shows each refusal and enables 确定 only when there is none; true then.
    bool check() {
        // All labels are rewritten on each call, so a refusal vanishes as soon as the form no
        // longer gives one.
        for (const Field field : windowcore::WatchForm::kFields)
            SetWindowTextW(m_reasons[static_cast<int>(field)], fromCoreText(m_form.problem(field)).c_str());
        SetWindowTextW(m_keptProblem, fromCoreText(m_form.keptProblem()).c_str());
        const bool valid = m_form.valid();
        EnableWindow(m_ok, valid);
        return valid;
    }

    windowcore::WatchForm& m_form;
    HWND m_boxes[windowcore::WatchForm::kFieldCount] = {};
    HWND m_reasons[windowcore::WatchForm::kFieldCount] = {};
    // Empty when the form offers no channels; create() then shows a text in their place.
    std::vector<HWND> m_channels;
    HWND m_keptProblem = nullptr;
    HWND m_ok = nullptr;
    bool m_ready = false; // the boxes' first texts are set before every control exists
};

} // namespace

// The form is changed while the dialog is open, so a caller that gets false should not take it as
// untouched.
bool runWatchDialog(HWND owner, windowcore::WatchForm& form) {
    WatchDialog dialog(form);
    return dialog.run(owner, fromCoreText(form.title()), kWidth, dialog.height()) == IDOK;
}

} // namespace win32window
