/*
 * Checks how alert rules are read from text and when they fire. parseRule() gives either a rule or
 * a refusal text, and decide() weighs a rule against an item's recorded past and its present
 * figures. The figures are texts, so the cases also cover ones that are no number. Decisions use a
 * fixed start of the run instead of the clock, which keeps the day counts and dates repeatable.
 */
#include "alerts/AlertRule.h"

#include <gtest/gtest.h>

#include "text/Codepage.h"

namespace {

using alerts::Figures;
using alerts::ItemPast;

constexpr std::time_t kDay = 24 * 60 * 60;
// 2027-01-04 12:00 UTC: noon keeps the local day the same in every time zone used here.
constexpr std::time_t kRunStart = 1799064000;

// The amount is 0 for the kinds written without one.
struct ParseCase {
    const char* given;
    alerts::RuleKind kind;
    double amount;
};

TEST(AlertRule, ReadsEveryKind) {
    const ParseCase cases[] = {
        {"rate-up:5", alerts::RuleKind::RateUp, 5},
        {"commission-up:12.5", alerts::RuleKind::CommissionUp, 12.5},
        {"price-down:10", alerts::RuleKind::PriceDown, 10},
        {"price-low", alerts::RuleKind::PriceLow, 0},
        {"back:30", alerts::RuleKind::Back, 30},
        {"new", alerts::RuleKind::New, 0},
    };
    for (const ParseCase& c : cases) {
        const auto parsed = alerts::parseRule(c.given);
        const auto* rule = std::get_if<alerts::Rule>(&parsed);
        // The streamed text is evaluated only on failure, when the variant does hold the refusal,
        // so std::get cannot throw on a good rule.
        ASSERT_NE(rule, nullptr) << c.given << ": " << std::get<std::string>(parsed);
        EXPECT_EQ(rule->kind, c.kind) << c.given;
        // Exact comparison works since these amounts, 12.5 included, have exact binary values.
        EXPECT_EQ(rule->amount, c.amount) << c.given;
        // The rule keeps its text as written; an alert later names its rule by it.
        EXPECT_EQ(rule->text, c.given);
    }
}

TEST(AlertRule, RefusesWhatItCannotUse) {
    // The second text is a part of the refusal, not the whole of it. A missing colon and an empty
    // amount are told apart: "rate-up" needs an amount, "rate-up:" has a bad one. "nan" deserves
    // its own case because common number parsers accept it, although it is not above 0.
    const std::pair<const char*, const char*> cases[] = {
        {"rate-down:5", "unknown rule rate-down"},  {"rate-up", "needs an amount"},
        {"rate-up:", "must be a number above 0"},   {"rate-up:0", "must be a number above 0"},
        {"rate-up:-3", "must be a number above 0"}, {"rate-up:5x", "must be a number above 0"},
        {"price-low:3", "takes no amount"},         {"", "unknown rule"},
        {"back:nan", "must be a number above 0"},
    };
    for (const auto& [given, said] : cases) {
        const auto parsed = alerts::parseRule(given);
        // Ends the test before std::get, which would throw if the text had been taken as a rule.
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << given;
        EXPECT_NE(std::get<std::string>(parsed).find(said), std::string::npos) << std::get<std::string>(parsed);
    }
}

// An item seen before, by default one day before the run. The lowest price is given apart from the
// last one, since the two can differ, and the price rules look at different ones.
ItemPast pastOf(const char* rate, const char* commission, const char* price, const char* lowest,
                std::time_t lastRecorded = kRunStart - kDay) {
    ItemPast past;
    past.recorded = true;
    past.last = {rate, commission, price};
    past.lowestPrice = lowest;
    past.lastRecorded = lastRecorded;
    return past;
}

// One decision and its outcome. The name becomes part of the test's name, so it must be unique and
// hold only letters, digits and underscores. Where fires is false, before and after are not
// compared and stay empty.
struct DecideCase {
    const char* name;
    const char* rule;
    ItemPast past;
    Figures now;
    bool fires;
    const char* before;
    const char* after;
};

class Deciding : public testing::TestWithParam<DecideCase> {};

TEST_P(Deciding, FiresOnlyWhenTheFiguresSaySo) {
    const DecideCase& c = GetParam();
    // A mistyped rule in the table makes std::get throw, which fails the case instead of passing
    // it by.
    const auto rule = std::get<alerts::Rule>(alerts::parseRule(c.rule));
    const std::optional<alerts::Alert> alert = alerts::decide(rule, c.past, c.now, kRunStart);
    ASSERT_EQ(alert.has_value(), c.fires);
    if (alert) {
        EXPECT_EQ(alert->rule, c.rule);
        EXPECT_EQ(alert->before, c.before);
        EXPECT_EQ(alert->after, c.after);
    }
}

// An item without a record: it makes "new" fire and keeps "rate-up:1" quiet even at a rate of 90.
const ItemPast kNever{};

INSTANTIATE_TEST_SUITE_P(
    Cases, Deciding,
    testing::Values(
        DecideCase{"rate_up_by_exactly_the_points",
                   "rate-up:5",
                   pastOf("40", "8", "20", "20"),
                   {"45", "8", "20"},
                   true,
                   "40",
                   "45"},
        DecideCase{"rate_up_by_less", "rate-up:5", pastOf("40", "8", "20", "20"), {"44.9", "8", "20"}, false, "", ""},
        DecideCase{"rate_in_full_width_digits",
                   "rate-up:5",
                   pastOf("40", "8", "20", "20"),
                   {"\xA3\xB4\xA3\xB6", "8", "20"},
                   true,
                   "40",
                   "\xA3\xB4\xA3\xB6"},
        DecideCase{
            "rate_that_is_no_number", "rate-up:5", pastOf("abc", "8", "20", "20"), {"60", "8", "20"}, false, "", ""},
        DecideCase{"commission_up_percent",
                   "commission-up:50",
                   pastOf("40", "8", "20", "20"),
                   {"40", "12.00", "20"},
                   true,
                   "8",
                   "12.00"},
        DecideCase{"commission_from_zero_never",
                   "commission-up:50",
                   pastOf("40", "0", "20", "20"),
                   {"40", "12", "20"},
                   false,
                   "",
                   ""},
        DecideCase{
            "price_down_percent", "price-down:10", pastOf("40", "8", "20", "20"), {"40", "8", "18"}, true, "20", "18"},
        DecideCase{"price_down_too_little",
                   "price-down:10",
                   pastOf("40", "8", "20", "20"),
                   {"40", "8", "18.5"},
                   false,
                   "",
                   ""},
        DecideCase{"price_below_the_lowest",
                   "price-low",
                   pastOf("40", "8", "20", "19.5"),
                   {"40", "8", "19.4"},
                   true,
                   "19.5",
                   "19.4"},
        DecideCase{"price_at_the_lowest_again",
                   "price-low",
                   pastOf("40", "8", "20", "19.5"),
                   {"40", "8", "19.5"},
                   false,
                   "",
                   ""},
        DecideCase{"price_low_without_a_number_in_the_past",
                   "price-low",
                   pastOf("40", "8", "x", ""),
                   {"40", "8", "1"},
                   false,
                   "",
                   ""},
        DecideCase{"back_after_the_days",
                   "back:30",
                   pastOf("40", "8", "20", "20", kRunStart - 30 * kDay),
                   {"40", "8", "20"},
                   true,
                   "2026-12-05",
                   "2027-01-04"},
        DecideCase{"back_too_soon",
                   "back:30",
                   pastOf("40", "8", "20", "20", kRunStart - 29 * kDay),
                   {"40", "8", "20"},
                   false,
                   "",
                   ""},
        DecideCase{"new_when_never_recorded", "new", kNever, {"40", "8", "20"}, true, "", ""},
        DecideCase{"new_not_when_recorded", "new", pastOf("40", "8", "20", "20"), {"40", "8", "20"}, false, "", ""},
        DecideCase{"figure_rules_need_a_past", "rate-up:1", kNever, {"90", "8", "20"}, false, "", ""}),
    [](const testing::TestParamInfo<DecideCase>& info) { return std::string(info.param.name); });

} // namespace
