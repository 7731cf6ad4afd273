#pragma once

#include <string>
#include <utility>
#include <vector>

#include "alerts/AlertRule.h"
#include "listtools/Filters.h"
#include "listtools/TableExport.h"
#include "results/CriteriaTexts.h"
#include "results/ShopType.h"
#include "settings/Settings.h"

namespace cli {

/// The file name that stands for standard output.
inline constexpr const char* kStandardOutputName = "-";

/// Where the filter keyword list of a run comes from.
enum class FilterKeywordSource {
    ProgramFile, // data/filtration.ini in the program directory, as the window loads it
    OtherFile,   // a file named on the command line
    None,        // no filter keywords
    Fetch,       // fetched from the keyword server first and stored as the window's fetch does
};

/// A commission or expenditure filter to apply after the run, bounds as typed.
struct ListFilterStep {
    listtools::FilterKind kind;
    std::string low;
    std::string high;
};

/// Everything kestrava-collect was asked to do. Texts are as typed on the terminal; the
/// criteria keep the window's initial contents (ASCII, so the same in the terminal's
/// encoding) unless an option changes them.
struct CollectOptions {
    /// Keyword arguments in order; "-" stands for the lines of standard input.
    std::vector<std::string> keywordArguments;
    std::string keywordFile;

    results::CriteriaTexts criteria = results::initialCriteriaTexts();
    results::ShopType shopType = results::ShopType::All;

    FilterKeywordSource filterSource = FilterKeywordSource::ProgramFile;
    std::string filterFile;

    std::string searchBase;
    std::string keywordBase;
    /// Whether --search-base or --keyword-base was given; otherwise the settings file's count.
    bool searchBaseGiven = false;
    bool keywordBaseGiven = false;

    /// --settings: the settings file to read instead of data/settings.toml.
    std::string settingsFile;
    /// --interval, --jitter, --retries, --proxy, --proxy-user in command-line order, each a
    /// value its key accepts; they override the settings file.
    std::vector<std::pair<settings::Key, std::string>> settingOverrides;

    /// In the order given on the command line.
    std::vector<ListFilterStep> listFilters;

    /// --verbose: every request's address, status, time and reason on standard error.
    bool verbose = false;
    /// Whether the run is recorded in the history (unless the settings turn it off).
    bool recordHistory = true;
    /// After the list filters keep only rows whose link no run that started within this many
    /// days before this one recorded (0: no earlier run at all); -1 keeps every row.
    int newSinceDays = -1;
    /// --include-posted: --new-since and the `new` rule keep items posted lately too.
    bool includePosted = false;
    /// --alert in the order given: decided for the run's rows against the history.
    std::vector<alerts::Rule> alertRules;
    /// --alerts: the run's alerts as CSV, in --encoding.
    std::string alertsFile;

    /// --quiet: no progress, status texts or summary on standard error; errors are still said.
    bool quiet = false;

    /// The output files; kStandardOutputName for standard output (at most one of them).
    std::string linksFile;
    std::string csvFile;
    std::string xlsxFile;
    std::string jsonFile;
    /// --posts: the rows as posts, made from the template --template names (empty: the
    /// templates file's default, else the built-in one), in --encoding.
    std::string postsFile;
    std::string templateName;
    listtools::TableEncoding csvEncoding = listtools::TableEncoding::Utf8WithBom;
};

/// The outcome of reading the command line.
struct ParsedCommandLine {
    enum class Action { Run, ShowHelp, ShowVersion, Fail };
    Action action = Action::Fail;
    CollectOptions options;
    /// The help text (ShowHelp), the version line (ShowVersion) or what was wrong (Fail).
    std::string message;
};

/// Reads the arguments (argv[0] is the program name). Defaults for the two base addresses
/// are passed in, since they are settings of the build.
ParsedCommandLine parseCommandLine(int argc, const char* const* argv, const std::string& defaultSearchBase,
                                   const std::string& defaultKeywordBase);

} // namespace cli
