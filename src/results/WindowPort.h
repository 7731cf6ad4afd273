#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "results/ResultsList.h"

namespace results {

/// The edit boxes that the collector and the list tools read or write.
enum class Box {
    RateLow,         // 编辑框_佣金比例低
    RateHigh,        // 编辑框_佣金比例高
    MonthlySales,    // 编辑框_月销量
    PagesPerKeyword, // 编辑框_高佣页数
    DaysLeft,        // 编辑框_高佣金过滤5
    PriceLow,        // 编辑框_高佣价格小
    PriceHigh,       // 编辑框_高佣价格大
    FilterKeywords,  // 编辑框_高佣过滤关键词
    SearchKeywords,  // 编辑框_高佣关键词
    CommissionLow,   // 编辑框_高佣金过滤1
    CommissionHigh,  // 编辑框_高佣金过滤2
    ExpenditureLow,  // 编辑框_高佣金过滤3
    ExpenditureHigh, // 编辑框_高佣金过滤4
};

/// Number of boxes (the entries of Box).
inline constexpr int kBoxCount = static_cast<int>(Box::ExpenditureHigh) + 1;

/// Number of status bar parts (0 to 2).
inline constexpr int kStatusPartCount = 3;

/// What the collector and the list tools need of the main window. The desktop window, the
/// headless collector and the tests implement it. Every operation may be called from the
/// collection worker; it is carried out where the window lives and returns when done.
/// Texts are GBK; line breaks of multi-line boxes are CR LF.
class WindowPort {
public:
    virtual ~WindowPort() = default;

    virtual std::string boxText(Box box) = 0;
    virtual void setBoxText(Box box, const std::string& text) = 0;

    /// 0-based index of the selected entry of 组合框1 (所有宝贝, 淘宝, 天猫: see ShopType); -1 for none.
    virtual int shopTypeSelection() = 0;

    /// Enables or disables 按钮_高佣开始采集.
    virtual void setStartButtonEnabled(bool enabled) = 0;

    /// Sets the text of status bar part 0, 1 or 2 (kStatusPartCount); any other part changes nothing.
    virtual void setStatusText(int part, const std::string& text) = 0;

    /// Runs `work` with exclusive use of the results list (and of everything kept in step
    /// with it, such as the column snapshot): nothing else reads or changes the list until
    /// it returns. Answers false, without running `work`, once the window is closing.
    virtual bool withList(const std::function<void(ResultsList&)>& work) = 0;

    /// Hands `work` over like withList, but need not wait for it to run: the collection worker
    /// goes on with its next request meanwhile. Steps handed over run in the order given, and
    /// each before anything this caller asks of the window afterwards. A window that does so
    /// may also let the caller wait while too many steps are on their way. Answers false once
    /// the window is closing (the step is dropped). The default runs the step at once.
    virtual bool postListStep(std::function<void(ResultsList&)> work) { return withList(work); }

    /// True once the window is closing: a collection run should stop at once.
    virtual bool stopRequested() const = 0;

    /// Opens the save dialog 通用对话框2 in `startFolder`. Answers true and sets `chosen` to
    /// the full path when the user confirms a name; false when cancelled or closed.
    virtual bool runSaveDialog(const std::filesystem::path& startFolder, std::filesystem::path& chosen) = 0;
};

} // namespace results
