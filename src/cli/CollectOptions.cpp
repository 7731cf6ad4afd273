#include "cli/CollectOptions.h"

#include <map>

#include <CLI/CLI.hpp>

#include "platform/Version.h"

namespace cli {
namespace {

constexpr const char* kDescription =
    "Collects high-commission items from the affiliate platform's item search, as the Kestrava window\n"
    "does, and writes them as a table, CSV, JSON or a link list.";

constexpr const char* kFooter = R"(Keywords:
  Give search keywords as arguments, one per argument, with --keywords FILE (one per line,
  GBK or UTF-8), or as "-" to read them from standard input, one per line.

Output:
  With none of --links, --csv and --json the rows are printed as an aligned table on standard
  output. Status texts, progress and a closing summary go to standard error.

Exit status:
  0  the run ended (some pages may have failed; see the summary)
  2  bad options, or a file that cannot be read or written (checked before any request)
  3  every request of the run failed
  130  interrupted by Ctrl-C; the outputs hold the rows collected so far)";

bool validBase(const std::string& url) {
    return (url.starts_with("http://") && url.size() > 7) || (url.starts_with("https://") && url.size() > 8);
}

// "LO:HI" split at the first colon; both sides as typed (the window's boxes take any text).
bool splitRange(const std::string& range, std::string& low, std::string& high) {
    const std::size_t colon = range.find(':');
    if (colon == std::string::npos)
        return false;
    low = range.substr(0, colon);
    high = range.substr(colon + 1);
    return true;
}

} // namespace

