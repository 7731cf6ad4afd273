#include "results/HeadlessWindow.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "text/Codepage.h"

namespace {

using results::Box;
using results::HeadlessWindow;

TEST(HeadlessWindow, StartsAsTheWindowDoesAndKeepsWhatIsSet) {
    HeadlessWindow window;
    const std::vector<std::pair<Box, const char*>> initial = {
        {Box::RateLow, "50"},          {Box::PagesPerKeyword, "10"},
        {Box::PriceHigh, "999"},       {Box::FilterKeywords, "【重要】请点击下方【在线获取】按钮！"},
        {Box::SearchKeywords, "男装"}, {Box::ExpenditureHigh, ""},
    };
    for (const auto& [box, utf8] : initial)
        EXPECT_EQ(window.boxText(box), text::gbk(utf8)) << static_cast<int>(box);
    EXPECT_EQ(window.statusText(0), text::gbk("无任务"));
    EXPECT_EQ(window.statusText(1), text::gbk("未采集到宝贝"));
    EXPECT_EQ(window.statusText(2), text::gbk("当前版本"));
    EXPECT_EQ(window.shopTypeSelection(), 0);

    window.setBoxText(Box::SearchKeywords, text::gbk("女装\r\n童装"));
    window.setShopTypeSelection(2);
    EXPECT_EQ(window.boxText(Box::SearchKeywords), text::gbk("女装\r\n童装"));
    EXPECT_EQ(window.boxText(Box::RateLow), "50");
    EXPECT_EQ(window.shopTypeSelection(), 2);
}

TEST(HeadlessWindow, StatusTextsReachTheSinkInOrderAndOtherPartsChangeNothing) {
    std::vector<std::pair<int, std::string>> received;
    HeadlessWindow window([&](int part, const std::string& text) { received.emplace_back(part, text); });
    window.setStatusText(1, "a");
    window.setStatusText(3, "ignored");
    window.setStatusText(-1, "ignored");
    window.setStatusText(0, "b");
    window.setStatusText(1, "c");
    EXPECT_EQ(received, (std::vector<std::pair<int, std::string>>{{1, "a"}, {0, "b"}, {1, "c"}}));
    EXPECT_EQ(window.statusText(0), "b");
    EXPECT_EQ(window.statusText(1), "c");
    EXPECT_EQ(window.statusText(2), text::gbk("当前版本"));
    EXPECT_EQ(window.statusText(3), "");
}

// A stopped run leaves the list usable (kestrava-collect writes the rows after Ctrl-C); a
// closed window hands it out no more, as the desktop window does.
TEST(HeadlessWindow, StopKeepsTheListAndCloseReleasesIt) {
    struct Case {
        const char* name;
        void (HeadlessWindow::*action)();
        bool listStaysUsable;
    };
    const Case cases[] = {
        {"requestStop", &HeadlessWindow::requestStop, true},
        {"close", &HeadlessWindow::close, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessWindow window;
        window.withList([](results::ResultsList& list) { list.appendRow(); });
        EXPECT_FALSE(window.stopRequested());
        (window.*c.action)();
        EXPECT_TRUE(window.stopRequested());
        int rows = -1;
        EXPECT_EQ(window.withList([&](results::ResultsList& list) { rows = list.rowCount(); }), c.listStaysUsable);
        EXPECT_EQ(rows, c.listStaysUsable ? 1 : -1);
        EXPECT_EQ(window.postListStep([&](results::ResultsList& list) { list.appendRow(); }), c.listStaysUsable);
        EXPECT_EQ(window.rows().rowCount(), c.listStaysUsable ? 2 : 1);
    }
}

TEST(HeadlessWindow, SaveDialogAnswersThroughTheChooserOrNotAtAll) {
    HeadlessWindow window;
    std::filesystem::path chosen = "untouched";
    EXPECT_FALSE(window.runSaveDialog("/start", chosen));
    EXPECT_EQ(chosen, "untouched");

    std::filesystem::path askedIn;
    window.setSaveChooser([&](const std::filesystem::path& startFolder, std::filesystem::path& answer) {
        askedIn = startFolder;
        answer = startFolder / "links.txt";
        return true;
    });
    EXPECT_TRUE(window.runSaveDialog("/start", chosen));
    EXPECT_EQ(askedIn, "/start");
    EXPECT_EQ(chosen, std::filesystem::path("/start/links.txt"));
}

TEST(HeadlessWindow, StartButtonStateIsKept) {
    HeadlessWindow window;
    EXPECT_TRUE(window.startButtonEnabled());
    window.setStartButtonEnabled(false);
    EXPECT_FALSE(window.startButtonEnabled());
    window.setStartButtonEnabled(true);
    EXPECT_TRUE(window.startButtonEnabled());
}

} // namespace
