/*
 * Turns the arguments of watch add into one saved watch. The watch's own options are split off
 * into WatchOptions, the rest goes through the parser of the collect options, and the results are
 * checked and copied field by field into a watch::Watch. A refused option returns status 2 before
 * anything is written, so the watches file stays as it was. Only a complete watch is added to the
 * file's text, written out and then handed to scheduleWatch, in that order.
 */
#include "cli/WatchAddCommand.h"

#include <iostream>
#include <string>
#include <variant>
#include <vector>

#include "alerts/AlertRule.h"
#include "cli/CollectCommand.h"
#include "cli/CollectOptions.h"
#include "cli/CommandLineText.h"
#include "cli/TerminalText.h"
#include "cli/WatchAccess.h"
#include "cli/WatchScheduling.h"
#include "os/WholeFile.h"
#include "posts/TemplateFile.h"
#include "settings/Settings.h"
#include "text/GbkText.h"

namespace cli {
namespace {

constexpr const char* kCommand = "add";

constexpr const char* kHelp =
    R"(Usage: kestrava-collect watch add NAME [collect options] (--every PERIOD | --at HH:MM[,HH:MM...])
                              [--notify CHANNEL...]

Saves a collection under NAME in data/watches.toml and gives it to the system's scheduler: a
systemd user timer on Linux (or the crontab line to add where systemd does not run), a Task
Scheduler task on Windows. Each scheduled run is `kestrava-collect watch run NAME`.

  --every PERIOD       30m, 6h, 1d: minutes dividing an hour, hours dividing a day, or a day
  --at TIMES           times of the day, 08:30,20:30
  --notify CHANNEL...  channels defined as [channel.NAME] in data/watches.toml
  --cookies FILE       the cookie file the runs send
  --alert RULE         an alert rule (rate-up:5, commission-up:5, price-down:10, price-low,
                       back:30, new), repeatable: told before the digest's new items
  --template NAME      the post template (data/templates.toml) of the digests' items; without
                       it the file's default, else the built-in one

Collect options kept: keywords (arguments or --keywords FILE), --rate-low, --rate-high,
--monthly-sales, --pages, --days-left, --price-low, --price-high, --shop, --search-base,
--interval, --jitter, --retries, --proxy, --proxy-user, --no-filter-keywords.
)";

// A watch option and its values, taken out of the arguments before the collect options are read.
struct WatchOptions {
    // Empty means not given for the text options here; runWatchAdd tests them with empty() and
    // keeps no separate flags.
    std::string every;
    std::string at;
    std::vector<std::string> notify;
    std::string cookies;
    std::string templateName;
    std::vector<std::string> alerts;
    bool help = false;
};

// Splits the watch's own options from the collect options; "" when they read, else why not.
std::string splitArguments(const std::vector<std::string>& arguments, WatchOptions& options,
                           std::vector<std::string>& collectArguments) {
    // Walks the arguments once, and i also moves past the values an option takes. For example
    // "--every 6h --pages 3 shoes" sets every to "6h" and passes "--pages", "3" and "shoes" on in
    // their order.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string argument = arguments[i];
        // From "--" on nothing is read as a watch option. The "--" itself is copied too, so the
        // collect parser sees the same end of options.
        if (argument == "--") {
            collectArguments.insert(collectArguments.end(), arguments.begin() + static_cast<long>(i), arguments.end());
            break;
        }
        std::string value;
        bool inlineValue = false;
        // Only an argument that starts with "--" is cut, and at its first "=": "--at=08:30"
        // becomes "--at" with the value "08:30", while a keyword such as "a=b" stays whole.
        if (const std::size_t equals = argument.find('=');
            argument.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = argument.substr(equals + 1);
            argument = argument.substr(0, equals);
            inlineValue = true;
        }
        // Options with one value share the code below through a pointer to their field. A repeated
        // option overwrites the earlier value.
        std::string* single = argument == "--every"      ? &options.every
                              : argument == "--at"       ? &options.at
                              : argument == "--cookies"  ? &options.cookies
                              : argument == "--template" ? &options.templateName
                                                         : nullptr;
        if (single != nullptr) {
            if (!inlineValue) {
                if (i + 1 >= arguments.size())
                    return argument + " needs a value";
                // The next argument is the value whatever it looks like, even with a leading dash.
                // Moving i here keeps the loop from reading it again as an argument of its own.
                value = arguments[++i];
            }
            *single = value;
        } else if (argument == "--alert") {
            if (!inlineValue) {
                if (i + 1 >= arguments.size())
                    return argument + " needs a rule";
                value = arguments[++i];
            }
            // Rules are only gathered here; runWatchAdd parses them once the watches file is open.
            options.alerts.push_back(value);
        } else if (argument == "--notify") {
            if (inlineValue)
                options.notify.push_back(value);
            // Without "=" the option takes names up to the next argument that starts with a dash:
            // "--notify ops team --every 6h" gives "ops" and "team". A keyword right after the
            // names would be taken as a channel too, so keywords belong before --notify or after
            // another option. The form with "=" adds exactly one name.
            while (!inlineValue && i + 1 < arguments.size() && arguments[i + 1].rfind("-", 0) != 0)
                options.notify.push_back(arguments[++i]);
            if (options.notify.empty())
                return "--notify needs a channel's name";
        } else if (argument == "--help" || argument == "-h") {
            options.help = true;
        } else {
            // Passes on the argument as it was typed, not the local copy, which has lost its "="
            // and value by now: "--pages=3" must reach the collect parser whole.
            collectArguments.push_back(arguments[i]);
        }
    }
    return {};
}

