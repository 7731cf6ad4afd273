#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

// Alerts over the history: rules that tell when an item got better since it was last recorded.
namespace alerts {

/// What a rule watches.
enum class RuleKind {
    RateUp,       // rate-up:POINTS: 佣金比率 up by at least POINTS since the item's last recorded run
    CommissionUp, // commission-up:PERCENT: 佣金 up by at least PERCENT per cent
    PriceDown,    // price-down:PERCENT: 单价 down by at least PERCENT per cent
    PriceLow,     // price-low: 单价 below every 单价 the history has for the item
    Back,         // back:DAYS: recorded again after DAYS or more without being recorded
    New,          // new: no earlier run recorded the item
};

/// A rule as given (`rate-up:5`): its kind, its amount (0 for those without one) and its text.
struct Rule {
    RuleKind kind = RuleKind::New;
    double amount = 0;
    std::string text;
};

/// Why a rule was refused: the kind, the rule's name as typed and, for a bad amount, the amount.
enum class RefusalKind { TakesNoAmount, NeedsAmount, BadAmount, Unknown };
struct RuleRefusal {
    RefusalKind kind = RefusalKind::Unknown;
    std::string name;
    std::string amount;
};

/// Reads a rule such as `rate-up:5`, `price-down:10`, `price-low`, `back:30` or `new`.
/// Answers the rule, or why it is refused.
std::variant<Rule, RuleRefusal> readRule(std::string_view given);

/// The refusal in the command line's words (English).
std::string refusalEnglish(const RuleRefusal& refusal);

/// The refusal in the window's words (Chinese, GBK).
std::string refusalChinese(const RuleRefusal& refusal);

/// readRule with the refusal in the command line's words.
std::variant<Rule, std::string> parseRule(std::string_view given);

/// The figures of an item that rules compare, as the list shows them (GBK cells).
struct Figures {
    std::string rate;       // 佣金比率
    std::string commission; // 佣金
    std::string price;      // 单价
};

/// What the history knew of an item before this run.
struct ItemPast {
    /// False when no earlier run recorded the item: then only `new` can fire.
    bool recorded = false;
    /// Its figures at the last earlier run that recorded it, and when that run started.
    Figures last;
    std::time_t lastRecorded = 0;
    /// The lowest 单价 of every earlier run that recorded it, among those that read as
    /// numbers, as its cell showed it; empty when none did.
    std::string lowestPrice;
};

/// A rule that fired: the rule's text and the figure before and after (GBK): empty for `new`;
/// for `back` the days of the last record and of this run (YYYY-MM-DD).
struct Alert {
    std::string rule;
    std::string before;
    std::string after;
};

/// Whether `rule` fires for an item with figures `now` in a run that started at `runStart`.
/// Figures are read as the list's filters read cells; a figure that does not begin with a
/// number never fires a rule, nor does a rise or fall from zero.
std::optional<Alert> decide(const Rule& rule, const ItemPast& past, const Figures& now, std::time_t runStart);

/// The cell's leading number as the filters read it, or nullopt when the text does not
/// begin with one (after full-width folding, spaces and a sign).
std::optional<double> cellNumber(std::string_view cell);

} // namespace alerts
