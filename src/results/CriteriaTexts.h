#pragma once

#include <array>
#include <string>

#include "results/WindowPort.h"

// The seven criteria boxes of a search: which boxes they are, and their texts as a run starts
// with them.
namespace results {

/// The texts of the criteria boxes: GBK in the core, as typed on the terminal in
/// kestrava-collect's options.
struct CriteriaTexts {
    std::string rateLow;      // Box::RateLow
    std::string rateHigh;     // Box::RateHigh
    std::string monthlySales; // Box::MonthlySales
    std::string pages;        // Box::PagesPerKeyword
    std::string daysLeft;     // Box::DaysLeft
    std::string priceLow;     // Box::PriceLow
    std::string priceHigh;    // Box::PriceHigh
};

/// A criteria box and the member of CriteriaTexts that holds its text.
struct CriteriaBox {
    Box box;
    std::string CriteriaTexts::*text;
};

/// Every criteria box, in the window's order.
inline constexpr std::array<CriteriaBox, 7> kCriteriaBoxes = {{
    {Box::RateLow, &CriteriaTexts::rateLow},
    {Box::RateHigh, &CriteriaTexts::rateHigh},
    {Box::MonthlySales, &CriteriaTexts::monthlySales},
    {Box::PagesPerKeyword, &CriteriaTexts::pages},
    {Box::DaysLeft, &CriteriaTexts::daysLeft},
    {Box::PriceLow, &CriteriaTexts::priceLow},
    {Box::PriceHigh, &CriteriaTexts::priceHigh},
}};

/// What the criteria boxes hold when the window opens (initialBoxText).
CriteriaTexts initialCriteriaTexts();

/// What the window's criteria boxes hold now.
CriteriaTexts criteriaTexts(WindowPort& window);

} // namespace results