// What of the collect options a watch cannot keep; "" when it keeps them all.
std::string unkeptOption(const CollectOptions& options) {
    // The checks stop at the first option that cannot be kept, so a command with several of them
    // hears about one at a time.
    if (!options.linksFile.empty() || !options.csvFile.empty() || !options.xlsxFile.empty() ||
        !options.jsonFile.empty())
        return "a watch writes no output files (--links, --csv, --xlsx, --json); its channels get the new items";
    if (!options.listFilters.empty())
        return "--commission and --expenditure are not kept in a watch";
    // Zero counts as given here; only a negative number of days means that the option was absent.
    if (options.newSinceDays >= 0)
        return "--new-since is not kept in a watch: every watch run tells the items no earlier run recorded";
    if (!options.settingsFile.empty())
        return "--settings is not kept in a watch: its runs read data/settings.toml";
    if (!options.recordHistory)
        return "a watch's runs are always recorded in the history (--no-history)";
    // FilterKeywordSource::None passes this check because a watch can keep it: runWatchAdd stores
    // it as noFilterKeywords.
    if (options.filterSource == FilterKeywordSource::OtherFile || options.filterSource == FilterKeywordSource::Fetch)
        return "--filter-keywords and --fetch-filter-keywords are not kept in a watch (--no-filter-keywords is)";
    return {};
}

} // namespace

