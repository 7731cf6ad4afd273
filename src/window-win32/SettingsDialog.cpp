#include "window-win32/SettingsDialog.h"

#include <filesystem>
#include <vector>

#include <commdlg.h>

#include "window-win32/ModalDialog.h"
#include "window-win32/WideText.h"
#include "window-core/SettingsForm.h"

namespace win32window {
namespace {

constexpr int kRowHeight = 30;
constexpr int kMargin = 12;
constexpr int kCaptionWidth = 230;
constexpr int kBoxWidth = 320;
constexpr int kBoxX = kMargin + kCaptionWidth + 8;
constexpr int kWidth = kBoxX + kBoxWidth + kMargin;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 26;
constexpr int kChooseWidth = 70;

SettingsFileChooserDriver g_fileChooserDriver;

using windowcore::FieldKind;
using windowcore::SettingsForm;

int boxId(const windowcore::SettingsField& field) {
    return field.key ? settingsBoxId(*field.key) : kProxyPasswordBoxId;
}

// Draws windowcore::SettingsForm: a row per field, a refusal wrapped under its box. The dialog keeps
// its width and grows or shrinks in height with the reasons shown.
class SettingsDialog : public ModalDialog {
public:
    explicit SettingsDialog(const settings::Settings& current) : m_form(current) {}

    std::optional<settings::Settings> chosen;

    // The height before any reason shows.
    static int initialHeight() {
        return kMargin + static_cast<int>(windowcore::settingsFields().size()) * kRowHeight + 8 + kButtonHeight +
               kMargin;
    }

protected:
    void create(HWND) override {
        const std::vector<windowcore::SettingsField>& fields = m_form.fields();
        m_rows.assign(fields.size(), Row{});
        for (std::size_t field = 0; field < fields.size(); ++field) {
            const windowcore::SettingsField& description = fields[field];
            const std::wstring caption = fromCoreText(description.caption);
            Row& row = m_rows[field];
            if (description.kind == FieldKind::Switch) {
                row.box = addControl(L"BUTTON", caption, WS_TABSTOP | BS_AUTOCHECKBOX, boxId(description), kBoxX, 0,
                                     kBoxWidth, 22);
                SendMessageW(row.box, BM_SETCHECK, m_form.checked(field) ? BST_CHECKED : 0, 0);
                continue;
            }
            row.caption = addControl(L"STATIC", caption, SS_LEFT | SS_CENTERIMAGE, -1, kMargin, 0, kCaptionWidth, 24);
            const DWORD echo = description.kind == FieldKind::Password ? ES_PASSWORD : ES_LEFT;
            row.box = addControl(L"EDIT", fromCoreText(m_form.text(field)), WS_TABSTOP | ES_AUTOHSCROLL | echo,
                                 boxId(description), kBoxX, 0, kBoxWidth, 24, WS_EX_CLIENTEDGE);
            if (description.kind == FieldKind::File && description.key)
                row.choose =
                    addControl(L"BUTTON", fromCoreText(windowcore::fileChooserCaption()), WS_TABSTOP | BS_PUSHBUTTON,
                               settingsChooseId(*description.key), 0, 0, kChooseWidth, 24);
            if (description.key && description.kind != FieldKind::Password)
                // SS_LEFT wraps at word and character boundaries; hidden while empty.
                row.reason = addControl(L"STATIC", L"", SS_LEFT | SS_NOPREFIX, settingsReasonId(*description.key),
                                        kBoxX, 0, kBoxWidth, 0);
        }
        m_ok = addControl(L"BUTTON", L"确定", WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, 0, 0, kButtonWidth, kButtonHeight);
        m_cancel =
            addControl(L"BUTTON", L"取消", WS_TABSTOP | BS_PUSHBUTTON, IDCANCEL, 0, 0, kButtonWidth, kButtonHeight);
        m_ready = true;
        check();
    }

    bool command(HWND, int id, int code) override {
        if (id == IDOK && code == BN_CLICKED) {
            // Enter in a box presses the default button even while it is disabled.
            if (!check())
                return true;
            chosen = m_form.values();
            end(IDOK);
            return true;
        }
        if (!m_ready || (code != EN_CHANGE && code != BN_CLICKED))
            return false;
        for (std::size_t field = 0; field < m_rows.size(); ++field)
            if (m_rows[field].choose && GetDlgCtrlID(m_rows[field].choose) == id) {
                chooseFile(field);
                return true;
            }
        for (std::size_t field = 0; field < m_rows.size(); ++field) {
            if (GetDlgCtrlID(m_rows[field].box) != id)
                continue;
            if (m_form.fields()[field].kind == FieldKind::Switch)
                m_form.setChecked(field, SendMessageW(m_rows[field].box, BM_GETCHECK, 0, 0) == BST_CHECKED);
            else
                m_form.setText(field, toCoreText(windowText(m_rows[field].box)));
            check();
            return true;
        }
        return false;
    }

    bool message(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) override {
        if (message != WM_CTLCOLORSTATIC)
            return false;
        const auto control = reinterpret_cast<HWND>(lParam);
        for (const Row& row : m_rows)
            if (row.reason && row.reason == control) {
                const auto dc = reinterpret_cast<HDC>(wParam);
                const std::uint32_t colour = windowcore::kReasonColour;
                SetTextColor(dc, RGB((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF));
                SetBkMode(dc, TRANSPARENT);
                result = reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_3DFACE));
                return true;
            }
        return false;
    }

private:
    struct Row {
        HWND caption = nullptr;
        HWND box = nullptr;
        HWND reason = nullptr;
        HWND choose = nullptr; // a file row's button
    };

