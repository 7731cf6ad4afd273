#pragma once

#include <string>

#include "collector/CollectorState.h"
#include "collector/PageReading.h"
#include "results/ColumnSnapshot.h"
#include "results/ShopType.h"
#include "results/WindowPort.h"
#include "settings/Settings.h"
#include "web/HttpRequest.h"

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

/// Why a page fetch brought no result page.
enum class PageFailure {
    None,           // a result page came (possibly without items)
    NoConnection,   // the platform could not be reached, or the connection broke
    TimedOut,       // the platform did not answer in time
    HttpStatus,     // the answer had a status outside 200-299
    NotAResultPage, // an answer came but was no result page (a login or captcha page, say)
    OtherError,     // the request could not be made at all
    Aborted,        // the run was stopped while the request was in flight
};

/// What one page fetch came to. The window shows none of it; the terminal front end counts it.
struct PageOutcome {
    PageFailure failure = PageFailure::None;
    /// HTTP status of the answer; 0 when none came.
    long httpStatus = 0;
    /// What became of the page's items (all zero when it was no result page).
    ItemCounts items;
    /// The answer passed the bounds on answers (an OtherError worth another try).
    bool answerTooLarge = false;
    /// Further tries the page took after its first (only with retries in the pace).
    int retries = 0;
    /// Why the page failed (see FailureReason.h): the HTTP library's text, "404 Not Found", or
    /// the first bytes of an answer that was no result page. GBK, safe to print; empty when
    /// the page answered.
    std::string reason;
    /// The address asked (no cookie, no credentials: the search address holds none) and how
    /// long the request took, for a front end that logs each request.
    std::string address;
    long elapsedMs = 0;
};

/// The request object's wait for a search request (to connect, or for the next bytes of the
/// answer) before it counts as failed: its fifteen-second choice.
inline constexpr int kSearchTimeout = web::kFifteenSecondTimeout;

/// The userType part of the search address for a shop type.
std::string userTypePart(results::ShopType shopType);

/// The search address: `baseUrl` followed by the item-search path and query, with the
/// keyword URL-encoded through UTF-8, the criteria and the page inserted as typed.
std::string searchAddress(const std::string& baseUrl, const SearchCriteria& criteria, const std::string& page,
                          results::ShopType shopType, const std::string& timestamp);

/// Requests one page with the search cookies and answers it decoded (cut at NUL,
/// percent-decoded, UTF-8 to GBK); the empty text when the request failed. `outcome`, when
/// given, receives how the request ended (failure cause and HTTP status). The request goes
/// through `proxy` when it names one; `responseHeaders`, when given, receives the answer's
/// header lines.
std::string fetchAnswer(const std::string& baseUrl, const SearchCriteria& criteria, const std::string& page,
                        results::ShopType shopType, CollectorState& state, PageOutcome* outcome = nullptr,
                        const settings::Proxy& proxy = {}, std::string* responseHeaders = nullptr);

/// The second half of a page fetch: hands the answer fetchAnswer() brought to the page
/// reading (see fetchPage) and completes `outcome` with what became of it.
PageOutcome readAnswer(const std::string& answer, PageOutcome outcome, results::WindowPort& window,
                       CollectorState& state, results::ColumnSnapshot& snapshot, AfterRows afterRows = {},
                       const RowsHeard& heard = {});

/// The page fetch: requests one page with the search cookies, decodes the answer (cut at
/// NUL, percent-decoded, UTF-8 to GBK) and hands it to the page reading, which passes
/// `afterRows` on to the page's list step. A failed request gives an empty answer: no rows
/// and an empty reported page count. Answers what the fetch came to; the rows it adds do not
/// depend on it. `heard` is readPage's.
PageOutcome fetchPage(const std::string& baseUrl, const SearchCriteria& criteria, const std::string& page,
                      results::ShopType shopType, results::WindowPort& window, CollectorState& state,
                      results::ColumnSnapshot& snapshot, AfterRows afterRows = {}, const RowsHeard& heard = {});

} // namespace collector
