#include "results/CriteriaTexts.h"

#include <string>

#include <gtest/gtest.h>

#include "results/HeadlessWindow.h"

namespace {

using results::Box;

TEST(CriteriaTexts, EachBoxHasItsOwnText) {
    results::HeadlessWindow window;
    // A different text in every box, so a box read for another shows.
    for (int box = 0; box < results::kBoxCount; ++box)
        window.setBoxText(static_cast<Box>(box), "box" + std::to_string(box));
    const auto textOf = [&](Box box) { return "box" + std::to_string(static_cast<int>(box)); };

    const results::CriteriaTexts read = results::criteriaTexts(window);
    EXPECT_EQ(read.rateLow, textOf(Box::RateLow));
    EXPECT_EQ(read.rateHigh, textOf(Box::RateHigh));
    EXPECT_EQ(read.monthlySales, textOf(Box::MonthlySales));
    EXPECT_EQ(read.pages, textOf(Box::PagesPerKeyword));
    EXPECT_EQ(read.daysLeft, textOf(Box::DaysLeft));
    EXPECT_EQ(read.priceLow, textOf(Box::PriceLow));
    EXPECT_EQ(read.priceHigh, textOf(Box::PriceHigh));
}

} // namespace
