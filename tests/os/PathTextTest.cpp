// File names handed to libraries as UTF-8: Chinese folders and names arrive whole on every
// system (on Windows from the wide name, not the ANSI code page).
#include "os/PathText.h"

#include <string>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

std::string bytesOf(std::u8string_view text) {
    return std::string(text.begin(), text.end());
}

TEST(PathText, NamesComeOutAsUtf8) {
    const std::string separator = bytesOf(fs::path(u8"/").make_preferred().u8string());
    struct Case {
        fs::path path;
        std::string utf8;
    };
    const Case cases[] = {
        {fs::path(u8"history.sqlite"), "history.sqlite"},
        {fs::path(u8"用户") / u8"历史.sqlite", bytesOf(u8"用户") + separator + bytesOf(u8"历史.sqlite")},
        {fs::path(u8"数据 2024") / u8"表格 €.xlsx", bytesOf(u8"数据 2024") + separator + bytesOf(u8"表格 €.xlsx")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(os::utf8Path(c.path), c.utf8) << c.utf8;
}

#ifndef _WIN32
// A name that is no UTF-8 (a GBK name made by another program) must still reach open() as the
// bytes it is, or the file could not be found.
TEST(PathText, OtherBytesPassUnchanged) {
    const std::string gbkName = "\xD3\xC3\xBB\xA7/\xff.sqlite";
    EXPECT_EQ(os::utf8Path(fs::path(gbkName)), gbkName);
}
#endif

} // namespace
