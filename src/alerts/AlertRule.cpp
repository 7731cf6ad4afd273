#include "alerts/AlertRule.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "os/LocalTime.h"
#include "text/Codepage.h"
#include "text/GbkText.h"

namespace alerts {
namespace {

struct RuleName {
    RuleKind kind;
    std::string_view name;
    bool takesAmount;
};

constexpr RuleName kRules[] = {
    {RuleKind::RateUp, "rate-up", true},
    {RuleKind::CommissionUp, "commission-up", true},
    {RuleKind::PriceDown, "price-down", true},
    {RuleKind::PriceLow, "price-low", false},
    {RuleKind::Back, "back", true},
    {RuleKind::New, "new", false},
};

constexpr double kSecondsPerDay = 24 * 60 * 60;

// The local day of a moment, YYYY-MM-DD.
std::string dayOf(std::time_t moment) {
    const std::tm local = os::localTime(moment);
    char day[40];
    std::snprintf(day, sizeof day, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return day;
}

// A figure as text for an alert: the cell as shown.
Alert fired(const Rule& rule, std::string before, std::string after) {
    return {rule.text, std::move(before), std::move(after)};
}

// The change from `before` to `after` in per cent of `before`; nullopt when either does not
// read as a number or `before` is not above zero.
std::optional<double> percentChange(std::string_view before, std::string_view after) {
    const std::optional<double> from = cellNumber(before);
    const std::optional<double> to = cellNumber(after);
    if (!from || !to || !text::isAbove(*from, 0))
        return std::nullopt;
    return (*to - *from) / *from * 100;
}

} // namespace

std::optional<double> cellNumber(std::string_view cell) {
    const std::string folded = text::foldFullWidth(cell);
    std::size_t at = 0;
    while (at < folded.size() && (folded[at] == ' ' || (folded[at] >= '\t' && folded[at] <= '\r')))
        ++at;
    if (at < folded.size() && (folded[at] == '+' || folded[at] == '-'))
        ++at;
    const bool digitFirst = at < folded.size() && folded[at] >= '0' && folded[at] <= '9';
    const bool pointThenDigit =
        at + 1 < folded.size() && folded[at] == '.' && folded[at + 1] >= '0' && folded[at + 1] <= '9';
    if (!digitFirst && !pointThenDigit)
        return std::nullopt;
    return text::toNumber(cell);
}

std::variant<Rule, RuleRefusal> readRule(std::string_view given) {
    const std::size_t colon = given.find(':');
    const std::string_view name = given.substr(0, colon);
    for (const RuleName& known : kRules) {
        if (name != known.name)
            continue;
        Rule rule;
        rule.kind = known.kind;
        rule.text = std::string(given);
        if (!known.takesAmount) {
            if (colon != std::string_view::npos)
                return RuleRefusal{RefusalKind::TakesNoAmount, std::string(name), {}};
            return rule;
        }
        if (colon == std::string_view::npos)
            return RuleRefusal{RefusalKind::NeedsAmount, std::string(name), {}};
        const std::string_view amount = given.substr(colon + 1);
        const auto [end, error] = std::from_chars(amount.data(), amount.data() + amount.size(), rule.amount);
        if (amount.empty() || error != std::errc() || end != amount.data() + amount.size() || !(rule.amount > 0) ||
            !std::isfinite(rule.amount))
            return RuleRefusal{RefusalKind::BadAmount, std::string(name), std::string(amount)};
        return rule;
    }
    return RuleRefusal{RefusalKind::Unknown, std::string(name), {}};
}

std::string refusalEnglish(const RuleRefusal& refusal) {
    switch (refusal.kind) {
    case RefusalKind::TakesNoAmount:
        return refusal.name + " takes no amount";
    case RefusalKind::NeedsAmount:
        return refusal.name + " needs an amount, as in " + refusal.name + ":5";
    case RefusalKind::BadAmount:
        return std::string("the amount of ")
            .append(refusal.name)
            .append(" must be a number above 0: ")
            .append(refusal.amount);
    case RefusalKind::Unknown:
        break;
    }
    return std::string("unknown rule ").append(refusal.name) +
           " (rate-up:POINTS, commission-up:PERCENT, price-down:PERCENT, "
           "price-low, back:DAYS, new)";
}

std::string refusalChinese(const RuleRefusal& refusal) {
    // The rule's name and amount are what was typed: ASCII or the user's own GBK text.
    switch (refusal.kind) {
    case RefusalKind::TakesNoAmount:
        return refusal.name + text::gbk(" 不带数值");
    case RefusalKind::NeedsAmount:
        return refusal.name + text::gbk(" 须带数值，如 ") + refusal.name + ":5";
    case RefusalKind::BadAmount:
        return refusal.name + text::gbk(" 的数值须为大于 0 的数：") + refusal.amount;
    case RefusalKind::Unknown:
        break;
    }
    return text::gbk("没有这条规则：") + refusal.name;
}

std::variant<Rule, std::string> parseRule(std::string_view given) {
    std::variant<Rule, RuleRefusal> read = readRule(given);
    if (const RuleRefusal* refusal = std::get_if<RuleRefusal>(&read))
        return refusalEnglish(*refusal);
    return std::get<Rule>(std::move(read));
}

std::optional<Alert> decide(const Rule& rule, const ItemPast& past, const Figures& now, std::time_t runStart) {
    if (rule.kind == RuleKind::New)
        return past.recorded ? std::nullopt : std::optional<Alert>(fired(rule, {}, {}));
    if (!past.recorded)
        return std::nullopt;
    switch (rule.kind) {
    case RuleKind::RateUp: {
        const std::optional<double> before = cellNumber(past.last.rate);
        const std::optional<double> after = cellNumber(now.rate);
        if (before && after && !text::isBelow(*after - *before, rule.amount))
            return fired(rule, past.last.rate, now.rate);
        break;
    }
    case RuleKind::CommissionUp: {
        const std::optional<double> change = percentChange(past.last.commission, now.commission);
        if (change && !text::isBelow(*change, rule.amount))
            return fired(rule, past.last.commission, now.commission);
        break;
    }
    case RuleKind::PriceDown: {
        const std::optional<double> change = percentChange(past.last.price, now.price);
        if (change && !text::isBelow(-*change, rule.amount))
            return fired(rule, past.last.price, now.price);
        break;
    }
    case RuleKind::PriceLow: {
        const std::optional<double> price = cellNumber(now.price);
        const std::optional<double> lowest = cellNumber(past.lowestPrice);
        if (price && lowest && text::isBelow(*price, *lowest))
            return fired(rule, past.lowestPrice, now.price);
        break;
    }
    case RuleKind::Back: {
        const double days = std::difftime(runStart, past.lastRecorded) / kSecondsPerDay;
        if (!text::isBelow(days, rule.amount))
            return fired(rule, dayOf(past.lastRecorded), dayOf(runStart));
        break;
    }
    case RuleKind::New:
        break;
    }
    return std::nullopt;
}

} // namespace alerts
