// The layout table against the main window's specified tables: every control's name, kind,
// group, place, caption, alignment and initial content, and the look of the list and the status
// bar. The windows' own tests check that they drew this table.
#include "window-core/WindowLayout.h"

#include <numeric>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "results/WindowTexts.h"
#include "text/Codepage.h"

namespace {

using windowcore::Action;
using windowcore::Align;
using windowcore::ControlKind;
using windowcore::Rect;

// One control as specified, in a form that is easy to write by hand: the group box is given by its
// name, while the layout table holds its index. The place counts from the corner of the group box,
// or of the client area when there is none.
struct Specified {
    const char* name;
    ControlKind kind;
    const char* group; // "" for the client area
    Rect place;
    const char* text; // caption, or the initial content of an edit box or the combo box
    Align align;
    Action action;
};

// Short names that keep each row of the table below on one line.
constexpr auto G = ControlKind::GroupBox;
constexpr auto L = ControlKind::Label;
constexpr auto E = ControlKind::LineEdit;
constexpr auto T = ControlKind::TextBox;
constexpr auto B = ControlKind::Button;
constexpr auto N = Action::None;

// The order of the rows matters, since they are compared with the layout table index by index: a
// control added to the layout needs its row at the same position, and a group box has to come
// before the controls it holds. The texts are UTF-8 here and are converted to GBK for the
// comparison.
const std::vector<Specified> kSpecified = {
    {"分组框_过滤1", G, "", {8, 8, 272, 80}, "过滤设置", Align::Left, N},
    {"编辑框_高佣金过滤1", E, "分组框_过滤1", {8, 16, 72, 24}, "", Align::Left, N},
    {"标签7", L, "分组框_过滤1", {88, 16, 16, 24}, "--", Align::Left, N},
    {"编辑框_高佣金过滤2", E, "分组框_过滤1", {112, 16, 72, 24}, "", Align::Left, N},
    {"按钮_高佣金过滤", B, "分组框_过滤1", {192, 16, 72, 24}, "佣金过滤", Align::Centre, Action::CommissionFilter},
    {"编辑框_高佣金过滤3", E, "分组框_过滤1", {8, 48, 72, 24}, "", Align::Left, N},
    {"标签1", L, "分组框_过滤1", {88, 48, 16, 24}, "--", Align::Left, N},
    {"编辑框_高佣金过滤4", E, "分组框_过滤1", {112, 48, 72, 24}, "", Align::Left, N},
    {"按钮_高佣支出过滤", B, "分组框_过滤1", {192, 48, 72, 24}, "支出过滤", Align::Centre, Action::ExpenditureFilter},
    {"分组框5", G, "", {8, 96, 272, 176}, "采集设置", Align::Left, N},
    {"标签21", L, "分组框5", {8, 16, 48, 24}, "佣金比例", Align::Right, N},
    {"编辑框_佣金比例低", E, "分组框5", {64, 16, 64, 24}, "50", Align::Left, N},
    {"标签20", L, "分组框5", {136, 16, 24, 24}, "% --", Align::Centre, N},
    {"编辑框_佣金比例高", E, "分组框5", {176, 16, 64, 24}, "100", Align::Left, N},
    {"标签19", L, "分组框5", {248, 16, 8, 24}, "%", Align::Centre, N},
    {"标签18", L, "分组框5", {8, 48, 48, 24}, "月销量", Align::Right, N},
    {"编辑框_月销量", E, "分组框5", {64, 48, 64, 24}, "5", Align::Left, N},
    {"标签14", L, "分组框5", {144, 48, 24, 24}, "页数", Align::Left, N},
    {"编辑框_高佣页数", E, "分组框5", {176, 48, 80, 24}, "10", Align::Left, N},
    {"标签10", L, "分组框5", {8, 80, 120, 24}, "采集活动剩余天数大于", Align::Right, N},
    {"编辑框_高佣金过滤5", E, "分组框5", {136, 80, 64, 24}, "7", Align::Left, N},
    {"标签13", L, "分组框5", {208, 80, 48, 24}, "天的宝贝", Align::Right, N},
    {"标签17", L, "分组框5", {8, 112, 48, 24}, "价格范围", Align::Right, N},
    {"编辑框_高佣价格小", E, "分组框5", {64, 112, 72, 24}, "20", Align::Left, N},
    {"标签16", L, "分组框5", {144, 112, 16, 24}, "--", Align::Left, N},
    {"编辑框_高佣价格大", E, "分组框5", {168, 112, 88, 24}, "999", Align::Left, N},
    {"标签12", L, "分组框5", {8, 144, 48, 24}, "采集范围", Align::Right, N},
    {"组合框1", ControlKind::ComboBox, "分组框5", {64, 144, 192, 20}, "所有宝贝", Align::Left, N},
    {"分组框7", G, "", {8, 280, 272, 144}, "过滤关键词", Align::Left, N},
    {"编辑框_高佣过滤关键词", T, "分组框7", {8, 16, 248, 88}, "【重要】请点击下方【在线获取】按钮！", Align::Left, N},
    {"按钮_高佣关键词过滤", B, "分组框7", {40, 112, 72, 24}, "关键词过滤", Align::Centre, Action::KeywordFilter},
    {"按钮_高佣在线获取", B, "分组框7", {144, 112, 72, 24}, "在线获取", Align::Centre, Action::FetchFilterKeywords},
    {"分组框6", G, "", {8, 432, 272, 144}, "采集关键词", Align::Left, N},
    {"编辑框_高佣关键词", T, "分组框6", {8, 16, 248, 112}, "男装", Align::Left, N},
    {"超级列表框_高佣采集宝贝", ControlKind::ResultsList, "", {288, 16, 952, 600}, "", Align::Left, N},
    {"按钮_高佣开始采集", B, "", {40, 592, 72, 24}, "开始采集", Align::Centre, Action::StartCollection},
    {"按钮_高佣导出网址", B, "", {152, 592, 72, 24}, "导出网址", Align::Centre, Action::ExportLinks},
    {"状态条1", ControlKind::StatusBar, "", {0, 638, 1246, 0}, "", Align::Left, N},
};

TEST(WindowLayout, EveryControlAsSpecifiedInBuildingOrder) {
    const auto& table = windowcore::layout();
    // Stops here on a different length, because the loop uses the index of one table for the
    // other.
    ASSERT_EQ(table.size(), kSpecified.size());
    for (std::size_t at = 0; at < table.size(); ++at) {
        const windowcore::ControlLayout& control = table[at];
        const Specified& expected = kSpecified[at];
        SCOPED_TRACE(expected.name);
        EXPECT_EQ(control.name, text::gbk(expected.name));
        EXPECT_EQ(control.kind, expected.kind);
        // The layout marks a control placed directly in the client area with group -1; any other
        // value is the index of its group box in the same table.
        if (*expected.group == '\0') {
            EXPECT_EQ(control.group, -1);
        } else {
            ASSERT_GE(control.group, 0);
            // The index must lie before the control's own, so that a window building the controls
            // in table order already has the group box when it comes to what is inside.
            ASSERT_LT(control.group, static_cast<int>(at)) << "a group box comes before what it holds";
            EXPECT_EQ(table[static_cast<std::size_t>(control.group)].name, text::gbk(expected.group));
            EXPECT_EQ(table[static_cast<std::size_t>(control.group)].kind, ControlKind::GroupBox);
        }
        EXPECT_EQ(control.place, expected.place);
        EXPECT_EQ(control.action, expected.action);
        // The expected text is held in a different place for each kind: an edit box has its
        // initial content under its box and no caption, the combo box shows the first shop entry,
        // and the others carry a caption.
        switch (control.kind) {
        case ControlKind::LineEdit:
        case ControlKind::TextBox:
            ASSERT_TRUE(control.box.has_value());
            EXPECT_EQ(results::initialBoxText(*control.box), text::gbk(expected.text));
            EXPECT_EQ(control.caption, "");
            break;
        case ControlKind::ComboBox:
            EXPECT_EQ(windowcore::shopEntries().front(), text::gbk(expected.text));
            break;
        case ControlKind::Label:
            // The alignment is compared for labels only; in the other rows of kSpecified it has no
            // effect on the test.
            EXPECT_EQ(control.align, expected.align);
            EXPECT_EQ(control.caption, text::gbk(expected.text));
            break;
        default:
            EXPECT_EQ(control.caption, text::gbk(expected.text));
            EXPECT_FALSE(control.box.has_value());
        }
        // Only the filter keyword box has a scroll bar.
        EXPECT_EQ(control.verticalScrollBar, expected.name == std::string("编辑框_高佣过滤关键词"));
    }
}

TEST(WindowLayout, EveryBoxOnceAndEveryNameOnce) {
    std::set<int> boxes;
    std::set<std::string> names;
    for (const windowcore::ControlLayout& control : windowcore::layout()) {
        if (control.box) {
            // insert() reports false in second when the value was already there, so a box used by
            // two controls fails here.
            EXPECT_TRUE(boxes.insert(static_cast<int>(*control.box)).second);
        }
        EXPECT_TRUE(names.insert(control.name).second);
    }
    // Together with the check for duplicates, the count shows that no box lacks its control.
    EXPECT_EQ(static_cast<int>(boxes.size()), results::kBoxCount);
}

TEST(WindowLayout, PlacesInTheClientAreaAddTheGroupBox) {
    struct Case {
        const char* name;
        Rect inClientArea;
    };
    // 编辑框_高佣金过滤1 lies at 8,16 in a group box at 8,8, which gives 16,24; 组合框1 at 64,144 in a box at
    // 8,96 gives 72,240. The sizes stay as they are. 分组框_过滤1 and 按钮_高佣导出网址 have no group box, so
    // their places do not change.
    const Case cases[] = {
        {"分组框_过滤1", {8, 8, 272, 80}},         {"编辑框_高佣金过滤1", {16, 24, 72, 24}},
        {"组合框1", {72, 240, 192, 20}},           {"编辑框_高佣关键词", {16, 448, 248, 112}},
        {"按钮_高佣在线获取", {152, 392, 72, 24}}, {"按钮_高佣导出网址", {152, 592, 72, 24}},
    };
    for (const Case& c : cases) {
        const windowcore::ControlLayout* control = windowcore::findControl(text::gbk(c.name));
        ASSERT_NE(control, nullptr) << c.name;
        EXPECT_EQ(windowcore::placeInClientArea(*control), c.inClientArea) << c.name;
    }
    // A name that is not in the table gives a null pointer, which callers have to check before
    // they use the result.
    EXPECT_EQ(windowcore::findControl(text::gbk("通用对话框2")), nullptr);
    // Every control lies inside the client area and every held control inside its group box.
    for (const windowcore::ControlLayout& control : windowcore::layout()) {
        const Rect at = windowcore::placeInClientArea(control);
        EXPECT_GE(at.left, 0);
        EXPECT_LE(at.left + at.width, windowcore::kClientWidth);
        // The status bar just fits: it starts at 638 with height 0, and the client area is 638
        // high.
        EXPECT_LE(at.top + at.height, windowcore::kClientHeight);
        if (control.group >= 0) {
            const Rect& group = windowcore::layout()[static_cast<std::size_t>(control.group)].place;
            // Compared in the group box's own coordinates, so only its width and height count and
            // not where it stands. The filter keyword box, for example, ends at 8 + 248 = 256
            // within a width of 272.
            EXPECT_LE(control.place.left + control.place.width, group.width) << text::gbkToUtf8(control.name);
            EXPECT_LE(control.place.top + control.place.height, group.height) << text::gbkToUtf8(control.name);
        }
    }
}

TEST(WindowLayout, ListStatusBarAndLook) {
    // The client area: the outer 1252 x 666 less the fixed frame and title bar.
    EXPECT_EQ(windowcore::kClientWidth, 1246);
    EXPECT_EQ(windowcore::kClientHeight, 638);
    // Right edges counted from the left and not widths: the parts are 400, 750 and 100 wide, and
    // the last edge lies 4 beyond the client width of 1246.
    EXPECT_EQ(windowcore::kStatusPartEdges, (std::array<int, 3>{400, 1150, 1250}));
    EXPECT_EQ(windowcore::kColumnWidths, (std::array<int, 10>{40, 200, 70, 70, 90, 70, 60, 70, 70, 300}));
    // The columns are wider than the list, which therefore scrolls sideways.
    EXPECT_EQ(std::accumulate(windowcore::kColumnWidths.begin(), windowcore::kColumnWidths.end(), 0), 1040);
    // The list is 952 wide, so 88 of the 1040 do not fit. A change to a column width has to be
    // made in the sum above as well.
    EXPECT_GT(1040, windowcore::findControl(text::gbk("超级列表框_高佣采集宝贝"))->place.width);
    EXPECT_EQ(windowcore::kListFont.pixelHeight, 14);
    EXPECT_FALSE(windowcore::kListFont.bold);
    EXPECT_TRUE(windowcore::kListFont.chineseCharacterSet);
    EXPECT_EQ(windowcore::kGroupCaptionColour, (windowcore::Colour{0, 0, 255}));
    EXPECT_EQ(windowcore::kTextColour, (windowcore::Colour{0, 0, 0}));
    EXPECT_EQ(windowcore::kListBackground, (windowcore::Colour{255, 255, 255}));
    EXPECT_EQ(windowcore::kNewRowBackground, (windowcore::Colour{255, 246, 210}));
    EXPECT_EQ(windowcore::kAppendPauseMs, 100);
    // The order is part of the rule: the first entry is the combo box's initial text, and a shop
    // is chosen by its index.
    const std::vector<std::string> shops = {text::gbk("所有宝贝"), text::gbk("淘宝"), text::gbk("天猫")};
    EXPECT_EQ(windowcore::shopEntries(), shops);
}

TEST(WindowLayout, NoticeCentredOverTheWindowOnTheWorkArea) {
    EXPECT_TRUE(windowcore::kNoticePlacement.centredOverWindow);
    EXPECT_TRUE(windowcore::kNoticePlacement.warningIcon);
    EXPECT_FALSE(windowcore::kNoticePlacement.modal);
    struct Case {
        Rect window;
        int width, height;
        Rect work;
        Rect expected;
    };
    // In the first case left is 100 + (1252 - 400) / 2 = 526 and top is 50 + (666 - 200) / 2 =
    // 283. The third would get 1626,1033 and is held back to 1600 - 400 = 1200 and 1000 - 200 =
    // 800. For the notice that is too large, the far limit is 10 + 1600 - 2000 = -390, so the near
    // edge, 10, has to win. An empty work area sets no limit: 0 + (100 - 200) / 2 = -50 stays.
    const Case cases[] = {
        // Centred over the window.
        {{100, 50, 1252, 666}, 400, 200, {0, 0, 1600, 1000}, {526, 283, 400, 200}},
        // A window partly off the screen: the notice stays on the work area.
        {{-1000, -300, 1252, 666}, 400, 200, {0, 0, 1600, 1000}, {0, 0, 400, 200}},
        {{1200, 800, 1252, 666}, 400, 200, {0, 0, 1600, 1000}, {1200, 800, 400, 200}},
        // A notice larger than the work area keeps its top left on it.
        {{0, 0, 1252, 666}, 2000, 1200, {10, 20, 1600, 1000}, {10, 20, 2000, 1200}},
        // No work area known: only centred.
        {{0, 0, 100, 100}, 200, 200, {0, 0, 0, 0}, {-50, -50, 200, 200}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(windowcore::centredOver(c.window, c.width, c.height, c.work), c.expected)
            << c.window.left << "," << c.window.top;
}

} // namespace
