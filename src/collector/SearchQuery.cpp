/*
 * Fetches one page of search results: builds the address, sends the request through the HTTP
 * object in CollectorState, classifies how the transfer ended and hands the decoded answer to the
 * page reading. fetchPage() chains the two halves, fetchAnswer() and readAnswer(), with one
 * PageOutcome passing through both. The first half records transport and status failures; the
 * second adds the item counts and may turn an apparent success into NotAResultPage.
 */
#include "collector/SearchQuery.h"

#include <chrono>

#include "collector/FailureReason.h"
#include "text/GbkText.h"
#include "web/Encoding.h"
#include "web/Transfer.h"

namespace collector {

std::string userTypePart(results::ShopType shopType) {
    switch (shopType) {
    case results::ShopType::All:
        // All sends the parameter twice, once per value, instead of leaving it out.
        return "&userType=0&userType=1";
    case results::ShopType::Taobao:
        return "&userType=0";
    case results::ShopType::Tmall:
        return "&userType=1";
    }
    return {};
}

std::string searchAddress(const std::string& baseUrl, const SearchCriteria& criteria, const std::string& page,
                          results::ShopType shopType, const std::string& timestamp) {
    std::string address = baseUrl;
    address += "/items/channel/qqhd.json?q=";
    address += web::urlEncode(criteria.keyword, true, true);
    address += "&channel=qqhd&toPage=";
    address += page;
    address += "&pageSize=40";
    address += userTypePart(shopType);
    address += "&startTkRate=";
    address += criteria.rateLow;
    address += "&endTkRate=";
    address += criteria.rateHigh;
    address += "&sortType=7&startBiz30day=";
    address += criteria.monthlySales;
    address += "&startPrice=";
    address += criteria.priceLow;
    address += "&endPrice=";
    address += criteria.priceHigh;
    address += "&t=";
    address += timestamp;
    return address;
}

namespace {

PageFailure transferFailure(const web::TransferOutcome& transfer) {
    switch (transfer.kind) {
    case web::TransferOutcome::Kind::Completed:
        // Completed means only that an answer arrived; the status decides the rest. 204 gives
        // None, while 302 and 503 give HttpStatus.
        return transfer.status >= 200 && transfer.status <= 299 ? PageFailure::None : PageFailure::HttpStatus;
    case web::TransferOutcome::Kind::NoConnection:
        return PageFailure::NoConnection;
    case web::TransferOutcome::Kind::TimedOut:
        return PageFailure::TimedOut;
    case web::TransferOutcome::Kind::Aborted:
        return PageFailure::Aborted;
    // Both become OtherError; fetchAnswer() keeps the too-large case apart in answerTooLarge.
    case web::TransferOutcome::Kind::TooLarge:
    case web::TransferOutcome::Kind::Failed:
        break;
    }
    return PageFailure::OtherError;
}

} // namespace

std::string fetchAnswer(const std::string& baseUrl, const SearchCriteria& criteria, const std::string& page,
                        results::ShopType shopType, CollectorState& state, PageOutcome* outcome,
                        const settings::Proxy& proxy, std::string* responseHeaders) {
    // Built once because it contains a timestamp: the address stored in the outcome is then
    // exactly the one requested.
    const std::string address = searchAddress(baseUrl, criteria, page, shopType, web::timestamp());
    const auto started = std::chrono::steady_clock::now();
    const std::string body = state.http->get(address, &state.searchCookies, nullptr, nullptr, nullptr, false, proxy.url,
                                             kSearchTimeout, proxy.user, proxy.password, 1, responseHeaders);
    if (outcome != nullptr) {
        // The call names no request, so it must come before another transfer can replace the
        // result of the get() above.
        const web::TransferOutcome transfer = web::lastTransferOutcome();
        outcome->failure = transferFailure(transfer);
        outcome->httpStatus = transfer.status;
        outcome->answerTooLarge = transfer.kind == web::TransferOutcome::Kind::TooLarge;
        // Success sets an empty reason, so a reused outcome carries no old text. Its items and
        // retries are not touched here.
        outcome->reason = outcome->failure == PageFailure::HttpStatus
                              ? httpStatusReason(transfer.status, transfer.statusText)
                          : outcome->failure == PageFailure::None ? std::string()
                                                                  : transferReason(transfer);
        outcome->address = address;
        outcome->elapsedMs = static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count());
    }
    return web::percentDecode(body, true); // cut at the first NUL there
}

PageOutcome fetchPage(const std::string& baseUrl, const SearchCriteria& criteria, const std::string& page,
                      results::ShopType shopType, results::WindowPort& window, CollectorState& state,
                      results::ColumnSnapshot& snapshot, AfterRows afterRows, const RowsHeard& heard) {
    PageOutcome outcome;
    // Passes neither a proxy nor a place for response headers, so the defaults of fetchAnswer()
    // apply.
    const std::string answer = fetchAnswer(baseUrl, criteria, page, shopType, state, &outcome);
    return readAnswer(answer, outcome, window, state, snapshot, std::move(afterRows), heard);
}

// Expects the outcome that fetchAnswer() filled. A fresh one says None, so the page would be
// judged by its shape alone.
PageOutcome readAnswer(const std::string& answer, PageOutcome outcome, results::WindowPort& window,
                       CollectorState& state, results::ColumnSnapshot& snapshot, AfterRows afterRows,
                       const RowsHeard& heard) {
    // Runs after a failed request as well, so `afterRows` still reaches the page reading.
    const PageReport report = readPage(answer, window, state, snapshot, std::move(afterRows), heard);
    outcome.items = report.items;
    // A bad status outranks the shape of its body; a 200 answer must be a result page.
    if (outcome.failure == PageFailure::None && !report.resultPage) {
        // httpStatus is kept: a login page sent with 200 ends as NotAResultPage with status 200,
        // while the same body sent with 503 stays HttpStatus and keeps its reason.
        outcome.failure = PageFailure::NotAResultPage;
        outcome.reason = notAResultPageReason(answer);
    }
    return outcome;
}

} // namespace collector
