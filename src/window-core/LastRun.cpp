#include "window-core/LastRun.h"

#include <array>
#include <optional>
#include <string_view>

#include "os/ProgramDirectory.h"
#include "os/WholeFile.h"
#include "results/WindowTexts.h"
#include "text/GbkText.h"

namespace windowcore {
namespace fs = std::filesystem;
namespace {

// The keys of data/last-run.txt for the criteria boxes, in the order of kCriteriaBoxes.
constexpr std::array<const char*, results::kCriteriaBoxes.size()> kCriteriaKeys = {
    "rate_low", "rate_high", "monthly_sales", "pages", "days_left", "price_low", "price_high"};
constexpr const char* kShopKey = "shop";
constexpr std::array<const char*, 3> kShopNames = {"all", "taobao", "tmall"}; // in the order of ShopType

// A value on one line: backslashes and line breaks escaped. GBK trail bytes are never "\\",
// "\n" or "\r" (they are 0x40 and up), so escaping byte by byte keeps every character whole.
std::string escaped(std::string_view value) {
    std::string out;
    for (char c : value) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

std::optional<std::string> unescaped(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\') {
            out += value[i];
            continue;
        }
        if (++i == value.size())
            return std::nullopt;
        switch (value[i]) {
        case '\\':
            out += '\\';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        default:
            return std::nullopt;
        }
    }
    return out;
}

// The criteria and the shop choice of the file's text; nullopt when it is not wholly of the format.
std::optional<LastRun> readLastRunText(std::string_view text) {
    LastRun run = initialLastRun();
    std::array<bool, kCriteriaKeys.size() + 1> seen{}; // the criteria, then the shop
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        std::string_view line =
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        start = end == std::string_view::npos ? text.size() : end + 1;
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (line.empty() || line.starts_with('#'))
            continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            return std::nullopt;
        const std::string_view key = line.substr(0, equals);
        const std::optional<std::string> value = unescaped(line.substr(equals + 1));
        if (!value)
            return std::nullopt;
        std::size_t index = 0;
        while (index < kCriteriaKeys.size() && key != kCriteriaKeys[index])
            ++index;
        if (index == kCriteriaKeys.size() && key != kShopKey)
            return std::nullopt;
        if (seen[index])
            return std::nullopt;
        seen[index] = true;
        if (index < kCriteriaKeys.size()) {
            run.criteria.*results::kCriteriaBoxes[index].text = *value;
            continue;
        }
        std::size_t shop = 0;
        while (shop < kShopNames.size() && *value != kShopNames[shop])
            ++shop;
        if (shop == kShopNames.size())
            return std::nullopt;
        run.shopType = results::shopTypeOfSelection(static_cast<int>(shop));
    }
    for (bool found : seen)
        if (!found)
            return std::nullopt;
    return run;
}

} // namespace

LastRun initialLastRun() {
    return {results::initialBoxText(results::Box::SearchKeywords), results::initialCriteriaTexts(),
            results::ShopType::All};
}

LastRun lastRunOf(results::WindowPort& window) {
    return {window.boxText(results::Box::SearchKeywords), results::criteriaTexts(window),
            results::shopTypeOfSelection(window.shopTypeSelection())};
}

fs::path searchKeywordFile(const fs::path& programDirectory) {
    return programDirectory / fs::path(u8"高佣搜索关键词.txt");
}

fs::path lastRunFile(const fs::path& programDirectory) {
    return os::dataFolder(programDirectory) / "last-run.txt";
}

std::string lastRunText(const LastRun& run) {
    std::string text = "# Kestrava: the boxes of the last start click, shown again at the next start.\n";
    for (std::size_t i = 0; i < kCriteriaKeys.size(); ++i)
        text += std::string(kCriteriaKeys[i]) + "=" + escaped(run.criteria.*results::kCriteriaBoxes[i].text) + "\n";
    text += std::string(kShopKey) + "=" +
            kShopNames[static_cast<std::size_t>(results::selectionOfShopType(run.shopType))] + "\n";
    return text;
}

bool saveLastRun(const fs::path& programDirectory, const LastRun& run) {
    return os::writeWholeFile(lastRunFile(programDirectory), lastRunText(run));
}

LastRun restoredLastRun(const fs::path& programDirectory, const settings::Window& window) {
    LastRun run = initialLastRun();
    if (!window.restoreLastRun)
        return run;
    const os::FileRead keywords = os::readFile(searchKeywordFile(programDirectory));
    if (keywords.outcome == os::FileRead::Outcome::Read)
        run.searchKeywords = text::cutAtNul(keywords.bytes);
    const os::FileRead boxes = os::readFile(lastRunFile(programDirectory));
    if (boxes.outcome == os::FileRead::Outcome::Read) {
        if (const std::optional<LastRun> kept = readLastRunText(boxes.bytes)) {
            run.criteria = kept->criteria;
            run.shopType = kept->shopType;
        }
    }
    return run;
}

} // namespace windowcore