    // A file row's button: Windows' open dialog; the file picked goes into the box, as if typed.
    void chooseFile(std::size_t field) {
        std::wstring filter;
        for (const listtools::TableFileType& type : windowcore::fileChooserTypes()) {
            filter += fromCoreText(type.caption);
            filter += L'\0';
            filter += L"*." + fromCoreText(type.suffix);
            filter += L'\0';
        }
        filter += L'\0';
        std::wstring name(32768, L'\0');
        const std::wstring folder = m_form.chooserFolder(field).wstring();
        const std::wstring title = fromCoreText(m_form.fields()[field].caption);
        OPENFILENAMEW chooser{};
        chooser.lStructSize = sizeof chooser;
        chooser.hwndOwner = dialog();
        chooser.lpstrFilter = filter.c_str();
        chooser.nFilterIndex = 1;
        chooser.lpstrFile = name.data();
        chooser.nMaxFile = static_cast<DWORD>(name.size());
        chooser.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
        chooser.lpstrTitle = title.c_str();
        chooser.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
        const bool picked = g_fileChooserDriver ? g_fileChooserDriver(chooser) : GetOpenFileNameW(&chooser) != FALSE;
        const std::wstring path(name.c_str());
        if (!picked || path.empty())
            return;
        m_form.setChosenFile(field, std::filesystem::path(path));
        SetWindowTextW(m_rows[field].box, fromCoreText(m_form.text(field)).c_str());
    }

    // The height `text` takes wrapped to the box's width in the reason's font.
    int wrappedHeight(HWND reason, const std::wstring& text) const {
        HDC dc = GetDC(reason);
        const auto font = reinterpret_cast<HFONT>(SendMessageW(reason, WM_GETFONT, 0, 0));
        HGDIOBJ before = font ? SelectObject(dc, font) : nullptr;
        RECT area = {0, 0, kBoxWidth, 0};
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &area,
                  DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX);
        if (before)
            SelectObject(dc, before);
        ReleaseDC(reason, dc);
        return area.bottom - area.top;
    }

    // Places the rows top to bottom, each shown reason under its box, then the buttons, and
    // fits the dialog's height to them.
    void arrange() {
        int y = kMargin;
        for (const Row& row : m_rows) {
            if (row.caption)
                SetWindowPos(row.caption, nullptr, kMargin, y, kCaptionWidth, 24, SWP_NOZORDER | SWP_NOACTIVATE);
            const int boxWidth = row.choose ? kBoxWidth - kChooseWidth - 6 : kBoxWidth;
            SetWindowPos(row.box, nullptr, kBoxX, row.caption ? y : y + 2, boxWidth, row.caption ? 24 : 22,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            if (row.choose)
                SetWindowPos(row.choose, nullptr, kBoxX + kBoxWidth - kChooseWidth, y, kChooseWidth, 24,
                             SWP_NOZORDER | SWP_NOACTIVATE);
            y += kRowHeight;
            if (!row.reason)
                continue;
            const std::wstring reason = windowText(row.reason);
            if (reason.empty()) {
                ShowWindow(row.reason, SW_HIDE);
                continue;
            }
            const int height = wrappedHeight(row.reason, reason);
            SetWindowPos(row.reason, nullptr, kBoxX, y - 4, kBoxWidth, height, SWP_NOZORDER | SWP_NOACTIVATE);
            ShowWindow(row.reason, SW_SHOWNA);
            y += height + 2;
        }
        const int right = kWidth - kMargin;
        SetWindowPos(m_ok, nullptr, right - 2 * kButtonWidth - 8, y + 8, kButtonWidth, kButtonHeight,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        SetWindowPos(m_cancel, nullptr, right - kButtonWidth, y + 8, kButtonWidth, kButtonHeight,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        RECT frame = {0, 0, kWidth, y + 8 + kButtonHeight + kMargin};
        AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(dialog(), GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongPtrW(dialog(), GWL_EXSTYLE)));
        SetWindowPos(dialog(), nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    // Shows each refused value's reason and enables 确定 only when there is none; true then.
    bool check() {
        bool changed = false;
        for (std::size_t field = 0; field < m_rows.size(); ++field) {
            HWND reason = m_rows[field].reason;
            if (!reason)
                continue;
            const std::wstring shown = fromCoreText(m_form.problem(field));
            if (windowText(reason) != shown) {
                SetWindowTextW(reason, shown.c_str());
                changed = true;
            }
        }
        if (changed || !m_arranged) {
            arrange();
            m_arranged = true;
        }
        const bool valid = m_form.valid();
        EnableWindow(m_ok, valid);
        return valid;
    }

    SettingsForm m_form;
    std::vector<Row> m_rows; // by row of the form
    HWND m_ok = nullptr;
    HWND m_cancel = nullptr;
    bool m_ready = false; // the boxes' first texts are set before every control exists
    bool m_arranged = false;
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

int settingsChooseId(settings::Key key) {
    return 1500 + static_cast<int>(key);
}

void setSettingsFileChooserDriver(SettingsFileChooserDriver driver) {
    g_fileChooserDriver = std::move(driver);
}

std::optional<settings::Settings> runSettingsDialog(HWND owner, const settings::Settings& current) {
    SettingsDialog dialog(current);
    if (dialog.run(owner, fromCoreText(settings::dialogTitle()), kWidth, SettingsDialog::initialHeight()) != IDOK)
        return std::nullopt;
    return dialog.chosen;
}

} // namespace win32window
