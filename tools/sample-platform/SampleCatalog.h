#pragma once

#include <optional>
#include <string>
#include <vector>

// The sample affiliate platform's items: generated from the search keyword alone, so the same
// query always gives the same answer. All texts are UTF-8.
namespace sampleplatform {

/// The part of an item search that decides the answer. Unset bounds do not restrict.
struct SearchQuery {
    std::string keyword;
    int page = 1;
    int pageSize = 40;
    std::vector<int> userTypes; // 0: ordinary shops, 1: mall shops; empty: both
    std::optional<double> startTkRate;
    std::optional<double> endTkRate;
    std::optional<double> startBiz30day;
    std::optional<double> startPrice;
    std::optional<double> endPrice;
};

/// One generated item. `title` is in the answer's wire form: the keyword wrapped in the
/// highlight tags, a literal "%" written as "%25", and some titles holding a percent-encoded
/// part that the client decodes.
struct SampleItem {
    std::string title;
    long long totalNum = 0;
    long long biz30day = 0;
    double totalFee = 0;
    double dayLeft = 0;
    double zkPrice = 0;
    double tkCommFee = 0;
    double eventRate = 0;
    std::string auctionUrl;
    long long auctionId = 0;
    std::string nick;
    int userType = 0;
};

/// The largest page size the platform serves.
inline constexpr int kMaxPageSize = 40;

/// Builds a query from raw query values; non-numeric or empty bounds count as unset, as do
/// values that do not parse. The page size is clamped to 1..kMaxPageSize.
SearchQuery makeQuery(const std::string& keyword, const std::string& page, const std::string& pageSize,
                      const std::vector<std::string>& userTypes, const std::string& startTkRate,
                      const std::string& endTkRate, const std::string& startBiz30day, const std::string& startPrice,
                      const std::string& endPrice);

/// The items of one result page; empty past the last page or when the bounds exclude everything.
std::vector<SampleItem> pageItems(const SearchQuery& query, int pages);

/// The number of result pages reported for a query: `pages`, or 0 when no item can match.
int reportedPages(const SearchQuery& query, int pages);

/// The whole JSON answer of one result page, ready to be sent (UTF-8).
std::string searchAnswer(const SearchQuery& query, int pages);

/// The filter keyword list as UTF-8 text, keywords separated by "|".
std::string filterKeywordsUtf8();

} // namespace sampleplatform
