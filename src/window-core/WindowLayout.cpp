/*
 * Holds the main window's controls as a constant table and turns it, on first use, into the list
 * that the lookups here read. Group boxes are named in the table but become indexes in the built
 * list, so a group's row has to come before the rows that refer to it. Places stay relative to the
 * group until placeInClientArea adds the offset. The placing of a box over a window is plain
 * arithmetic and uses none of this.
 */
#include "window-core/WindowLayout.h"

#include <algorithm>

#include "text/Codepage.h"

namespace windowcore {
namespace {

using results::Box;

// Written in UTF-8 here, made GBK once on first use.
struct Entry {
    const char* name;
    ControlKind kind;
    // Matched by name against rows already built, so it must be spelled exactly as that group's
    // own name.
    const char* group; // the group box's control name, nullptr for the client area
    Rect place;
    const char* caption;
    // The rows fill these members by position: a button has to write its alignment and an empty {}
    // for the box before it can give its action.
    Align align = Align::Left;
    std::optional<Box> box = std::nullopt;
    Action action = Action::None;
    bool verticalScrollBar = false;
};

// Short names for the kinds that recur most, to keep a row on one line; the kinds with one or two
// rows are written out.
constexpr auto G = ControlKind::GroupBox;
constexpr auto L = ControlKind::Label;
constexpr auto E = ControlKind::LineEdit;
constexpr auto B = ControlKind::Button;

const Entry kEntries[] = {
    // 过滤设置: the two list filters.
    {"分组框_过滤1", G, nullptr, {8, 8, 272, 80}, "过滤设置"},
    {"编辑框_高佣金过滤1", E, "分组框_过滤1", {8, 16, 72, 24}, "", Align::Left, Box::CommissionLow},
    {"标签7", L, "分组框_过滤1", {88, 16, 16, 24}, "--", Align::Left},
    {"编辑框_高佣金过滤2", E, "分组框_过滤1", {112, 16, 72, 24}, "", Align::Left, Box::CommissionHigh},
    {"按钮_高佣金过滤", B, "分组框_过滤1", {192, 16, 72, 24}, "佣金过滤", Align::Centre, {}, Action::CommissionFilter},
    {"编辑框_高佣金过滤3", E, "分组框_过滤1", {8, 48, 72, 24}, "", Align::Left, Box::ExpenditureLow},
    {"标签1", L, "分组框_过滤1", {88, 48, 16, 24}, "--", Align::Left},
    {"编辑框_高佣金过滤4", E, "分组框_过滤1", {112, 48, 72, 24}, "", Align::Left, Box::ExpenditureHigh},
    {"按钮_高佣支出过滤",
     B,
     "分组框_过滤1",
     {192, 48, 72, 24},
     "支出过滤",
     Align::Centre,
     {},
     Action::ExpenditureFilter},

    // 采集设置: the collection criteria, row by row.
    {"分组框5", G, nullptr, {8, 96, 272, 176}, "采集设置"},
    {"标签21", L, "分组框5", {8, 16, 48, 24}, "佣金比例", Align::Right},
    {"编辑框_佣金比例低", E, "分组框5", {64, 16, 64, 24}, "", Align::Left, Box::RateLow},
    {"标签20", L, "分组框5", {136, 16, 24, 24}, "% --", Align::Centre},
    {"编辑框_佣金比例高", E, "分组框5", {176, 16, 64, 24}, "", Align::Left, Box::RateHigh},
    {"标签19", L, "分组框5", {248, 16, 8, 24}, "%", Align::Centre},
    {"标签18", L, "分组框5", {8, 48, 48, 24}, "月销量", Align::Right},
    {"编辑框_月销量", E, "分组框5", {64, 48, 64, 24}, "", Align::Left, Box::MonthlySales},
    {"标签14", L, "分组框5", {144, 48, 24, 24}, "页数", Align::Left},
    {"编辑框_高佣页数", E, "分组框5", {176, 48, 80, 24}, "", Align::Left, Box::PagesPerKeyword},
    {"标签10", L, "分组框5", {8, 80, 120, 24}, "采集活动剩余天数大于", Align::Right},
    {"编辑框_高佣金过滤5", E, "分组框5", {136, 80, 64, 24}, "", Align::Left, Box::DaysLeft},
    {"标签13", L, "分组框5", {208, 80, 48, 24}, "天的宝贝", Align::Right},
    {"标签17", L, "分组框5", {8, 112, 48, 24}, "价格范围", Align::Right},
    {"编辑框_高佣价格小", E, "分组框5", {64, 112, 72, 24}, "", Align::Left, Box::PriceLow},
    {"标签16", L, "分组框5", {144, 112, 16, 24}, "--", Align::Left},
    {"编辑框_高佣价格大", E, "分组框5", {168, 112, 88, 24}, "", Align::Left, Box::PriceHigh},
    {"标签12", L, "分组框5", {8, 144, 48, 24}, "采集范围", Align::Right},
    {"组合框1", ControlKind::ComboBox, "分组框5", {64, 144, 192, 20}, ""},

    // 过滤关键词: the filter keyword list.
    {"分组框7", G, nullptr, {8, 280, 272, 144}, "过滤关键词"},
    {"编辑框_高佣过滤关键词",
     ControlKind::TextBox,
     "分组框7",
     {8, 16, 248, 88},
     "",
     Align::Left,
     Box::FilterKeywords,
     Action::None,
     true},
    {"按钮_高佣关键词过滤", B, "分组框7", {40, 112, 72, 24}, "关键词过滤", Align::Centre, {}, Action::KeywordFilter},
    {"按钮_高佣在线获取", B, "分组框7", {144, 112, 72, 24}, "在线获取", Align::Centre, {}, Action::FetchFilterKeywords},

    // 采集关键词: the search keywords, one per line.
    {"分组框6", G, nullptr, {8, 432, 272, 144}, "采集关键词"},
    {"编辑框_高佣关键词", ControlKind::TextBox, "分组框6", {8, 16, 248, 112}, "", Align::Left, Box::SearchKeywords},

    // On the client area itself.
    {"超级列表框_高佣采集宝贝", ControlKind::ResultsList, nullptr, {288, 16, 952, 600}, ""},
    {"按钮_高佣开始采集", B, nullptr, {40, 592, 72, 24}, "开始采集", Align::Centre, {}, Action::StartCollection},
    {"按钮_高佣导出网址", B, nullptr, {152, 592, 72, 24}, "导出网址", Align::Centre, {}, Action::ExportLinks},
    // Docked along the bottom across the full width; the windows give it their own height.
    {"状态条1", ControlKind::StatusBar, nullptr, {0, kClientHeight, kClientWidth, 0}, ""},
};

// Converts row by row in table order, so an index in the result is also the row's index in
// kEntries.
std::vector<ControlLayout> buildLayout() {
    std::vector<ControlLayout> controls;
    for (const Entry& entry : kEntries) {
        ControlLayout control;
        control.name = text::gbk(entry.name);
        control.kind = entry.kind;
        // Without a group the index keeps its default of -1, the client area.
        if (entry.group != nullptr) {
            // The names already built are GBK, so the group's name has to be converted before the
            // two can compare equal.
            const std::string group = text::gbk(entry.group);
            const auto found = std::find_if(controls.begin(), controls.end(),
                                            [&](const ControlLayout& earlier) { return earlier.name == group; });
            // The distance from the start is the index: 分组框5 has nine controls before it, so its
            // rows get 9. Inserting a row shifts the later indexes, which are worked out anew at
            // each program start.
            control.group = static_cast<int>(found - controls.begin());
        }
        control.place = entry.place;
        control.caption = text::gbk(entry.caption);
        control.align = entry.align;
        control.box = entry.box;
        control.action = entry.action;
        control.verticalScrollBar = entry.verticalScrollBar;
        controls.push_back(std::move(control));
    }
    return controls;
}

} // namespace

const std::vector<ControlLayout>& layout() {
    // Built at the first call and kept until the program ends, so references and pointers into it
    // stay valid.
    static const std::vector<ControlLayout> controls = buildLayout();
    return controls;
}

const std::vector<std::string>& shopEntries() {
    // In the order of results::ShopType: an entry's index is its shop type.
    static const std::vector<std::string> entries = {text::gbk("所有宝贝"), text::gbk("淘宝"), text::gbk("天猫")};
    return entries;
}

// For example, 编辑框_高佣金过滤1 at {8, 16} in a group at {8, 8} lands at {16, 24}, its size unchanged.
// One level is added, which is enough because group boxes lie directly on the client area.
Rect placeInClientArea(const ControlLayout& control) {
    Rect place = control.place;
    const std::vector<ControlLayout>& controls = layout();
    if (control.group >= 0 && control.group < static_cast<int>(controls.size())) {
        place.left += controls[static_cast<std::size_t>(control.group)].place.left;
        place.top += controls[static_cast<std::size_t>(control.group)].place.top;
    }
    return place;
}

// Compares bytes, so a Chinese name passed as UTF-8 finds nothing. The pointer refers into
// layout() and must not be deleted.
const ControlLayout* findControl(const std::string& name) {
    for (const ControlLayout& control : layout())
        if (control.name == name)
            return &control;
    return nullptr;
}

// A window at {100, 100, 800, 600} and a box of 200 x 100 give left 100 + 300 = 400 and top 100 +
// 250 = 350. A work area without width or height leaves that result as it is.
Rect centredOver(const Rect& window, int boxWidth, int boxHeight, const Rect& work) {
    Rect box{window.left + (window.width - boxWidth) / 2, window.top + (window.height - boxHeight) / 2, boxWidth,
             boxHeight};
    // On the work area where it fits; a box larger than it keeps its top left on it.
    if (work.width > 0 && work.height > 0) {
        // The right limit is applied first and the left one last, so the left one wins when both
        // cannot hold. With work from 0 to 1000 and a box 200 wide, left 900 becomes 800; a box
        // 1200 wide would get -200 and is brought back to 0.
        box.left = std::max(work.left, std::min(box.left, work.left + work.width - boxWidth));
        box.top = std::max(work.top, std::min(box.top, work.top + work.height - boxHeight));
    }
    return box;
}

} // namespace windowcore
