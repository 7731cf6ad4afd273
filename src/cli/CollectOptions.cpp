#include "cli/CollectOptions.h"

#include <filesystem>
#include <map>
#include <optional>
#include <tuple>

#include <CLI/CLI.hpp>

#include "address/Address.h"
#include "cli/CommandLineText.h"
#include "cli/OptionParsing.h"
#include "cli/OptionValues.h"
#include "os/PathText.h"
#include "os/Version.h"

namespace cli {
namespace {

constexpr const char* kDescription =
    "Collects high-commission items from the affiliate platform's item search, as the Kestrava window\n"
    "does, and writes them as a table, CSV, an Excel workbook, JSON or a link list.";

constexpr const char* kFooter = R"(Commands:
  history    list, show and compare the recorded runs (kestrava-collect help history)
  watch      saved collections run on the system's schedule (kestrava-collect help watch)
  help       this help, or a command's (kestrava-collect help COMMAND)

Keywords:
  Give search keywords as arguments, one per argument, with --keywords FILE (one per line,
  GBK or UTF-8), or as "-" to read them from standard input, one per line.

Output:
  With none of --links, --csv, --xlsx, --json and --posts the rows are printed as an aligned
  table on standard output. "-" as the file name of one of them writes it to standard output
  instead (--csv - | ...; a workbook only to a file or a pipe). Status texts, progress and a
  closing summary go to standard error (none with --quiet; errors are said still). A cell
  that a spreadsheet could run as a formula is written with a leading ' in CSV and as a string
  in a workbook; control characters in the table and status texts show as ?.

History:
  Every run is recorded in data/history.sqlite (unless --no-history or the settings say no).
  kestrava-collect history lists the runs; history show RUN and history diff RUN_A RUN_B show
  one or compare two (kestrava-collect help history). To search for the keyword "history"
  or "help" itself, give it after "--".

Exit status:
  0  the run ended and every page it asked answered
  2  bad options, a file that cannot be read or written, or a history file that cannot be
     recorded in (all checked before any request)
  3  every request of the run failed
  4  a write to the run history failed (said on standard error); the outputs are written
  5  some pages failed and others answered; the outputs hold what the answered pages brought
  75  another run holds the history's run lock (data/history.lock); nothing was sent
  130  interrupted by Ctrl-C; the outputs hold the rows collected so far)";

// Why `value` cannot be an address for `purpose`, in the terminal's words; empty when it can.
// An address with a user part is refused without being repeated: it may hold a password.
std::string addressProblem(const std::string& value, address::Purpose purpose) {
    const bool proxy = purpose == address::Purpose::Proxy;
    switch (address::parse(value, purpose).fault) {
    case address::Fault::None:
        return {};
    case address::Fault::UserPart:
        return proxy ? "expected a URL without a user name or password (give them with --proxy-user and " +
                           std::string(settings::kProxyPasswordVariable) + ")"
                     : "expected a URL without a user name or password";
    // Goes on to the general text below, which quotes the value. The user-part case has returned
    // by then, so its value is not printed.
    case address::Fault::Malformed:
        break;
    }
    return std::string(proxy ? "expected \"\" (no proxy) or an http://, https:// or socks5:// URL with a host"
                             : "expected an http:// or https:// URL with a host") +
           ", got \"" + value + "\"";
}

// Why a value typed for a setting's option cannot stand, in the terminal's words; empty when it can.
std::string overrideProblem(settings::Key key, const std::string& value) {
    if (settings::problemWith(key, value).empty())
        return {};
    const settings::KeyInfo& info = settings::keyInfo(key);
    if (info.kind == settings::Kind::Number)
        return "expected a whole number from 0 to " + std::to_string(info.maximum) + ", got \"" + value + "\"";
    if (info.kind == settings::Kind::Switch)
        return "expected true or false, got \"" + value + "\"";
    if (key == settings::Key::ProxyUrl)
        return addressProblem(value, address::Purpose::Proxy);
    if (key == settings::Key::UserAgent)
        return value.empty() ? "cannot be empty"
                             : "expected ASCII characters without line breaks or other control characters";
    return "cannot hold a line break";
}

// The longest --new-since, about a hundred years.
constexpr int kMostNewSinceDays = 36500;

// Why the outputs cannot be written as named: standard output ("-") can take one of them.
std::string standardOutputProblem(const CollectOptions& o) {
    std::vector<std::string> toStandardOutput;
    for (const auto& [option, file] : {std::pair{"--links", &o.linksFile},
                                       {"--csv", &o.csvFile},
                                       {"--xlsx", &o.xlsxFile},
                                       {"--json", &o.jsonFile},
                                       {"--posts", &o.postsFile},
                                       {"--alerts", &o.alertsFile}})
        if (*file == kStandardOutputName)
            toStandardOutput.push_back(option);
    if (toStandardOutput.size() < 2)
        return {};
    return toStandardOutput[0] + " and " + toStandardOutput[1] +
           " cannot both write to standard output (\"-\"); name a file for one of them";
}

// "LO:HI" split at the first colon; both sides as typed (the window's boxes take any text).
bool splitRange(const std::string& range, std::string& low, std::string& high) {
    // "10:50" gives "10" and "50", ":50" gives an empty low side, and "1:2:3" gives "1" and "2:3".
    // Without a colon both outputs stay as they were.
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
    useHelpFormatter(app);
    app.set_version_flag("--version", std::string("kestrava-collect ") + os::kVersion, "Print the version and exit");
    app.add_flag("--verbose", o.verbose,
                 "Print every request's address, status, time and reason to standard error (never a cookie or a "
                 "password)");

    app.add_option("KEYWORD", o.keywordArguments, "Search keywords; \"-\" reads them from standard input")
        ->option_text("...");
    addFileOption(app, "-k,--keywords", o.keywordFile, "Read search keywords from FILE, one per line (GBK or UTF-8)");
    app.add_flag("-q,--quiet", o.quiet, "Print no progress, status texts or summary; errors are still said");

    auto* criteria = "Search criteria (defaults: the window's initial contents)";
    struct CriterionOption {
        const char* name;
        std::string results::CriteriaTexts::*text;
        const char* valueName;
        NumberKind kind;
        const char* help;
    };
    const CriterionOption criterionOptions[] = {
        {"--rate-low", &results::CriteriaTexts::rateLow, "PERCENT", NumberKind::NotNegative,
         "Lowest commission rate in percent"},
        {"--rate-high", &results::CriteriaTexts::rateHigh, "PERCENT", NumberKind::NotNegative,
         "Highest commission rate in percent"},
        {"--monthly-sales", &results::CriteriaTexts::monthlySales, "N", NumberKind::Whole, "Lowest monthly sales"},
        {"-p,--pages", &results::CriteriaTexts::pages, "N", NumberKind::Whole,
         "Result pages per keyword; empty: the first page only"},
        {"--days-left", &results::CriteriaTexts::daysLeft, "DAYS", NumberKind::NotNegative,
         "Keep items whose campaign has more days left than this"},
        {"--price-low", &results::CriteriaTexts::priceLow, "PRICE", NumberKind::NotNegative, "Lowest price"},
        {"--price-high", &results::CriteriaTexts::priceHigh, "PRICE", NumberKind::NotNegative, "Highest price"},
    };
    for (const CriterionOption& option : criterionOptions) {
        // An empty value is an empty box, which the run reads as no bound.
        const NumberKind kind = option.kind;
        std::string& text = o.criteria.*option.text;
        app.add_option(option.name, text, std::string(option.help) + " (default: " + text + ")")
            ->option_text(option.valueName)
            ->check(valueCheck([kind](const std::string& value) {
                return value.empty() ? std::string() : numberProblem(value, kind);
            }))
            ->group(criteria);
    }
    std::string shop = "all";
    const std::map<std::string, results::ShopType> shops = {
        {"all", results::ShopType::All}, {"taobao", results::ShopType::Taobao}, {"tmall", results::ShopType::Tmall}};
    app.add_option("--shop", shop, "Shops to search: all, taobao or tmall (default: all)")
        ->option_text("all|taobao|tmall")
        ->check(oneOf({"all", "taobao", "tmall"}))
        ->group(criteria);

    auto* filters = "Filter keywords (default: data/filtration.ini in the program directory)";
    auto* filterFile =
        addFileOption(app, "--filter-keywords", o.filterFile, "Read the filter keyword list from FILE")->group(filters);
    bool noFilterKeywords = false;
    bool fetchFilterKeywords = false;
    auto* noFilter = app.add_flag("--no-filter-keywords", noFilterKeywords, "Use no filter keywords")->group(filters);
    auto* fetch = app.add_flag("--fetch-filter-keywords", fetchFilterKeywords,
                               "Fetch the list from the keyword server first and store it in data/filtration.ini")
                      ->group(filters);
    filterFile->excludes(noFilter)->excludes(fetch);
    noFilter->excludes(fetch);

    auto* addresses = "Servers";
    CLI::Option* searchBaseOption =
        app.add_option("--search-base", o.searchBase,
                       "Base URL of the item search (default: the settings file's platform.search_base)")
            ->option_text("URL")
            ->group(addresses);
    CLI::Option* keywordBaseOption =
        app.add_option("--keyword-base", o.keywordBase,
                       "Base URL of the keyword server (default: the settings file's platform.keyword_base)")
            ->option_text("URL")
            ->group(addresses);

    auto* pace = "Pace and proxy (default: the settings file, data/settings.toml)";
    addFileOption(app, "--settings", o.settingsFile, "Read the settings from FILE instead of data/settings.toml")
        ->group(pace);
    struct SettingOption {
        const char* name;
        settings::Key key;
        const char* valueName;
        const char* help;
    };
    const SettingOption settingOptions[] = {
        {"--interval", settings::Key::IntervalMs, "MS", "Pause between two requests of a run, in milliseconds"},
        {"--jitter", settings::Key::JitterMs, "MS", "Add a random 0..MS milliseconds to every pause"},
        {"--retries", settings::Key::Retries, "N",
         "Try a failed page up to N more times (no connection, time-out, 429, 5xx)"},
        {"--proxy", settings::Key::ProxyUrl, "URL",
         "Send every request through this proxy: http://, https:// or socks5://host:port (\"\" for none)"},
        {"--proxy-user", settings::Key::ProxyUser, "USER",
         "User name for the proxy; the password comes from KESTRAVA_PROXY_PASSWORD"},
        {"--cookies", settings::Key::CookiesFile, "FILE",
         "Start the run with the cookies of FILE (Netscape cookies.txt, as browsers export it) for the "
         "search address; read, never written"},
        {"--user-agent", settings::Key::UserAgent, "AGENT", "The User-Agent header of every search request"},
    };
    std::vector<std::pair<CLI::Option*, settings::Key>> settingOptionKeys;
    std::vector<std::string> settingValues(std::size(settingOptions));
    for (std::size_t i = 0; i < std::size(settingOptions); ++i) {
        const SettingOption& option = settingOptions[i];
        CLI::Option* added =
            app.add_option(option.name, settingValues[i], option.help)->option_text(option.valueName)->group(pace);
        settingOptionKeys.emplace_back(added, option.key);
    }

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

    bool noHistory = false;
    app.add_flag("--no-history", noHistory, "Do not record this run in data/history.sqlite")->group(after);
    std::string newSince;
    app.add_option("--new-since", newSince,
                   "Last: keep only rows whose link no run of the last DAYS days recorded (0: no run ever)")
        ->option_text("DAYS")
        ->check(valueCheck([](const std::string& value) {
            const std::optional<double> days = numberValue(value, NumberKind::Whole);
            return days && *days <= kMostNewSinceDays
                       ? std::string()
                       : "expected a whole number from 0 to " + std::to_string(kMostNewSinceDays) + ", got \"" + value +
                             "\"";
        }))
        ->group(after);
    app.add_flag("--include-posted", o.includePosted,
                 "Let --new-since and the new rule keep items posted within posts.posted_days days")
        ->group(after);
    std::vector<std::string> alertTexts;
    app.add_option("--alert", alertTexts,
                   "Tell when an item got better since it was last recorded (repeatable): rate-up:N (佣金比率 "
                   "points), commission-up:N and price-down:N (per cent), price-low, back:DAYS, new")
        ->option_text("RULE")
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->check(valueCheck([](const std::string& value) {
            const auto rule = alerts::parseRule(value);
            return std::holds_alternative<std::string>(rule) ? std::get<std::string>(rule) : std::string();
        }))
        ->group(after);

    auto* outputs = "Output (default: an aligned table on standard output)";
    addFileOption(app, "--links", o.linksFile, "Write the links, one per line (GBK, CR LF), as the window exports them")
        ->group(outputs);
    addFileOption(app, "--csv", o.csvFile, "Write all ten columns as CSV with a header row")->group(outputs);
    CsvEncodingOption encoding;
    encoding.addTo(app)->group(outputs);
    addFileOption(app, "--xlsx", o.xlsxFile,
                  "Write all ten columns as an Excel workbook: numbers as numbers, links clickable")
        ->group(outputs);
    addFileOption(app, "--json", o.jsonFile, "Write the rows as a JSON array of objects (UTF-8)")->group(outputs);
    addFileOption(app, "--posts", o.postsFile,
                  "Write the rows as posts made from a template, one block each, in the --encoding")
        ->group(outputs);
    app.add_option("--template", o.templateName,
                   "The template of data/templates.toml for --posts (default: its default, else the built-in one)")
        ->option_text("NAME")
        ->group(outputs);
    addFileOption(app, "--alerts", o.alertsFile,
                  "Write the run's alerts as CSV (rule, link, title, before, after), in the --encoding")
        ->group(outputs);

    try {
        parseArguments(app, argc, argv);
    } catch (const CLI::CallForHelp&) {
        parsed.action = ParsedCommandLine::Action::ShowHelp;
        parsed.message = app.help();
        return parsed;
    } catch (const CLI::CallForVersion& version) {
        parsed.action = ParsedCommandLine::Action::ShowVersion;
        parsed.message = std::string(version.what()) + "\n";
        return parsed;
    } catch (const CLI::ParseError& error) {
        parsed.message = parseErrorText(error);
        return parsed;
    }

    o.shopType = shops.at(shop);
    o.searchBaseGiven = searchBaseOption->count() > 0;
    o.keywordBaseGiven = keywordBaseOption->count() > 0;
    for (const CLI::Option* option : app.parse_order()) {
        for (std::size_t i = 0; i < settingOptionKeys.size(); ++i) {
            if (settingOptionKeys[i].first != option)
                continue;
            const std::string problem = overrideProblem(settingOptionKeys[i].second, settingValues[i]);
            if (!problem.empty()) {
                parsed.message = std::string(settingOptions[i].name) + ": " + problem;
                return parsed;
            }
            // An option given twice counts once, with its last value. A cookie file named on the
            // command line is found from the current folder, not from the data folder.
            std::string value = settingValues[i];
            if (settingOptionKeys[i].second == settings::Key::CookiesFile && !value.empty())
                value = os::utf8Path(std::filesystem::absolute(argumentPath(value)));
            o.settingOverrides.emplace_back(settingOptionKeys[i].second, value);
        }
    }
    o.recordHistory = !noHistory;
    for (const std::string& given : alertTexts)
        o.alertRules.push_back(std::get<alerts::Rule>(alerts::parseRule(given)));
    if (!o.alertsFile.empty() && o.alertRules.empty()) {
        parsed.message = "--alerts goes with --alert RULE";
        return parsed;
    }
    if (!o.alertRules.empty() && noHistory) {
        parsed.message = "--alert decides against the history: it cannot go with --no-history";
        return parsed;
    }
    if (!newSince.empty())
        o.newSinceDays = std::stoi(newSince);
    o.csvEncoding = encoding.encoding();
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
        const std::string name = isCommission ? "--commission" : "--expenditure";
        if (!splitRange(range, step.low, step.high) || !numberValue(step.low, NumberKind::Signed) ||
            !numberValue(step.high, NumberKind::Signed)) {
            parsed.message = name + ": expected LO:HI, two numbers, got \"" + range + "\"";
            return parsed;
        }
        if (const std::string problem = boundsProblem(step.low, step.high, "the lower bound", "the upper bound");
            !problem.empty()) {
            parsed.message = name + ": " + problem;
            return parsed;
        }
        o.listFilters.push_back(step);
    }

