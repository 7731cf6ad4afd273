#include "collector/SearchQuery.h"

#include "text/GbkText.h"
#include "web/Encoding.h"

namespace collector {

std::string userTypePart(int shopType) {
    switch (shopType) {
    case 0:
        return "&userType=0&userType=1";
    case 1:
        return "&userType=0";
    case 2:
        return "&userType=1";
    default:
        return {};
    }
}

std::string searchAddress(const std::string& baseUrl, const SearchCriteria& criteria, const std::string& page,
                          int shopType, const std::string& timestamp) {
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

std::string fetchAnswer(const std::string& baseUrl, const SearchCriteria& criteria, const std::string& page,
                        int shopType, CollectorState& state) {
    const std::string address = searchAddress(baseUrl, criteria, page, shopType, web::timestamp());
    const std::string body =
        state.http->get(address, &state.searchCookies, nullptr, nullptr, nullptr, false, {}, kSearchTimeoutSeconds);
    return web::percentDecode(text::cutAtNul(body), true);
}

bool fetchPage(const std::string& baseUrl, const SearchCriteria& criteria, const std::string& page, int shopType,
               results::WindowPort& window, CollectorState& state, results::ColumnSnapshot& snapshot,
               AfterRows afterRows) {
    return readPage(fetchAnswer(baseUrl, criteria, page, shopType, state), window, state, snapshot,
                    std::move(afterRows));
}

} // namespace collector
