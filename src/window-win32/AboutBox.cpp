/*
 * Puts the about texts from windowcore::aboutContent into a modal box: one static control holds
 * the lines, joined with line breaks, above one button. The box's height follows from the number
 * of lines, so it is known before run() opens the box.
 */
#include "window-win32/AboutBox.h"

#include "window-win32/ModalDialog.h"
#include "window-win32/WideText.h"
#include "window-core/AboutModel.h"
#include "results/WindowTexts.h"

namespace win32window {
namespace {

constexpr int kWidth = windowcore::kAboutMinimumWidth;
constexpr int kLineHeight = 22;

class AboutBox : public ModalDialog {
public:
    explicit AboutBox(windowcore::AboutContent about) : m_about(std::move(about)) {}

    // Top margin, text, gap, button and bottom margin: 4 lines give 20 + 88 + 16 + 26 + 14 = 164.
    // create() puts the button at height() - 40 = 124, so the two must change together.
    int height() const { return 20 + lineCount() * kLineHeight + 16 + 26 + 14; }
    const windowcore::AboutContent& about() const { return m_about; }

protected:
    void create(HWND) override {
        std::wstring text;
        for (const std::string& line : m_about.lines)
            text += (text.empty() ? L"" : L"\r\n") + fromCoreText(line);
        addControl(L"STATIC", text, SS_LEFT | SS_NOPREFIX, kAboutTextId, 20, 20, kWidth - 40,
                   lineCount() * kLineHeight);
        addControl(L"BUTTON", fromCoreText(results::okButtonCaption()), WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK,
                   kWidth - 100, height() - 40, 80, 26);
    }

    bool command(HWND, int id, int code) override {
        if ((id == IDOK || id == IDCANCEL) && code == BN_CLICKED) {
            end(id);
            return true;
        }
        return false;
    }

private:
    int lineCount() const { return static_cast<int>(m_about.lines.size()); }

    windowcore::AboutContent m_about;
};

} // namespace

void showAboutBox(HWND owner, const settings::Settings& inForce) {
    AboutBox box(windowcore::aboutContent(inForce));
    box.run(owner, fromCoreText(box.about().title), kWidth, box.height());
}

} // namespace win32window