int runWatchAdd(int argc, const char* const* argv) {
    // Leaves out argv[0], the word "add". argc must be at least 1, or the range would end before
    // it starts.
    std::vector<std::string> arguments(argv + 1, argv + argc);
    // The name comes first: after it, an option's value could not be told from a name.
    std::string typedName;
    // An argument with a leading dash is no name. typedName then stays empty and is refused only
    // after the help option has been looked at, so "watch add --help" works without a name.
    if (!arguments.empty() && arguments.front().rfind("-", 0) != 0) {
        typedName = arguments.front();
        arguments.erase(arguments.begin());
    }
    WatchOptions watchOptions;
    // The first entry takes the place of argv[0] for parseCommandLine, which gets this list as a
    // whole command line.
    std::vector<std::string> collectArguments = {"kestrava-collect watch add"};
    if (const std::string problem = splitArguments(arguments, watchOptions, collectArguments); !problem.empty())
        return watchFailure(kCommand, problem);
    // Answered before the watches file is opened, so the help can be read even when that file has
    // a fault.
    if (watchOptions.help) {
        std::cout << kHelp;
        return 0;
    }
    if (typedName.empty())
        return watchFailure(kCommand, "no name given (kestrava-collect watch add --help)");

    // Opened before any typed text is converted, because fromTerminal below needs context.typed,
    // and the name and channel checks need the watches read here.
    WatchContext context;
    if (const std::optional<int> refused = openWatches(context, kCommand))
        return *refused;

    // The pointers refer to the strings inside collectArguments, which must not be changed or
    // destroyed while they are in use.
    std::vector<const char*> pointers;
    for (const std::string& argument : collectArguments)
        pointers.push_back(argument.c_str());
    const settings::Settings builtIn = settings::defaults();
    const ParsedCommandLine parsed = parseCommandLine(static_cast<int>(pointers.size()), pointers.data(),
                                                      builtIn.platform.searchBase, builtIn.platform.keywordBase);
    // Only a command line that would start a collection goes on. A failed parse brings its own
    // message; for the other actions a general hint is shown.
    if (parsed.action != ParsedCommandLine::Action::Run)
        return watchFailure(kCommand, parsed.action == ParsedCommandLine::Action::Fail
                                          ? parsed.message
                                          : "collect options only (kestrava-collect watch add --help)");
    const CollectOptions& options = parsed.options;
    if (const std::string unkept = unkeptOption(options); !unkept.empty())
        return watchFailure(kCommand, unkept);

    watch::Watch saved;
    saved.name = fromTerminal(typedName, context.typed);
    if (const std::string problem = watch::nameProblem(saved.name); !problem.empty())
        return watchFailure(kCommand, problem);
    // Names are compared after the conversion to GBK, the form in which findWatch looks them up as
    // well.
    if (context.watches.watchNamed(saved.name) != nullptr)
        return watchFailure(kCommand, "a watch named \"" + terminalSafe(typedName) +
                                          "\" is there already (kestrava-collect watch remove it first)");
    std::string reason;
    // Equal answers mean that both schedules were given or neither was. With --every 6h alone the
    // test is false == true, so the command goes on.
    if (watchOptions.every.empty() == watchOptions.at.empty())
        return watchFailure(kCommand, "give one schedule: --every PERIOD or --at TIMES");
    // Exactly one of the two is set from here on, so an empty every means that --at is the one to
    // parse.
    const std::optional<watch::Schedule> schedule = watchOptions.every.empty()
                                                        ? watch::parseAt(watchOptions.at, reason)
                                                        : watch::parseEvery(watchOptions.every, reason);
    if (!schedule)
        return watchFailure(kCommand, (watchOptions.every.empty() ? "--at: " : "--every: ") + reason);
    saved.schedule = *schedule;
    // An unknown channel is refused here because sendToChannels passes over a name it cannot find
    // without a message; a typing error would otherwise show only as missing digests.
    for (const std::string& channel : watchOptions.notify)
        if (context.watches.channelNamed(channel) == nullptr)
            return watchFailure(kCommand, "--notify: no channel named \"" + terminalSafe(channel) +
                                              "\"; define it as [channel." + terminalSafe(channel) + "] in " +
                                              context.file.string());
    saved.notify = watchOptions.notify;
    // Parsing is only a check: the rule's text is what the watch keeps, and the parsed form is
    // dropped.
    for (const std::string& rule : watchOptions.alerts) {
        const auto parsed = alerts::parseRule(rule);
        if (const std::string* reason = std::get_if<std::string>(&parsed))
            return watchFailure(kCommand, "--alert: " + *reason);
        saved.alertRules.push_back(rule);
    }
    if (!watchOptions.templateName.empty()) {
        saved.templateName = fromTerminal(watchOptions.templateName, context.typed);
        // A name the templates file lacks is said now, not at the first digest.
        const std::filesystem::path templates = posts::templatesFile(context.programDirectory);
        const posts::TemplateChoice choice =
            posts::chooseTemplate(templates, posts::readTemplateFile(templates), saved.templateName);
        if (!choice.chosen)
            return watchFailure(kCommand, std::string("--template: ") + toTerminal(choice.problem, context.shown));
    }
    // A relative path is fixed against the current directory now, since a scheduled run may start
    // in another one: "c.txt" typed in /home/u is kept as /home/u/c.txt. An empty path stays empty
    // and means no cookie file.
    saved.cookiesFile = watchOptions.cookies.empty()
                            ? std::string()
                            : std::filesystem::absolute(argumentPath(watchOptions.cookies)).string();

    // The file's keywords are copied into the watch, so later changes to the file do not reach it.
    // They come before those given as arguments.
    if (!options.keywordFile.empty()) {
        const os::FileRead file = os::readFile(argumentPath(options.keywordFile));
        if (file.outcome != os::FileRead::Outcome::Read)
            return watchFailure(kCommand, "cannot read the keyword file " + options.keywordFile);
        for (std::string line : text::split(keywordFileToGbk(file.bytes), "\n")) {
            // Splitting at "\n" leaves the "\r" of a Windows line end on the line. It goes before
            // the empty test, so that a blank line "\r\n" adds no keyword.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (!line.empty())
                saved.keywords.push_back(line);
        }
    }
    for (const std::string& keyword : options.keywordArguments) {
        if (keyword == "-")
            return watchFailure(kCommand, "a watch keeps its keywords: give them as arguments or with --keywords FILE");
        saved.keywords.push_back(fromTerminal(keyword, context.typed));
    }
    // Tested after both sources, since either one alone is enough.
    if (saved.keywords.empty())
        return watchFailure(kCommand, "no search keywords: give them as arguments or with --keywords FILE");
    // box.text is a pointer to a member, applied to the parsed criteria and to the watch's alike,
    // so a box added to kCriteriaBoxes is copied without a change here.
    for (const results::CriteriaBox& box : results::kCriteriaBoxes)
        saved.criteria.*box.text = fromTerminal(options.criteria.*box.text, context.typed);
    saved.shop = options.shopType;
    // Set only when the option was typed; otherwise the built-in base given to the parser would be
    // fixed in the watch.
    if (options.searchBaseGiven)
        saved.searchBase = fromTerminal(options.searchBase, context.typed);
    saved.noFilterKeywords = options.filterSource == FilterKeywordSource::None;
    // Copies the overrides that a watch has fields for and skips other keys. The numbers need
    // values already known to be good, because std::stoi throws on text that is no number or does
    // not fit an int.
    for (const auto& [key, value] : options.settingOverrides) {
        const std::string gbk = fromTerminal(value, context.typed);
        switch (key) {
        case settings::Key::IntervalMs:
            saved.intervalMs = std::stoi(value);
            break;
        case settings::Key::JitterMs:
            saved.jitterMs = std::stoi(value);
            break;
        case settings::Key::Retries:
            saved.retries = std::stoi(value);
            break;
        case settings::Key::ProxyUrl:
            saved.proxy = gbk;
            break;
        case settings::Key::ProxyUser:
            saved.proxyUser = gbk;
            break;
        default:
            break;
        }
    }

    // Works on the file's text as openWatches read it and gives the whole new text, or nothing
    // when the watch cannot be added. Nothing is on disk until writeWholeFile below.
    const std::optional<std::string> text = watch::withWatchAdded(context.watches.text, saved);
    if (!text)
        return watchFailure(kCommand, "cannot add the watch to " + context.file.string());
    if (!os::writeWholeFile(context.file, *text))
        return watchFailure(kCommand, "cannot write " + context.file.string());
    std::cerr << "kestrava-collect watch add: saved \"" << terminalSafe(typedName) << "\" ("
              << watch::scheduleText(saved.schedule) << ") in " << context.file.string() << "\n";
    // The watch stays in the file when scheduling fails. The status is then 2, and adding the same
    // name again is refused until it is removed.
    return scheduleWatch(context, saved) ? 0 : 2;
}

} // namespace cli
