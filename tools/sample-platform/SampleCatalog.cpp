/*
 * Generates made-up shop items from a search query and writes them as the platform's JSON answer.
 * makeQuery turns raw parameter texts into a query, rangesFor turns its bounds into integer
 * ranges, and pageItems builds each item from the keyword, those ranges and its index in the whole
 * result. Nothing is kept between calls, so page 3 comes out the same whether or not page 1 was
 * asked for. searchAnswer puts one such page into the JSON envelope together with the page counts.
 */
#include "SampleCatalog.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <nlohmann/json.hpp>

namespace sampleplatform {
namespace {

constexpr const char* kPrefixes[] = {"2024新款", "爆款", "韩版", "加厚", "夏季",     "潮流",  "百搭",
                                     "正品",     "包邮", "特价", "清仓", "网红同款", "ins风", "复古"};
constexpr const char* kSuffixes[] = {"女装", "男士", "宽松显瘦", "套装", "学生",
                                     "大码", "修身", "纯棉",     "透气", "休闲"};
// Titles that several keywords and pages share, so that a run meets duplicates.
constexpr const char* kSharedTitles[] = {"【官方旗舰】热销爆款 限时特惠", "全店满99包邮 好评返现",
                                         "厂家直销 一件代发 品质保证", "新品上市 买一送一"};
constexpr double kDaysLeft[] = {1, 3, 5.5, 6, 7, 7.5, 8, 12, 15, 20.5, 25, 30, 45, 6.9};
constexpr const char* kNicks[] = {"优品小铺", "潮流前线旗舰店", "阿里严选", "百货大全", "时尚达人"};

// A 64-bit hash of the text's bytes. std::hash could not replace it, because the standard promises
// equal values only within one run of a program. The unsigned char keeps bytes above 0x7F from
// being sign-extended before the XOR.
std::uint64_t fnv1a(const std::string& text) {
    std::uint64_t hash = 1469598103934665603ULL;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    return hash;
}

// splitmix64: a small, good, deterministic mixer.
std::uint64_t mix(std::uint64_t value) {
    // The arithmetic relies on unsigned wrap-around modulo 2^64; signed overflow would be
    // undefined.
    value += 0x9E3779B97F4A7C15ULL;
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ULL;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBULL;
    return value ^ (value >> 31);
}

// A number sequence fixed entirely by its seed: each draw replaces the state with its mix and
// returns it. Adding, dropping or reordering draws therefore changes the values drawn later.
class Random {
public:
    explicit Random(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t next() { return m_state = mix(m_state); }
    // Gives 0 to bound - 1. A zero bound gives 0 without dividing by zero and without advancing
    // the state.
    std::uint64_t below(std::uint64_t bound) { return bound == 0 ? 0 : next() % bound; }

private:
    std::uint64_t m_state;
};

// Reads the number a text begins with: "12abc" gives 12, while "abc" consumes nothing, leaves
// `end` at the start and counts as unset.
std::optional<double> number(const std::string& text) {
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end == text.c_str())
        return std::nullopt;
    return value;
}

// Encodes every byte, ASCII included, so "A" becomes "%41".
std::string percentEncode(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        out.push_back('%');
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 0x0F]);
    }
    return out;
}

// Rounds to cents by dividing, so the result is the double nearest to the decimal and
// prints without a tail of digits.
double roundToCents(double value) {
    return std::round(value * 100.0) / 100.0;
}

// Whole values as JSON integers ("dayLeft": 7), others as decimals (7.5).
nlohmann::json numberJson(double value) {
    // The size limit keeps the cast within long long. NaN fails the first test and infinity the
    // second, so both stay doubles.
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        return static_cast<long long>(value);
    return value;
}

// Integer ranges (in hundredths of a unit or tenths of a percent) that the bounds allow.
struct Ranges {
    long long priceLow, priceHigh; // cents
    long long rateLow, rateHigh;   // tenths of a percent
    long long salesLow;
    // Both ends belong to a range, so equal ends still leave one value. Sales have no upper end
    // and cannot make the ranges empty.
    bool empty() const { return priceLow > priceHigh || rateLow > rateHigh; }
};

// Low bounds round up and high bounds round down, so no generated value falls outside what was
// asked. With a start price of 10 and no end price, the end becomes 10 * 5 + 200 = 250, which
// gives 1000 to 25000 cents.
Ranges rangesFor(const SearchQuery& query) {
    Ranges ranges{};
    const double priceLow = query.startPrice.value_or(1.0);
    const double priceHigh = query.endPrice.value_or(priceLow * 5 + 200);
    // The 1e-6 absorbs binary rounding: 1.1 * 100 lands just above 110 and would otherwise round
    // up to 111, and 0.29 * 100 lands just under 29 and would round down to 28.
    ranges.priceLow = static_cast<long long>(std::ceil(std::max(priceLow, 0.01) * 100 - 1e-6));
    ranges.priceHigh = static_cast<long long>(std::floor(std::min(priceHigh, 100000.0) * 100 + 1e-6));
    const double rateLow = query.startTkRate.value_or(1.0);
    const double rateHigh = query.endTkRate.value_or(90.0);
    ranges.rateLow = static_cast<long long>(std::ceil(std::max(rateLow, 0.1) * 10 - 1e-6));
    ranges.rateHigh = static_cast<long long>(std::floor(std::min(rateHigh, 100.0) * 10 + 1e-6));
    ranges.salesLow = static_cast<long long>(std::ceil(std::max(query.startBiz30day.value_or(0.0), 0.0)));
    return ranges;
}

