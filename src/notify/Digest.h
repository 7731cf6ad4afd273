#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "results/ResultsList.h"

// What a saved collection tells its channels, and the texts each kind of channel is sent.
namespace notify {

/// What a message is about.
enum class MessageKind {
    Digest,       // a run's counts and its new items
    Test,         // `watch test`: nothing but that the channel works
    Failing,      // the watch keeps failing
    WorkingAgain, // the first success after a failure alert
};

/// A rule that fired for an item in the run (GBK): the rule as given ("price-down:10"), the
/// item, and the figure before and after (empty for "new").
struct ItemAlert {
    std::string rule;
    std::string title;
    std::string link;
    std::string before;
    std::string after;
};

/// One message to the channels. Texts GBK (as the core keeps them).
struct Message {
    MessageKind kind = MessageKind::Digest;
    std::string watchName;
    std::int64_t when = 0; // seconds since 1970
    int rows = 0;
    int newItems = 0;
    int failedPages = 0;
    /// The run's alerts, told before its new items.
    std::vector<ItemAlert> alerts;
    /// The new items, as the list holds them.
    std::vector<results::Row> items;
    /// Each item's post made with the saved collection's template (UTF-8, lines ended by LF),
    /// at the item's index; where one is missing the item is said as a line of its own.
    std::vector<std::string> posts;
    /// For Failing: the failures in a row and the last outcome (English, as the JSON's
    /// last_outcome gives it to scripts).
    int failuresInRow = 0;
    /// For Failing: the whole days without a success when they, not the failures in a row,
    /// called for the alert; else 0.
    int daysWithoutSuccess = 0;
    std::string lastOutcome;
    /// The same outcome in Chinese (UTF-8), for the chat texts the groups read.
    std::string lastOutcomeChinese;
};

/// The message as a chat text (UTF-8): a heading line with the watch and the time, a line of
/// counts, then the alerts (one line each: rule, title, before → after, link), then each item as its post (a block,
/// blocks parted by an empty line) or, without one, as a line (title, 佣金, 佣金比率, link), while there are at most
/// `maxItems` (alerts and items together) and the text stays within `maxBytes`; the items left
/// out are said as "及另外 N 件", the alerts left out as "及另外 N 条提醒".
std::string messageText(const Message& message, int maxItems, std::size_t maxBytes);

/// The message as JSON (UTF-8), for the webhook and the command channels: kind, watch, when
/// (local "YYYY-MM-DD HH:MM:SS" and unix seconds), rows, new, failed_pages, failures_in_row,
/// last_outcome (English), last_outcome_zh (Chinese), alerts (rule, title, link, before, after)
/// and items with every column: number, title, promotions,
/// monthly_sales, expenditure, days_left, price, commission, commission_rate, link, and post where the item has one.
std::string messageJson(const Message& message);

/// "\"...\"" with JSON's escapes, for UTF-8 text.
std::string jsonString(const std::string& utf8);

} // namespace notify
