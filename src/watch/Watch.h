#pragma once

#include <optional>
#include <string>
#include <vector>

#include "results/CriteriaTexts.h"
#include "results/ShopType.h"
#include "watch/Schedule.h"

// A saved collection: what to search, how, when, and whom to tell.
namespace watch {

/// One saved collection, as [watch.NAME] in data/watches.toml holds it. Texts are GBK.
struct Watch {
    std::string name;
    std::vector<std::string> keywords;
    results::CriteriaTexts criteria = results::initialCriteriaTexts();
    results::ShopType shop = results::ShopType::All;
    /// Empty: the settings file's.
    std::string searchBase;
    /// The settings it runs with over the settings file's; unset: the file's.
    std::optional<int> intervalMs;
    std::optional<int> jitterMs;
    std::optional<int> retries;
    std::optional<std::string> proxy;
    std::optional<std::string> proxyUser;
    std::string cookiesFile;
    bool noFilterKeywords = false;
    /// The post template (data/templates.toml) each new item of a digest is written with;
    /// empty: the file's default, else the built-in one.
    std::string templateName;
    Schedule schedule;
    /// Alert rules as given ("price-down:10", "new"), decided while each run is recorded and
    /// told before the digest's new items.
    std::vector<std::string> alertRules;
    /// Channel names, each a [channel.NAME] of the same file.
    std::vector<std::string> notify;
    /// An alert after this many failed runs in a row, or after this many days without a
    /// successful run.
    int alertAfterFailures = 3;
    int alertAfterDays = 2;
    /// The line of its table's header in the file; 0 for a watch not read from one.
    int line = 0;
};

} // namespace watch