// Takes two draws from `random`, prefix then suffix. Index 4 gets a percent-encoded prefix, and
// indices 2 and 8 get the discount text at the end.
std::string plainTitle(const std::string& keyword, std::uint64_t seed, long long index, Random& random) {
    std::string escapedKeyword;
    // The client percent-decodes the answer, so a keyword holding "%41" would turn into "A" if its
    // "%" were not escaped here.
    for (char c : keyword)
        escapedKeyword += c == '%' ? std::string("%25") : std::string(1, c);
    const std::string highlighted = "<span class=H>" + escapedKeyword + "</span>";
    const char* prefix = kPrefixes[random.below(std::size(kPrefixes))];
    const char* suffix = kSuffixes[random.below(std::size(kSuffixes))];
    // Always four digits, 1000 to 9999. The step 7919 shares no factor with 9000, so neighbouring
    // indices get different numbers.
    const std::string model = std::to_string(1000 + (seed + static_cast<std::uint64_t>(index) * 7919) % 9000);
    std::string title;
    if (index % 9 == 4)
        title = percentEncode(prefix); // decoded by the client with the rest of the answer
    else
        title = prefix;
    title += " " + highlighted + " " + suffix + " " + model;
    if (index % 6 == 2)
        title += " 限量50%25off"; // a literal "%" survives the client's decoding as "%"
    return title;
}

// Needs non-empty ranges, which pageItems checks first; otherwise the spans below would not be
// positive before their cast to unsigned. The order of the draws is part of the result: moving one
// changes the fields after it.
SampleItem makeItem(const SearchQuery& query, const Ranges& ranges, long long index) {
    const std::uint64_t seed = fnv1a(query.keyword);
    Random random(seed ^ mix(static_cast<std::uint64_t>(index) + 1));
    SampleItem item;
    // Indices 5, 16, 27 and 38 take the four shared titles in turn, and 49 starts over. The
    // keyword plays no part in them, and this branch draws nothing from `random`.
    if (index % 11 == 5)
        item.title = kSharedTitles[(index / 11) % std::size(kSharedTitles)];
    else
        item.title = plainTitle(query.keyword, seed, index, random);
    // Draws whole cents and divides afterwards. The + 1 includes the upper end: 100 to 20500 cents
    // are 20401 possible prices.
    item.zkPrice = static_cast<double>(ranges.priceLow + static_cast<long long>(random.below(static_cast<std::uint64_t>(
                                                             ranges.priceHigh - ranges.priceLow + 1)))) /
                   100.0;
    item.eventRate =
        static_cast<double>(ranges.rateLow + static_cast<long long>(random.below(
                                                 static_cast<std::uint64_t>(ranges.rateHigh - ranges.rateLow + 1)))) /
        10.0;
    item.biz30day = ranges.salesLow + static_cast<long long>(random.below(3000));
    // Between 1 and biz30day + 1, so it is never zero, even without sales.
    item.totalNum = 1 + static_cast<long long>(random.below(static_cast<std::uint64_t>(item.biz30day + 1)));
    // A price of 50.00 at 20.0 percent gives a commission of 10.00; three sales then give a total
    // of 30.00. The total builds on the rounded commission, so the two fields agree.
    item.tkCommFee = roundToCents(item.zkPrice * item.eventRate / 100.0);
    item.totalFee = roundToCents(item.tkCommFee * static_cast<double>(item.totalNum));
    item.dayLeft = kDaysLeft[random.below(std::size(kDaysLeft))];
    const std::vector<int> types = query.userTypes.empty() ? std::vector<int>{0, 1} : query.userTypes;
    item.userType = types[random.below(types.size())];
    // Each keyword gets a block of 10000 ids, and the index picks the place in it. At 40 items a
    // page, a block lasts for 250 pages.
    item.auctionId = 500000000000LL + static_cast<long long>(seed % 10000000ULL) * 10000 + index;
    item.auctionUrl = "http://item.example/item.htm?id=" + std::to_string(item.auctionId);
    item.nick = kNicks[random.below(std::size(kNicks))];
    return item;
}

std::string fixed2(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    return buffer;
}

