// 关于 as both windows show it: the name and version, the licence and the platform address in use.
#include "window-core/AboutModel.h"

#include <gtest/gtest.h>

#include "os/Version.h"
#include "text/Codepage.h"

namespace {

TEST(AboutModelTest, NamesTheVersionTheLicenceAndThePlatformAddressInForce) {
    settings::Settings inForce = settings::defaults();
    // The third line must repeat this address exactly, scheme and port included, which shows that
    // it is built from the settings passed in.
    inForce.platform.searchBase = "https://search.example:8443";
    const windowcore::AboutContent about = windowcore::aboutContent(inForce);
    EXPECT_EQ(about.title, text::gbk("关于 Kestrava"));
    // ASSERT and not EXPECT, because the indexing below would run past the end of a shorter list.
    ASSERT_EQ(about.lines.size(), 3u);
    EXPECT_EQ(about.lines[0], std::string("Kestrava ") + os::kVersion);
    EXPECT_EQ(about.lines[1], text::gbk("以 MIT 许可证发布的自由软件"));
    EXPECT_EQ(about.lines[2], text::gbk("平台地址：https://search.example:8443"));
}

TEST(AboutModelTest, SaysWhenNoPlatformAddressIsSet) {
    settings::Settings inForce = settings::defaults();
    // An empty searchBase counts as unset; the third line then stays and holds a hint.
    inForce.platform.searchBase.clear();
    const windowcore::AboutContent about = windowcore::aboutContent(inForce);
    ASSERT_EQ(about.lines.size(), 3u);
    EXPECT_EQ(about.lines[2], text::gbk("平台地址：未设置（请在“设置…”中填写）"));
}

} // namespace
