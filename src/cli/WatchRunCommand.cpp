/*
 * Runs one saved watch through the ordinary collect command. The watch is turned into command-line
 * arguments plus a temporary keyword file, runCollect fills a CollectOutcome, and that outcome
 * with the exit status becomes the RunOutcome handed to tellChannels. The keyword file must exist
 * until runCollect returns. The final status is chosen last, with the collection's own failure
 * ahead of a notification failure.
 */
#include "cli/WatchRunCommand.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "cli/CollectCommand.h"
#include "cli/TerminalText.h"
#include "cli/WatchAccess.h"
#include "cli/WatchNotices.h"
#include "collector/RunCounts.h"
#include "os/RunLock.h"
#include "os/WholeFile.h"
#include "text/Codepage.h"
#include "watch/RunOutcome.h"
#include "watch/WatchState.h"

namespace cli {
namespace {

namespace fs = std::filesystem;
constexpr const char* kCommand = "run";

// Any shop type other than the two named ones becomes "all", so the option always gets a value.
const char* shopName(results::ShopType shop) {
    switch (shop) {
    case results::ShopType::Taobao:
        return "taobao";
    case results::ShopType::Tmall:
        return "tmall";
    default:
        return "all";
    }
}

// The collect command's arguments for the watch; the keywords go through `keywordFile`.
std::vector<std::string> collectArguments(const watch::Watch& saved, TerminalEncoding typed,
                                          const fs::path& keywordFile) {
    std::vector<std::string> arguments = {"kestrava-collect"};
    // For values held in GBK: the option name goes in as it is, the value is converted to the
    // terminal's encoding, as if the user had typed it.
    const auto add = [&](const char* option, const std::string& gbk) {
        arguments.push_back(option);
        arguments.push_back(toTerminal(gbk, typed));
    };
    add("--rate-low", saved.criteria.rateLow);
    add("--rate-high", saved.criteria.rateHigh);
    add("--monthly-sales", saved.criteria.monthlySales);
    add("--pages", saved.criteria.pages);
    add("--days-left", saved.criteria.daysLeft);
    add("--price-low", saved.criteria.priceLow);
    add("--price-high", saved.criteria.priceHigh);
    add("--shop", shopName(saved.shop));
    if (!saved.searchBase.empty())
        add("--search-base", saved.searchBase);
    // The optional settings are tested for presence, not for their value: a stored interval of 0
    // is still passed on, while an unset one leaves the option out and the collect command
    // decides.
    if (saved.intervalMs)
        add("--interval", std::to_string(*saved.intervalMs));
    if (saved.jitterMs)
        add("--jitter", std::to_string(*saved.jitterMs));
    if (saved.retries)
        add("--retries", std::to_string(*saved.retries));
    if (saved.proxy)
        add("--proxy", *saved.proxy);
    if (saved.proxyUser)
        add("--proxy-user", *saved.proxyUser);
    if (!saved.cookiesFile.empty()) {
        arguments.push_back("--cookies");
        arguments.push_back(saved.cookiesFile);
    }
    if (saved.noFilterKeywords)
        arguments.push_back("--no-filter-keywords");
    for (const std::string& rule : saved.alertRules) {
        arguments.push_back("--alert");
        arguments.push_back(rule);
    }
    // Only what no earlier run recorded is new to the groups.
    arguments.push_back("--new-since");
    arguments.push_back("0");
    arguments.push_back("--keywords");
    arguments.push_back(keywordFile.string());
    return arguments;
}

// What the run came to, from its exit status and what the collection told.
watch::RunOutcome runOutcome(int status, const CollectOutcome& outcome) {
    // The first matching test decides the kind, so the order counts: a locked status is seen
    // before the check for a collection that never ran, and an interruption before failed
    // requests. When nothing matches, as with kExitSomeFailed after at least one good request, the
    // kind keeps its default.
    watch::RunOutcome said;
    said.exitStatus = status;
    said.rows = outcome.rows;
    said.newItems = static_cast<long long>(outcome.keptRows.size());
    said.failedPages = outcome.counts.failed();
    if (status == kExitLocked)
        said.kind = watch::OutcomeKind::Locked;
    else if (!outcome.ran)
        said.kind = watch::OutcomeKind::Refused;
    else if (outcome.interrupted)
        said.kind = watch::OutcomeKind::Interrupted;
    else if (outcome.counts.everyRequestFailed())
        said.kind = watch::OutcomeKind::EveryPageFailed;
    else if (status != kExitDone && status != kExitSomeFailed && status != kExitHistoryFailed)
        said.kind = watch::OutcomeKind::Faulted;
    return said;
}

} // namespace

int runWatchRun(int argc, const char* const* argv) {
    std::string typedName;
    bool exitNew = false;
    std::optional<std::int64_t> clock;
    // Starts at 1 because argv[0] is the subcommand's own name. An option that is not known, a
    // second name or a clock option without a value ends in the usage message.
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--exit-new") {
            exitNew = true;
        } else if (argument == "--clock-for-tests" && i + 1 < argc) {
            // The moment the watch's record counts from, for tests across days.
            clock = std::stoll(argv[++i]);
        } else if (typedName.empty() && argument.rfind("-", 0) != 0) {
            typedName = argument;
        } else {
            return watchFailure(kCommand, "usage: kestrava-collect watch run NAME [--exit-new]");
        }
    }
    if (typedName.empty())
        return watchFailure(kCommand, "usage: kestrava-collect watch run NAME [--exit-new]");
    WatchContext context;
    if (const std::optional<int> refused = openWatches(context, kCommand))
        return *refused;
    const watch::Watch* found = findWatch(context, kCommand, typedName);
    if (found == nullptr)
        return 2;
    // The run works on its own copy of the watch from here on.
    const watch::Watch saved = *found;
    // Taken once before collecting, so a long run is recorded under the moment it started.
    const std::int64_t now = clock.value_or(static_cast<std::int64_t>(std::time(nullptr)));

    // The keywords as a file of UTF-8 lines: they pass the command line untouched.
    const fs::path keywordFile =
        fs::temp_directory_path() / ("kestrava-watch-" + std::to_string(os::currentProcessId()) + ".txt");
    // One keyword per line, each ended by a newline; the process id in the file's name keeps two
    // runs at the same time from sharing a file.
    std::string keywordText;
    for (const std::string& keyword : saved.keywords)
        keywordText += text::gbkToUtf8(keyword) + "\n";
    if (!os::writeWholeFile(keywordFile, keywordText))
        return watchFailure(kCommand, "cannot write the keyword file " + keywordFile.string());
    const std::vector<std::string> arguments = collectArguments(saved, context.typed, keywordFile);
    // These point into the strings of `arguments`, which must stay alive and unchanged until
    // runCollect returns. There is no closing null pointer; the count alone marks the end.
    std::vector<const char*> pointers;
    for (const std::string& argument : arguments)
        pointers.push_back(argument.c_str());
    CollectOutcome outcome;
    outcome.keepAlerts = true;
    const int status = runCollect(static_cast<int>(pointers.size()), pointers.data(), outcome);
    // Removed whatever the status was. An error here is ignored, since a leftover file does not
    // change what the run came to.
    std::error_code ignored;
    fs::remove(keywordFile, ignored);

    watch::RunOutcome said = runOutcome(status, outcome);
    const bool told = tellChannels(context, saved, outcome, said, now);
    // Set only after tellChannels has returned, so the messages themselves cannot mention it; it
    // serves the summary line below.
    said.channelsFailed = !told;
    std::cerr << "kestrava-collect watch run: " << terminalSafe(typedName) << ": " << watch::outcomeEnglish(said)
              << "\n";
    // A non-zero collection status hides both later answers: a run with failed pages and a failed
    // channel gives the collection's status, not kExitNotifyFailed.
    if (status != 0)
        return status;
    if (!told)
        return kExitNotifyFailed;
    // Reached only when the collection and the channels succeeded. With --exit-new, 3 kept rows
    // give kExitNewItems and 0 kept rows give 0; without it both give 0.
    return exitNew && !outcome.keptRows.empty() ? kExitNewItems : 0;
}

} // namespace cli
