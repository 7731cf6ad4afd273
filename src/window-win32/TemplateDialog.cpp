#include "window-win32/TemplateDialog.h"

#include "window-core/TemplateEditorModel.h"
#include "window-win32/ModalDialog.h"
#include "window-win32/WideText.h"

namespace win32window {
namespace {

constexpr int kWidth = 580;
constexpr int kHeight = 500;
constexpr int kMargin = 12;
constexpr int kCaptionWidth = 70;
constexpr int kBoxX = kMargin + kCaptionWidth;
constexpr int kBoxWidth = kWidth - kBoxX - kMargin;
constexpr int kButtonHeight = 26;

using windowcore::TemplateEditorModel;

class TemplateDialog : public ModalDialog {
public:
    TemplateDialog(const std::filesystem::path& programDirectory, std::optional<results::Row> previewRow)
        : m_model(programDirectory, std::move(previewRow)) {}

protected:
    void create(HWND) override {
        const TemplateEditorModel::Captions& captions = TemplateEditorModel::captions();
        int y = kMargin;
        addControl(L"STATIC", fromCoreText(captions.picked), SS_LEFT | SS_CENTERIMAGE, -1, kMargin, y, kCaptionWidth,
                   24);
        m_picker = addControl(L"COMBOBOX", L"", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, kTemplatePickerId, kBoxX, y,
                              kBoxWidth, 200);
        y += 32;
        addControl(L"STATIC", fromCoreText(captions.name), SS_LEFT | SS_CENTERIMAGE, -1, kMargin, y, kCaptionWidth, 24);
        m_name = addControl(L"EDIT", L"", WS_TABSTOP | ES_AUTOHSCROLL, kTemplateNameId, kBoxX, y, kBoxWidth, 24,
                            WS_EX_CLIENTEDGE);
        y += 32;
        addControl(L"STATIC", fromCoreText(captions.text), SS_LEFT, -1, kMargin, y + 4, kCaptionWidth, 24);
        m_text = addControl(L"EDIT", L"", WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL,
                            kTemplateTextId, kBoxX, y, kBoxWidth, 110, WS_EX_CLIENTEDGE);
        y += 114;
        addControl(L"STATIC", fromCoreText(captions.fields), SS_LEFT | SS_NOPREFIX, -1, kBoxX, y, kBoxWidth, 40);
        y += 42;
        m_problem = addControl(L"STATIC", L"", SS_LEFT | SS_NOPREFIX, kTemplateProblemId, kBoxX, y, kBoxWidth, 36);
        y += 40;
        addControl(L"STATIC", fromCoreText(captions.preview), SS_LEFT, -1, kMargin, y + 4, kCaptionWidth, 24);
        m_preview = addControl(L"EDIT", L"", WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY, kTemplatePreviewId,
                               kBoxX, y, kBoxWidth, 110, WS_EX_CLIENTEDGE);
        const int buttonsY = kHeight - kMargin - kButtonHeight;
        m_outcome = addControl(L"STATIC", L"", SS_LEFT | SS_NOPREFIX, kTemplateOutcomeId, kMargin, buttonsY - 4,
                               kWidth - 2 * kMargin - 330, 36);
        m_save = addControl(L"BUTTON", fromCoreText(captions.save), WS_TABSTOP | BS_PUSHBUTTON, kTemplateSaveId,
                            kWidth - kMargin - 320, buttonsY, 80, kButtonHeight);
        m_saveDefault = addControl(L"BUTTON", fromCoreText(captions.saveDefault), WS_TABSTOP | BS_PUSHBUTTON,
                                   kTemplateSaveDefaultId, kWidth - kMargin - 232, buttonsY, 140, kButtonHeight);
        addControl(L"BUTTON", fromCoreText(captions.close), WS_TABSTOP | BS_PUSHBUTTON, IDCANCEL, kWidth - kMargin - 84,
                   buttonsY, 84, kButtonHeight);
        refresh(true);
    }

    bool command(HWND, int id, int code) override {
        if (m_filling)
            return false;
        if (id == kTemplatePickerId && code == CBN_SELCHANGE) {
            m_model.pick(static_cast<int>(SendMessageW(m_picker, CB_GETCURSEL, 0, 0)));
            refresh(true);
            return true;
        }
        if (id == kTemplateNameId && code == EN_CHANGE) {
            m_model.setName(toCoreText(windowText(m_name)));
            refresh(false);
            return true;
        }
        if (id == kTemplateTextId && code == EN_CHANGE) {
            m_model.setText(toCoreText(windowText(m_text)));
            refresh(false);
            return true;
        }
        if ((id == kTemplateSaveId || id == kTemplateSaveDefaultId) && code == BN_CLICKED) {
            m_model.save(id == kTemplateSaveDefaultId);
            refresh(false);
            return true;
        }
        if (id == IDCANCEL && code == BN_CLICKED) {
            end(IDCANCEL);
            return true;
        }
        return false;
    }

private:
    // Shows what the model holds now; `withText` also refills the name and text boxes.
    void refresh(bool withText) {
        m_filling = true;
        SendMessageW(m_picker, CB_RESETCONTENT, 0, 0);
        for (const std::string& choice : m_model.choices())
            SendMessageW(m_picker, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(fromCoreText(choice).c_str()));
        SendMessageW(m_picker, CB_SETCURSEL, static_cast<WPARAM>(m_model.picked()), 0);
        if (withText) {
            SetWindowTextW(m_name, fromCoreText(m_model.name()).c_str());
            SetWindowTextW(m_text, fromCoreText(m_model.text()).c_str());
        }
        SetWindowTextW(m_problem, fromCoreText(m_model.problem()).c_str());
        SetWindowTextW(m_preview, fromCoreText(m_model.preview()).c_str());
        SetWindowTextW(m_outcome, fromCoreText(m_model.outcome()).c_str());
        EnableWindow(m_save, m_model.saveOffered());
        EnableWindow(m_saveDefault, m_model.saveOffered());
        m_filling = false;
    }

    TemplateEditorModel m_model;
    HWND m_picker = nullptr;
    HWND m_name = nullptr;
    HWND m_text = nullptr;
    HWND m_problem = nullptr;
    HWND m_preview = nullptr;
    HWND m_outcome = nullptr;
    HWND m_save = nullptr;
    HWND m_saveDefault = nullptr;
    bool m_filling = false; // while the boxes are refilled from the model
};

} // namespace

void runTemplateDialog(HWND owner, const std::filesystem::path& programDirectory,
                       std::optional<results::Row> previewRow) {
    TemplateDialog dialog(programDirectory, std::move(previewRow));
    dialog.run(owner, fromCoreText(TemplateEditorModel::captions().title), kWidth, kHeight);
}

} // namespace win32window
