#pragma once

#include <string>

#include "collector/CollectorState.h"
#include "collector/PageReading.h"
#include "results/ColumnSnapshot.h"
#include "results/WindowPort.h"

namespace collector {

/// The search criteria of one page fetch, as typed into the boxes (GBK, unchecked).
struct SearchCriteria {
    std::string keyword;
    std::string rateLow;
    std::string rateHigh;
    std::string monthlySales;
    std::string priceLow;
    std::string priceHigh;
};

/// Seconds a search request may wait (to connect, or for the next bytes of the answer)
/// before it counts as failed.
inline constexpr int kSearchTimeoutSeconds = 15;

/// The userType part of the search address for a shop type: 0 both kinds, 1 淘宝, 2 天猫.
std::string userTypePart(int shopType);

/// The search address: `baseUrl` followed by the item-search path and query, with the
/// keyword URL-encoded through UTF-8, the criteria and the page inserted as typed.
std::string searchAddress(const std::string& baseUrl, const SearchCriteria& criteria, const std::string& page,
                          int shopType, const std::string& timestamp);

/// Requests one page with the search cookies and answers it decoded (cut at NUL,
/// percent-decoded, UTF-8 to GBK); the empty text when the request failed.
std::string fetchAnswer(const std::string& baseUrl, const SearchCriteria& criteria, const std::string& page,
                        int shopType, CollectorState& state);

/// The page fetch: requests one page with the search cookies, decodes the answer (cut at
/// NUL, percent-decoded, UTF-8 to GBK) and hands it to the page reading, which passes
/// `afterRows` on to the page's list step. A failed request gives an empty answer: no rows
/// and an empty reported page count. Answers false when the window is closing.
bool fetchPage(const std::string& baseUrl, const SearchCriteria& criteria, const std::string& page, int shopType,
               results::WindowPort& window, CollectorState& state, results::ColumnSnapshot& snapshot,
               AfterRows afterRows = {});

} // namespace collector
