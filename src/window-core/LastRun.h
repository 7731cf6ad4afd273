#pragma once

#include <filesystem>
#include <string>

#include "results/CriteriaTexts.h"
#include "results/ShopType.h"
#include "results/WindowPort.h"
#include "settings/Settings.h"

// The boxes of the last start click, kept so that the next program start shows them again: the
// search keywords (in 高佣搜索关键词.txt in the program directory, which every start click writes)
// and the criteria boxes with the shop choice (in data/last-run.txt, beside the settings).
//
// data/last-run.txt is a line format of its own, GBK like every file of the program's:
//   # comment lines and blank lines are skipped
//   rate_low=10            one line per criteria box: rate_low, rate_high, monthly_sales, pages,
//                          days_left, price_low, price_high; the box's text after the first "="
//   shop=all               all, taobao or tmall
// In a value "\\" stands for a backslash, "\n" and "\r" for line breaks; every other byte is
// itself. A file with a line of another form, an unknown or repeated key, or a missing key is not
// used at all: the criteria and the shop choice then start from their initial contents.
namespace windowcore {

/// The boxes a start click leaves behind (GBK texts, as the boxes hold them).
struct LastRun {
    std::string searchKeywords;
    results::CriteriaTexts criteria;
    results::ShopType shopType = results::ShopType::All;
};

/// The boxes as the window opens when nothing is restored: the specified initial contents.
LastRun initialLastRun();

/// What the window's boxes and shop choice hold now.
LastRun lastRunOf(results::WindowPort& window);

/// 高佣搜索关键词.txt in the program directory: the search keyword box of the last start click.
std::filesystem::path searchKeywordFile(const std::filesystem::path& programDirectory);

/// data/last-run.txt: the criteria boxes and the shop choice of the last start click.
std::filesystem::path lastRunFile(const std::filesystem::path& programDirectory);

/// The text of data/last-run.txt for `run` (its search keywords are not in it).
std::string lastRunText(const LastRun& run);

/// Writes the criteria and the shop choice of `run` to lastRunFile(), whole and durably (the
/// file holds the old or the new content, also after a power cut). The search keywords are the
/// collection run's to write. False when the file could not be written; it is then unchanged.
bool saveLastRun(const std::filesystem::path& programDirectory, const LastRun& run);

/// The boxes the window starts with. With `window.restoreLastRun` false, the initial contents.
/// Otherwise the search keywords are 高佣搜索关键词.txt read as GBK up to its first NUL (the most
/// the box holds), the criteria and the shop choice those of lastRunFile(); a part whose file is
/// missing, unreadable or malformed keeps its initial contents. Never writes.
LastRun restoredLastRun(const std::filesystem::path& programDirectory, const settings::Window& window);

} // namespace windowcore
