#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "results/ResultsList.h"
#include "results/WindowPort.h"

// The main window's layout, described once: every control with its control name, kind, place,
// caption and alignment, and the look of the results list and the status bar. Both windows
// build their controls from this table, in its order (which is also the tab order).
namespace windowcore {

/// What a control of the layout is, as both windows draw it.
enum class ControlKind {
    GroupBox,    // a frame with a caption at its top left, in kGroupCaptionColour
    Label,       // one line of black text, vertically centred
    LineEdit,    // single-line edit box
    TextBox,     // multi-line edit box: Enter breaks the line, lines wrap, it scrolls down
    Button,      // plain push button, never the default button
    ComboBox,    // drop-down list of shopEntries(): nothing can be typed
    ResultsList, // report-style list of columnWidths() columns, in listFont()
    StatusBar,   // docked along the client area's bottom, parts ending at kStatusPartEdges
};

/// A label's horizontal alignment within its width (vertically every label is centred).
enum class Align { Left, Centre, Right };

/// What a click on a button runs; None for every other control.
enum class Action {
    None,
    CommissionFilter,    // 按钮_高佣金过滤
    ExpenditureFilter,   // 按钮_高佣支出过滤
    KeywordFilter,       // 按钮_高佣关键词过滤
    FetchFilterKeywords, // 按钮_高佣在线获取
    StartCollection,     // 按钮_高佣开始采集
    ExportLinks,         // 按钮_高佣导出网址
};

/// A place in pixels: left, top, width, height.
struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

/// A colour as red, green and blue (0 to 255).
struct Colour {
    int red = 0;
    int green = 0;
    int blue = 0;
    friend bool operator==(const Colour&, const Colour&) = default;
};

/// One control of the main window.
struct ControlLayout {
    std::string name; // the control name, the widget's objectName (GBK)
    ControlKind kind = ControlKind::Label;
    int group = -1;      // index in layout() of the group box it lies in; -1 for the client area
    Rect place;          // relative to that group box's top left, or to the client area
    std::string caption; // group box, label and button captions (GBK); empty for the others
    Align align = Align::Left;
    std::optional<results::Box> box; // the box an edit box holds; its initial text is initialBoxText()
    Action action = Action::None;
    bool verticalScrollBar = false; // a multi-line box with a vertical scroll bar
};

/// Every control of the main window in building order: each group box before what it holds.
/// The save-file dialog (通用对话框2) is not shown and is not in the table.
const std::vector<ControlLayout>& layout();

/// The client area below the menu bar, which holds every control.
inline constexpr int kClientWidth = 1246;
inline constexpr int kClientHeight = 638;

/// The status bar parts' right edges, counted from the left edge.
inline constexpr std::array<int, results::kStatusPartCount> kStatusPartEdges = {400, 1150, 1250};

/// The results list's column widths, column 0 first.
inline constexpr std::array<int, results::kColumnCount> kColumnWidths = {40, 200, 70, 70, 90, 70, 60, 70, 70, 300};

/// The group boxes' caption colour.
inline constexpr Colour kGroupCaptionColour{0, 0, 255};
/// The text colour of labels, edit boxes and the list, and the edit boxes' and list's background.
inline constexpr Colour kTextColour{0, 0, 0};
inline constexpr Colour kListBackground{255, 255, 255};
/// The background of rows no earlier run recorded.
inline constexpr Colour kNewRowBackground{255, 246, 210};

/// The results list's font: 14 pixels character height, normal weight, the Chinese (GB2312)
/// character set; the face is the system's.
struct FontLayout {
    int pixelHeight = 14;
    bool bold = false;
    bool chineseCharacterSet = true;
};
inline constexpr FontLayout kListFont{};

/// While a run appends rows, the list hears of new rows at most this often: a page at a time
/// comes far more often than a screen needs.
inline constexpr int kAppendPauseMs = 100;

/// The entries of 组合框1 in their order (GBK), the first selected at start.
const std::vector<std::string>& shopEntries();

/// Where the run-failure notice appears: centred over the main window, with a warning icon,
/// without taking the window's focus or blocking it.
struct NoticePlacement {
    bool centredOverWindow = true;
    bool warningIcon = true;
    bool modal = false;
};
inline constexpr NoticePlacement kNoticePlacement{};

/// The top left of a box of `boxWidth` x `boxHeight` centred over a window whose outer frame is
/// `window` (screen coordinates), kept on the screen's work area `work` where it fits.
Rect centredOver(const Rect& window, int boxWidth, int boxHeight, const Rect& work);

/// The place of `control` in the client area: its group box's place added.
Rect placeInClientArea(const ControlLayout& control);

/// The entry of the table with control name `name` (GBK), or nullptr.
const ControlLayout* findControl(const std::string& name);

} // namespace windowcore
