#include "results/WindowTexts.h"

#include <array>

#include "os/Version.h"
#include "results/ResultsList.h"
#include "text/Codepage.h"
#include "text/GbkText.h"

namespace results {
namespace {

// Made once, on first use: GBK texts come from the source's UTF-8 at run time.
template <std::size_t Count> std::array<std::string, Count> gbkTexts(const std::array<const char*, Count>& utf8) {
    std::array<std::string, Count> texts;
    for (std::size_t i = 0; i < Count; ++i)
        texts[i] = text::gbk(utf8[i]);
    return texts;
}

// Answers a reference into `texts`, so the array must outlive the caller's use of it; the tables
// passed here are static. The fallback is static for the same reason.
const std::string& entryOrEmpty(const auto& texts, int index) {
    static const std::string empty;
    return index >= 0 && index < static_cast<int>(texts.size()) ? texts[static_cast<std::size_t>(index)] : empty;
}

} // namespace

const std::string& columnCaption(int column) {
    // The order must follow the column numbers, as the position is the only link between a caption
    // and its column.
    static const auto captions = gbkTexts<kColumnCount>({
        "序号",
        "商品标题",
        "月推广量",
        "月销量",
        "月支出佣金",
        "剩余天数",
        "单价",
        "佣金",
        "佣金比率",
        "链接",
    });
    return entryOrEmpty(captions, column);
}

const std::string& initialBoxText(Box box) {
    // In the order of Box.
    static const auto contents = gbkTexts<kBoxCount>({
        "50",                                   // RateLow
        "100",                                  // RateHigh
        "5",                                    // MonthlySales
        "10",                                   // PagesPerKeyword
        "7",                                    // DaysLeft
        "20",                                   // PriceLow
        "999",                                  // PriceHigh
        "【重要】请点击下方【在线获取】按钮！", // FilterKeywords
        "男装",                                 // SearchKeywords
        "",                                     // CommissionLow
        "",                                     // CommissionHigh
        "",                                     // ExpenditureLow
        "",                                     // ExpenditureHigh
    });
    // The enum value is the position in the table: DaysLeft is 4 and reads "7". An entry added to
    // or moved within Box needs the same change above, or the later boxes start with their
    // neighbours' texts.
    return entryOrEmpty(contents, static_cast<int>(box));
}

const std::string& initialStatusText(int part) {
    static const auto texts = gbkTexts<kStatusPartCount>({"无任务", "未采集到宝贝", "当前版本"});
    return entryOrEmpty(texts, part);
}

const std::string& windowTitle() {
    static const std::string title = text::gbk("欢迎使用Kestrava");
    return title;
}

const std::string& templatesMenuCaption() {
    static const std::string caption = text::gbk("文案模板…");
    return caption;
}

const std::string& settingsMenuCaption() {
    static const std::string caption = text::gbk("设置…");
    return caption;
}

const std::string& aboutMenuCaption() {
    static const std::string caption = text::gbk("关于");
    return caption;
}

const std::string& saveWatchMenuCaption() {
    static const std::string caption = text::gbk("保存为定时采集…");
    return caption;
}

const std::string& watchesMenuCaption() {
    static const std::string caption = text::gbk("定时采集");
    return caption;
}

const std::string& stopMenuCaption() {
    static const std::string caption = text::gbk("停止采集");
    return caption;
}

const std::string& runStoppedStatus() {
    static const std::string status = text::gbk("采集已停止！");
    return status;
}

const std::string& searchAddressMissingStatus() {
    static const std::string status =
        text::gbk("未设置平台地址：请在“设置…”的“商品搜索地址”中填写平台的网址（如 https://平台域名），再开始采集。");
    return status;
}

const std::string& keywordAddressMissingStatus() {
    static const std::string status =
        text::gbk("未设置关键词服务器地址：请在“设置…”的“过滤关键词地址”中填写关键词服务器的网址，再在线获取。");
    return status;
}

std::string collectedCountText(long long rows) {
    // Only the words need converting, as digits are the same bytes in GBK. 12 rows give
    // 共采集到：12件宝贝.
    return text::gbk("共采集到：") + text::decimal(rows) + text::gbk("件宝贝");
}

const std::string& aboutTitle() {
    static const std::string title = text::gbk("关于 Kestrava");
    return title;
}

const std::string& okButtonCaption() {
    static const std::string caption = text::gbk("确定");
    return caption;
}

const std::string& aboutText() {
    // Joined without a conversion, since ASCII text is already valid GBK.
    static const std::string about = std::string("Kestrava ") + os::kVersion;
    return about;
}

} // namespace results
