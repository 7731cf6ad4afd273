// 关于 as the Win32 window opens it: a real box, read and closed by window messages.
#include "window-win32/AboutBox.h"

#include <string>

#include <gtest/gtest.h>

#include "WindowDriving.h"
#include "os/Version.h"
#include "window-core/AboutModel.h"
#include "window-win32/Fonts.h"
#include "window-win32/WideText.h"

namespace {

TEST(AboutBoxTest, NamesTheVersionInAChineseFontAndCloses) {
    // The box gets a real owner so that the test can see it disabled while the box is open and
    // enabled again afterwards.
    HWND owner = win32test::makeTopWindow();
    settings::Settings inForce = settings::defaults();
    // The last line of the text must show this address, taken from the settings passed in.
    inForce.platform.searchBase = "http://127.0.0.1:18080";
    RECT client{};
    std::wstring title;
    std::wstring text;
    std::wstring face;
    bool ownerDisabled = false;
    // showAboutBox returns only once the box is closed, so the second function reads it while it
    // is open and copies everything into the locals above for the checks below.
    const bool driven =
        win32test::whileModal([&] { win32window::showAboutBox(owner, inForce); },
                              [&](HWND box) {
                                  title = win32window::windowText(box);
                                  HWND label = GetDlgItem(box, win32window::kAboutTextId);
                                  text = win32window::windowText(label);
                                  LOGFONTW font{};
                                  // WM_GETFONT gives null for a control left with the system font.
                                  // The face then stays empty and the check below fails.
                                  if (auto handle = reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)))
                                      GetObjectW(handle, sizeof font, &font);
                                  face = font.lfFaceName;
                                  ownerDisabled = !IsWindowEnabled(owner);
                                  GetClientRect(box, &client);
                                  // Comes last, as the box and its label are gone once it closes.
                                  win32test::click(GetDlgItem(box, IDOK));
                              });
    EXPECT_TRUE(driven);
    EXPECT_EQ(title, win32test::wide("关于 Kestrava"));
    // The model's lines (window-core's AboutModelTest), one a line.
    EXPECT_EQ(text, win32test::wide(std::string("Kestrava ") + os::kVersion +
                                    "\r\n以 MIT 许可证发布的自由软件\r\n平台地址：http://127.0.0.1:18080"));
    EXPECT_GE(client.right, windowcore::kAboutMinimumWidth);
    EXPECT_FALSE(face.empty());
    EXPECT_EQ(face, win32window::chineseFontFace());
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(IsWindowEnabled(owner));
    DestroyWindow(owner);
}

} // namespace
