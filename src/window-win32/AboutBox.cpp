#include "window-win32/AboutBox.h"

#include "window-win32/ModalDialog.h"
#include "window-win32/WideText.h"
#include "results/WindowTexts.h"

namespace win32window {
namespace {

constexpr int kWidth = 300;
constexpr int kHeight = 110;

class AboutBox : public ModalDialog {
protected:
    void create(HWND) override {
        addControl(L"STATIC", fromCoreText(results::aboutText()), SS_LEFT | SS_NOPREFIX, kAboutTextId, 20, 20,
                   kWidth - 40, 24);
        addControl(L"BUTTON", fromCoreText(results::okButtonCaption()), WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK,
                   kWidth - 100, kHeight - 40, 80, 26);
    }

    bool command(HWND, int id, int code) override {
        if ((id == IDOK || id == IDCANCEL) && code == BN_CLICKED) {
            end(id);
            return true;
        }
        return false;
    }
};

} // namespace

void showAboutBox(HWND owner) {
    AboutBox box;
    box.run(owner, fromCoreText(results::aboutTitle()), kWidth, kHeight);
}

} // namespace win32window