// `index` counts through the whole result, not the page, so the mix of strings and numbers runs on
// across pages. Index 1 has totalNum and zkPrice as strings; index 3 has totalNum and totalFee.
nlohmann::json itemJson(const SampleItem& item, long long index) {
    nlohmann::json json;
    json["auctionId"] = item.auctionId;
    json["title"] = item.title;
    // Some members come as strings, as the real platform does now and then.
    if (index % 2 == 1)
        json["totalNum"] = std::to_string(item.totalNum);
    else
        json["totalNum"] = item.totalNum;
    json["biz30day"] = item.biz30day;
    if (index % 3 == 0)
        json["totalFee"] = fixed2(item.totalFee);
    else
        json["totalFee"] = numberJson(item.totalFee);
    json["dayLeft"] = numberJson(item.dayLeft);
    if (index % 4 == 1)
        json["zkPrice"] = fixed2(item.zkPrice);
    else
        json["zkPrice"] = numberJson(item.zkPrice);
    json["tkCommFee"] = numberJson(item.tkCommFee);
    json["eventRate"] = numberJson(item.eventRate);
    json["auctionUrl"] = item.auctionUrl;
    json["nick"] = item.nick;
    json["pictUrl"] = "http://img.example/" + std::to_string(item.auctionId) + ".jpg";
    json["userType"] = item.userType;
    json["shopTitle"] = item.nick;
    return json;
}

} // namespace

SearchQuery makeQuery(const std::string& keyword, const std::string& page, const std::string& pageSize,
                      const std::vector<std::string>& userTypes, const std::string& startTkRate,
                      const std::string& endTkRate, const std::string& startBiz30day, const std::string& startPrice,
                      const std::string& endPrice) {
    SearchQuery query;
    query.keyword = keyword;
    query.page = static_cast<int>(number(page).value_or(1));
    // "0" becomes 1, "100" becomes 40, and a missing size becomes 40. The page number above is not
    // clamped; pageItems answers a page below 1 with no items.
    query.pageSize = std::clamp(static_cast<int>(number(pageSize).value_or(kMaxPageSize)), 1, kMaxPageSize);
    for (const std::string& type : userTypes) {
        // Other values are dropped. If none remains, makeItem chooses from both types.
        if (type == "0" || type == "1")
            query.userTypes.push_back(type == "1" ? 1 : 0);
    }
    query.startTkRate = number(startTkRate);
    query.endTkRate = number(endTkRate);
    query.startBiz30day = number(startBiz30day);
    query.startPrice = number(startPrice);
    query.endPrice = number(endPrice);
    return query;
}

// Does not look at the requested page, so an answer past the last page still reports the real
// count.
int reportedPages(const SearchQuery& query, int pages) {
    return rangesFor(query).empty() ? 0 : std::max(pages, 0);
}

std::vector<SampleItem> pageItems(const SearchQuery& query, int pages) {
    std::vector<SampleItem> items;
    const Ranges ranges = rangesFor(query);
    if (ranges.empty() || query.page < 1 || query.page > pages)
        return items;
    // Page 3 at 40 items covers indices 80 to 119. The cast comes before the multiplication so
    // that a large page number does not overflow int.
    const long long first = static_cast<long long>(query.page - 1) * query.pageSize;
    for (long long index = first; index < first + query.pageSize; ++index)
        items.push_back(makeItem(query, ranges, index));
    return items;
}

std::string searchAnswer(const SearchQuery& query, int pages) {
    const std::vector<SampleItem> items = pageItems(query, pages);
    const int total = reportedPages(query, pages);
    nlohmann::json list = nlohmann::json::array();
    const long long first = static_cast<long long>(query.page - 1) * query.pageSize;
    for (std::size_t i = 0; i < items.size(); ++i)
        list.push_back(itemJson(items[i], first + static_cast<long long>(i)));
    nlohmann::json answer;
    // Each page up to the last is full, so the item count is a plain product: 3 pages of 40 give
    // 120.
    answer["data"]["head"] = {{"version", "1.0"},
                              {"status", "OK"},
                              {"pageNo", query.page},
                              {"pageSize", query.pageSize},
                              {"docsfound", total * query.pageSize}};
    answer["data"]["pageList"] = std::move(list);
    answer["data"]["paginator"] = {{"length", query.pageSize}, {"offset", first},
                                   {"page", query.page},       {"items", total * query.pageSize},
                                   {"pages", total},           {"itemsPerPage", query.pageSize},
                                   {"lastPage", total},        {"firstPage", 1}};
    answer["info"] = {{"message", nullptr}, {"ok", true}};
    answer["ok"] = true;
    answer["invalidKey"] = false;
    // An indent of -1 gives compact output without spaces, the form in which other code searches
    // this text. With `replace`, invalid UTF-8 in a keyword becomes U+FFFD instead of making dump
    // throw.
    return answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// One of these words is also among the title prefixes, so some generated titles match the list.
std::string filterKeywordsUtf8() {
    return "假货|高仿|二手|翻新|山寨|瑕疵|清仓|样品|试用装|代购";
}

} // namespace sampleplatform