    for (const auto& [low, high, lowName, highName] :
         {std::tuple{&o.criteria.rateLow, &o.criteria.rateHigh, "--rate-low", "--rate-high"},
          {&o.criteria.priceLow, &o.criteria.priceHigh, "--price-low", "--price-high"}}) {
        if (const std::string problem = boundsProblem(*low, *high, lowName, highName); !problem.empty()) {
            parsed.message = problem;
            return parsed;
        }
    }
    if (const std::string problem = standardOutputProblem(o); !problem.empty()) {
        parsed.message = problem;
        return parsed;
    }

    for (const auto& [option, base, given] : {std::tuple{"--search-base", &o.searchBase, searchBaseOption->count() > 0},
                                              {"--keyword-base", &o.keywordBase, keywordBaseOption->count() > 0}}) {
        if (!given && base->empty())
            continue; // the settings file's, checked when the run needs it
        const std::string problem = addressProblem(*base, address::Purpose::Platform);
        if (!problem.empty()) {
            parsed.message = std::string(option) + ": " + problem;
            return parsed;
        }
    }
    while (o.searchBase.ends_with('/'))
        o.searchBase.pop_back();
    while (o.keywordBase.ends_with('/'))
        o.keywordBase.pop_back();
    parsed.action = ParsedCommandLine::Action::Run;
    return parsed;
}

} // namespace cli