ParsedCommandLine parseCommandLine(int argc, const char* const* argv, const std::string& defaultSearchBase,
                                   const std::string& defaultKeywordBase) {
    ParsedCommandLine parsed;
    CollectOptions& o = parsed.options;
    o.searchBase = defaultSearchBase;
    o.keywordBase = defaultKeywordBase;

    CLI::App app(kDescription, "kestrava-collect");
    app.footer(kFooter);
    app.get_formatter()->column_width(34);
    app.set_version_flag("--version", std::string("kestrava-collect ") + platform::kVersion,
                         "Print the version and exit");

    app.add_option("keywords", o.keywordArguments, "Search keywords; \"-\" reads them from standard input");
    app.add_option("--keywords", o.keywordFile, "Read search keywords from FILE, one per line (GBK or UTF-8)")
        ->option_text("FILE");

    auto* criteria = "Search criteria (defaults: the window's initial contents)";
    app.add_option("--rate-low", o.rateLow, "Lowest commission rate in percent")
        ->capture_default_str()
        ->group(criteria);
    app.add_option("--rate-high", o.rateHigh, "Highest commission rate in percent")
        ->capture_default_str()
        ->group(criteria);
    app.add_option("--monthly-sales", o.monthlySales, "Lowest monthly sales")->capture_default_str()->group(criteria);
    app.add_option("--pages", o.pages, "Result pages per keyword (empty: the first page only)")
        ->capture_default_str()
        ->group(criteria);
    app.add_option("--days-left", o.daysLeft, "Keep items whose campaign has more days left than this")
        ->capture_default_str()
        ->group(criteria);
    app.add_option("--price-low", o.priceLow, "Lowest price")->capture_default_str()->group(criteria);
    app.add_option("--price-high", o.priceHigh, "Highest price")->capture_default_str()->group(criteria);
    std::string shop = "all";
    const std::map<std::string, int> shops = {{"all", 0}, {"taobao", 1}, {"tmall", 2}};
    app.add_option("--shop", shop, "Shops to search: all, taobao or tmall")
        ->check(CLI::IsMember(shops))
        ->capture_default_str()
        ->group(criteria);

    auto* filters = "Filter keywords (default: data/filtration.ini beside the program)";
    auto* filterFile = app.add_option("--filter-keywords", o.filterFile, "Read the filter keyword list from FILE")
                           ->option_text("FILE")
                           ->group(filters);
    bool noFilterKeywords = false;
    bool fetchFilterKeywords = false;
    auto* noFilter = app.add_flag("--no-filter-keywords", noFilterKeywords, "Use no filter keywords")->group(filters);
    auto* fetch = app.add_flag("--fetch-filter-keywords", fetchFilterKeywords,
                               "Fetch the list from the keyword server first and store it in data/filtration.ini")
                      ->group(filters);
    filterFile->excludes(noFilter)->excludes(fetch);
    noFilter->excludes(fetch);

    auto* addresses = "Servers";
    app.add_option("--search-base", o.searchBase, "Base URL of the item search (default " + defaultSearchBase + ")")
        ->option_text("URL")
        ->group(addresses);
    app.add_option("--keyword-base", o.keywordBase,
                   "Base URL of the keyword server (default " + defaultKeywordBase + ")")
        ->option_text("URL")
        ->group(addresses);

    auto* after = "After the run (applied in the order given, with the window's rules)";
    std::vector<std::string> commissions;
    std::vector<std::string> expenditures;
    auto* commission =
        app.add_option("--commission", commissions, "Keep rows whose 佣金 lies strictly between LO and HI")
            ->option_text("LO:HI")
            ->allow_extra_args(false)
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
            ->group(after);
    auto* expenditure =
        app.add_option("--expenditure", expenditures, "Keep rows whose 月支出佣金 lies strictly between LO and HI")
            ->option_text("LO:HI")
            ->allow_extra_args(false)
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
            ->group(after);

    auto* outputs = "Output (default: an aligned table on standard output)";
    app.add_option("--links", o.linksFile, "Write the links, one per line (GBK, CR LF), as the window exports them")
        ->option_text("FILE")
        ->group(outputs);
    app.add_option("--csv", o.csvFile, "Write all ten columns as CSV with a header row")
        ->option_text("FILE")
        ->group(outputs);
    std::string encoding = "utf8";
    app.add_option("--encoding", encoding, "Encoding of the CSV file: utf8 (with a byte-order mark) or gbk")
        ->check(CLI::IsMember({"utf8", "gbk"}))
        ->capture_default_str()
        ->group(outputs);
    app.add_option("--json", o.jsonFile, "Write the rows as a JSON array of objects (UTF-8)")
        ->option_text("FILE")
        ->group(outputs);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        parsed.action = ParsedCommandLine::Action::ShowHelp;
        parsed.message = app.help();
        return parsed;
    } catch (const CLI::CallForVersion& version) {
        parsed.action = ParsedCommandLine::Action::ShowVersion;
        parsed.message = std::string(version.what()) + "\n";
        return parsed;
    } catch (const CLI::ParseError& error) {
        parsed.message = error.what();
        return parsed;
    }

    o.shopType = shops.at(shop);
    o.csvEncoding = encoding == "gbk" ? listtools::TableEncoding::Gbk : listtools::TableEncoding::Utf8WithBom;
    if (noFilterKeywords)
        o.filterSource = FilterKeywordSource::None;
    else if (fetchFilterKeywords)
        o.filterSource = FilterKeywordSource::Fetch;
    else if (*filterFile)
        o.filterSource = FilterKeywordSource::OtherFile;

    // Each occurrence of a range option, in command-line order.
    std::size_t nextCommission = 0;
    std::size_t nextExpenditure = 0;
    for (const CLI::Option* option : app.parse_order()) {
        const bool isCommission = option == commission;
        if (!isCommission && option != expenditure)
            continue;
        const std::string& range = isCommission ? commissions.at(nextCommission++) : expenditures.at(nextExpenditure++);
        ListFilterStep step{
            isCommission ? listtools::FilterKind::Commission : listtools::FilterKind::Expenditure, {}, {}};
        if (!splitRange(range, step.low, step.high)) {
            parsed.message = std::string(isCommission ? "--commission" : "--expenditure") + ": expected LO:HI, got \"" +
                             range + "\"";
            return parsed;
        }
        o.listFilters.push_back(step);
    }

    if (!validBase(o.searchBase)) {
        parsed.message = "--search-base: expected an http:// or https:// URL, got \"" + o.searchBase + "\"";
        return parsed;
    }
    if (!validBase(o.keywordBase)) {
        parsed.message = "--keyword-base: expected an http:// or https:// URL, got \"" + o.keywordBase + "\"";
        return parsed;
    }
    while (o.searchBase.ends_with('/'))
        o.searchBase.pop_back();
    while (o.keywordBase.ends_with('/'))
        o.keywordBase.pop_back();
    parsed.action = ParsedCommandLine::Action::Run;
    return parsed;
}

} // namespace cli
