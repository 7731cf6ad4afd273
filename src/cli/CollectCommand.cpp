#include "cli/CollectCommand.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "cli/AlignedTable.h"
#include "cli/CollectHistory.h"
#include "cli/CollectOptions.h"
#include "cli/CommandLineText.h"
#include "cli/Console.h"
#include "cli/OutputTarget.h"
#include "cli/ProgressDisplay.h"
#include "cli/ProxyHint.h"
#include "cli/RequestLog.h"
#include "cli/RowKeywords.h"
#include "cli/RunReport.h"
#include "cli/TerminalText.h"
#include "collector/CollectionRun.h"
#include "collector/RunCookies.h"
#include "history/RunLockFile.h"
#include "listtools/FilterKeywords.h"
#include "listtools/Filters.h"
#include "listtools/LinkExport.h"
#include "listtools/TableExport.h"
#include "os/ProgramDirectory.h"
#include "os/WholeFile.h"
#include "alerts/RunAlerts.h"
#include "posts/PostsExport.h"
#include "posts/TemplateFile.h"
#include "results/HeadlessWindow.h"
#include "settings/Settings.h"
#include "settings/SettingsFile.h"
#include "text/GbkText.h"
#include "web/Transfer.h"

namespace cli {
namespace {

namespace fs = std::filesystem;
using results::Box;

int usageError(const std::string& message) {
    std::cerr << "kestrava-collect: " << message << "\nRun kestrava-collect --help for the options.\n";
    return kExitUsage;
}

// A file or folder the run needs but cannot use; the options themselves were fine.
int fileError(const std::string& message) {
    std::cerr << "kestrava-collect: " << message << "\n";
    return kExitUsage;
}

std::string readFailure(const os::FileRead& file) {
    return file.outcome == os::FileRead::Outcome::Missing ? "there is no such file" : "it is not a readable file";
}

// Why the per-user folder is not there, for a program directory that fell back.
std::string missingUserFolderReason(const os::ProgramDirectory& directory) {
    if (directory.unavailableFolder.empty())
        return std::string("no folder for the program's files: the environment names none (") +
               os::userFolderVariables() + ")";
    return "cannot create the folder " + directory.unavailableFolder.string() + " for the program's files";
}

// Standard input whole; nullopt on a read error.
std::optional<std::string> readStandardInput() {
    std::string bytes;
    char buffer[64 * 1024];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, stdin)) > 0)
        bytes.append(buffer, got);
    if (std::ferror(stdin))
        return std::nullopt;
    return bytes;
}

// Keywords of a file or of standard input: one per line, LF or CR LF, empty lines skipped.
void appendKeywordLines(std::vector<std::string>& keywords, const std::string& bytes) {
    const std::string gbk = keywordFileToGbk(bytes);
    for (std::string line : text::split(gbk, "\n")) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            keywords.push_back(line);
    }
}

std::string joinLines(const std::vector<std::string>& lines) {
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            joined += "\r\n";
        joined += lines[i];
    }
    return joined;
}

// How texts cross the terminal: messages go out in `shown`; the command line and the
// environment come in `typed`.
struct Encodings {
    TerminalEncoding shown;
    TerminalEncoding typed;
};

// The files a run can write, each named by its option.
enum class OutputKind { Links, Csv, Json, Xlsx, Posts, Alerts };

struct OutputFile {
    OutputKind kind;
    const char* option;
    std::string path;
};

// What a run needs, read and checked before any request.
struct RunInputs {
    fs::path programDirectory;
    settings::Settings settings;
    std::vector<std::string> keywords;               // GBK
    std::string otherFilterKeywords;                 // the list of --filter-keywords FILE
    std::vector<OutputFile> outputs;                 // those asked for
    std::optional<posts::PostTemplate> postTemplate; // with --posts
    collector::RunCookies cookies;                   // of the cookie file the settings or --cookies name
};

// The settings of the run: the settings file (or the one --settings names) under the options
// that override it. Answers the exit status of a refusal, or nullopt when the run can go on.
std::optional<int> readRunSettings(CollectOptions& options, const fs::path& programDirectory, Encodings encodings,
                                   settings::Settings& values) {
    const fs::path file =
        options.settingsFile.empty() ? settings::settingsFile(programDirectory) : argumentPath(options.settingsFile);
    const std::string shownFile = options.settingsFile.empty() ? file.string() : options.settingsFile;
    std::error_code error;
    if (!options.settingsFile.empty() && !fs::is_regular_file(file, error))
        return usageError("--settings: cannot read the settings file " + shownFile);
    const settings::FileReading reading = settings::readSettingsFile(file, settings::defaults());
    if (reading.problem) {
        std::string where = "settings file " + shownFile;
        if (reading.problem->line > 0)
            where += ", line " + std::to_string(reading.problem->line);
        if (!reading.problem->key.empty())
            where += ", key " + reading.problem->key;
        return usageError(where + ": " + toTerminal(reading.problem->reason, encodings.shown));
    }
    values = reading.values;
    for (const auto& [key, value] : options.settingOverrides)
        settings::setValue(values, key, fromTerminal(value, encodings.typed));
    if (const std::optional<std::string> password = environmentValue(settings::kProxyPasswordVariable))
        values.proxy.password = fromTerminal(*password, encodings.typed);
    if (!options.searchBaseGiven)
        options.searchBase = values.platform.searchBase;
    if (!options.keywordBaseGiven)
        options.keywordBase = values.platform.keywordBase;
    // The programs know no platform of their own: the user names it.
    if (options.searchBase.empty())
        return usageError("no platform address: set platform.search_base in the settings file " + shownFile +
                          " or give --search-base URL");
    if (options.keywordBase.empty() && options.filterSource == FilterKeywordSource::Fetch)
        return usageError("no keyword server address: set platform.keyword_base in the settings file " + shownFile +
                          " or give --keyword-base URL");
    return std::nullopt;
}

// The cookie file's cookies for the search address, read before any request. The refusal names
// the file, the line and the reason, never a cookie.
std::optional<int> readRunCookies(const CollectOptions& options, RunInputs& inputs, TerminalEncoding shown) {
    inputs.cookies =
        collector::prepareRunCookies(inputs.settings.identity, options.searchBase, inputs.programDirectory);
    if (!inputs.cookies.problem)
        return std::nullopt;
    const collector::CookieFileProblem& problem = *inputs.cookies.problem;
    std::string where = "cookie file " + toTerminal(problem.file, shown);
    if (problem.line > 0)
        where += ", line " + std::to_string(problem.line);
    return fileError(where + ": " + toTerminal(problem.reason, shown));
}

// The search keywords of --keywords FILE, then of the arguments ("-" reading standard input), in GBK.
std::optional<int> readKeywords(const CollectOptions& options, TerminalEncoding typed,
                                std::vector<std::string>& keywords) {
    if (!options.keywordFile.empty()) {
        const os::FileRead file = os::readFile(argumentPath(options.keywordFile));
        if (file.outcome != os::FileRead::Outcome::Read)
            return fileError("cannot read the keyword file " + options.keywordFile + ": " + readFailure(file));
        appendKeywordLines(keywords, file.bytes);
    }
    for (const std::string& argument : options.keywordArguments) {
        if (argument == "-") {
            const std::optional<std::string> input = readStandardInput();
            if (!input)
                return fileError("cannot read the keywords from standard input");
            appendKeywordLines(keywords, *input);
        } else {
            keywords.push_back(fromTerminal(argument, typed));
        }
    }
    if (keywords.empty())
        return usageError("no search keywords: give them as arguments, with --keywords FILE or as - on standard input");
    return std::nullopt;
}

std::optional<int> readOtherFilterKeywords(const CollectOptions& options, std::string& list) {
    if (options.filterSource != FilterKeywordSource::OtherFile)
        return std::nullopt;
    const os::FileRead file = os::readFile(argumentPath(options.filterFile));
    if (file.outcome != os::FileRead::Outcome::Read)
        return fileError("cannot read the filter keyword file " + options.filterFile + ": " + readFailure(file));
    list = text::cutAtNul(file.bytes);
    return std::nullopt;
}

// With --posts, the template it names (or the default one), read and checked before any request.
std::optional<int> readPostTemplate(const CollectOptions& options, RunInputs& inputs, Encodings encodings) {
    if (options.postsFile.empty()) {
        if (!options.templateName.empty())
            return usageError("--template goes with --posts");
        return std::nullopt;
    }
    const fs::path file = posts::templatesFile(inputs.programDirectory);
    posts::TemplateChoice choice =
        posts::chooseTemplate(file, posts::readTemplateFile(file), fromTerminal(options.templateName, encodings.typed));
    if (!choice.chosen)
        return fileError("--posts: " + toTerminal(choice.problem, encodings.shown));
    inputs.postTemplate = std::move(choice.chosen);
    return std::nullopt;
}

// The output files asked for, each checked for being writable.
std::optional<int> checkOutputs(const CollectOptions& options, std::vector<OutputFile>& outputs) {
    const OutputFile named[] = {
        {OutputKind::Links, "--links", options.linksFile}, {OutputKind::Csv, "--csv", options.csvFile},
        {OutputKind::Json, "--json", options.jsonFile},    {OutputKind::Xlsx, "--xlsx", options.xlsxFile},
        {OutputKind::Posts, "--posts", options.postsFile}, {OutputKind::Alerts, "--alerts", options.alertsFile},
    };
    for (const OutputFile& output : named) {
        if (output.path.empty())
            continue;
        const std::string problem = outputProblem(output.path, output.kind == OutputKind::Xlsx);
        if (!problem.empty())
            return usageError(std::string(output.option) + ": " + problem);
        outputs.push_back(output);
    }
    return std::nullopt;
}

// Everything that can be wrong with the inputs and outputs is found before any request.
std::optional<int> readInputs(CollectOptions& options, Encodings encodings, RunInputs& inputs) {
    // Without its own folder the program would read and write files beside itself, where an
    // installed program cannot.
    const os::ProgramDirectory located = os::programDirectory();
    if (located.userFolderUnavailable)
        return fileError(missingUserFolderReason(located));
    inputs.programDirectory = located.path;
    if (const std::optional<int> refused =
            readRunSettings(options, inputs.programDirectory, encodings, inputs.settings))
        return refused;
    if (const std::optional<int> refused = readRunCookies(options, inputs, encodings.shown))
        return refused;
    if (const std::optional<int> refused = readKeywords(options, encodings.typed, inputs.keywords))
        return refused;
    if (const std::optional<int> refused = readOtherFilterKeywords(options, inputs.otherFilterKeywords))
        return refused;
    if (const std::optional<int> refused = readPostTemplate(options, inputs, encodings))
        return refused;
    return checkOutputs(options, inputs.outputs);
}

// The window a run fills, without a window: status texts go to the progress display.
struct TerminalWindow {
    TerminalWindow(TerminalEncoding shown, bool quiet)
        : progress(quiet ? nullptr : stderr, isTerminal(stderr)),
          window([this, shown](int part, const std::string& status) {
              // During a run the row count is the progress display's to show.
              if (part == 1 && runActive)
                  return;
              progress.line(toTerminal(status, shown));
          }) {}
    TerminalWindow(const TerminalWindow&) = delete;
    TerminalWindow& operator=(const TerminalWindow&) = delete;

    ProgressDisplay progress;
    std::atomic<bool> runActive{false};
    results::HeadlessWindow window;
};

// The boxes of the window as the options fill them.
void fillCriteria(results::HeadlessWindow& window, const CollectOptions& options, const RunInputs& inputs,
                  TerminalEncoding typed) {
    for (const results::CriteriaBox& criterion : results::kCriteriaBoxes)
        window.setBoxText(criterion.box, fromTerminal(options.criteria.*criterion.text, typed));
    window.setShopTypeSelection(results::selectionOfShopType(options.shopType));
    window.setBoxText(Box::SearchKeywords, joinLines(inputs.keywords));
}

// The filter keyword box from the source the options name.
std::optional<int> loadFilterKeywords(results::HeadlessWindow& window, const CollectOptions& options,
                                      const RunInputs& inputs) {
    const fs::path& programDirectory = inputs.programDirectory;
    const std::string storedFilterFile = listtools::filterKeywordFile(programDirectory).string();
    auto loadStoredFilterKeywords = [&] {
        return listtools::loadFilterKeywords(window, programDirectory) != listtools::LoadOutcome::Unreadable;
    };
    switch (options.filterSource) {
    case FilterKeywordSource::ProgramFile:
        if (!loadStoredFilterKeywords())
            return fileError("cannot read the filter keyword file " + storedFilterFile);
        break;
    case FilterKeywordSource::OtherFile:
        window.setBoxText(Box::FilterKeywords, inputs.otherFilterKeywords);
        break;
    case FilterKeywordSource::None:
        window.setBoxText(Box::FilterKeywords, {});
        break;
    case FilterKeywordSource::Fetch: {
        // As in the window: the stored list stays in use when the fetch fails.
        if (!loadStoredFilterKeywords())
            return fileError("cannot read the filter keyword file " + storedFilterFile);
        web::ScopedAbortFlag abortOnInterrupt(&interruptFlag());
        // A list that cannot be stored is not what a scheduled fetch is for: stop before the
        // search, as for any other file the run cannot write.
        if (listtools::fetchFilterKeywords(window, programDirectory, options.keywordBase, inputs.settings.proxy) ==
            listtools::FetchOutcome::NotSaved)
            return fileError("cannot write the filter keyword file " + storedFilterFile);
        break;
    }
    }
    return std::nullopt;
}

// The collection run, recorded in the history, until it ends or Ctrl-C stops it; then the
// closing status line. Answers whether it was interrupted.
bool collect(TerminalWindow& terminal, results::ColumnSnapshot& snapshot, RunReport& report, RowKeywords& observer,
             const CollectOptions& options, const RunInputs& inputs, CollectHistory& history, TerminalEncoding shown) {
    bool interrupted = interruptFlag();
    history.noteRunStart();
    if (!interrupted) {
        collector::CollectorState state;
        collector::applyRunIdentity(state, inputs.settings.identity, inputs.cookies);
        collector::CollectionRun run(terminal.window, state, snapshot, inputs.programDirectory, options.searchBase);
        run.setConnection(options.searchBase, inputs.settings.pace, inputs.settings.proxy);
        run.setObserver(&observer);
        RequestLog requests(terminal.progress, shown, inputs.settings.proxy.url);
        if (options.verbose)
            run.addObserver(&requests);
        report.setRetriesAllowed(inputs.settings.pace.retries > 0);
        history.recordRun(terminal.window, run);
        terminal.runActive = true;
        run.start();
        while (run.running()) {
            if (interruptFlag()) {
                interrupted = true;
                terminal.window.requestStop();
                break;
            }
            terminal.progress.tick();
            // The end wakes this at once; Ctrl-C is seen within the bound.
            run.waitForEnd(std::chrono::milliseconds(50));
        }
        run.stop(); // aborts the request in flight, if any, and waits for the worker
        terminal.runActive = false;
        history.endRun(interrupted);
    }
    terminal.progress.finish();
    if (interrupted && !options.quiet)
        std::cerr << "kestrava-collect: interrupted; writing the rows collected so far\n";
    else
        terminal.progress.line(toTerminal(terminal.window.statusText(1), shown));
    return interrupted;
}

// --commission and --expenditure in the order given. Answers the rows left, -1 when none ran.
int applyListFilters(results::HeadlessWindow& window, results::ColumnSnapshot& snapshot, const CollectOptions& options,
                     TerminalEncoding typed) {
    int rowsLeft = -1;
    for (const ListFilterStep& step : options.listFilters) {
        const listtools::FilterSettings settings = listtools::filterSettings(step.kind);
        window.setBoxText(settings.lowerBox, fromTerminal(step.low, typed));
        window.setBoxText(settings.upperBox, fromTerminal(step.high, typed));
        listtools::runFilter(window, snapshot, step.kind);
        window.withList([&](results::ResultsList& list) { rowsLeft = list.rowCount(); });
    }
    return rowsLeft;
}

// Writes each output file asked for, or the aligned table on standard output when none is (the
// alerts file alone leaves the table there). The links of the rows written as posts or links
// go to `posted`, each once. Answers the exit status: 2 when a file could not be written.
int writeOutputs(results::HeadlessWindow& window, const CollectOptions& options, const RunInputs& inputs,
                 const RowKeywords& keywords, const RunAlertsReport& runAlerts, std::vector<std::string>& posted,
                 TerminalEncoding shown) {
    const std::vector<OutputFile>& outputs = inputs.outputs;
    int exitCode = kExitDone;
    window.withList([&](results::ResultsList& list) {
        const int rows = list.rowCount();
        std::unordered_set<std::string> seen;
        const auto remember = [&] {
            for (int row = 0; row < rows; ++row)
                if (std::string link = list.cellText(row, results::kLinkColumn);
                    !link.empty() && seen.insert(link).second)
                    posted.push_back(std::move(link));
        };
        for (const OutputFile& output : outputs) {
            bool written = false;
            switch (output.kind) {
            case OutputKind::Links:
                written = writeOutput(output.path, listtools::linkExportText(list));
                if (written)
                    remember();
                break;
            case OutputKind::Csv:
                written = writeOutput(output.path, listtools::tableCsv(list, options.csvEncoding));
                break;
            case OutputKind::Json:
                written = writeOutput(output.path, listtools::tableJson(list));
                break;
            case OutputKind::Xlsx:
                written = writeWorkbookOutput(list, output.path);
                break;
            case OutputKind::Posts: {
                const std::string posts = posts::postsOfRows(
                    list, {}, *inputs.postTemplate, [&](const std::string& link) { return keywords.keywordOf(link); },
                    posts::postDate(std::time(nullptr)), posts::fileLineEnds());
                written = writeOutput(output.path, posts::postsFileBytes(posts, options.csvEncoding));
                if (written)
                    remember();
                break;
            }
            case OutputKind::Alerts:
                written = writeOutput(output.path, runAlerts.csv);
                break;
            }
            if (written) {
                if (!options.quiet && output.kind == OutputKind::Alerts)
                    std::cerr << "kestrava-collect: wrote " << runAlerts.total << " alerts to "
                              << shownOutputName(output.path) << "\n";
                else if (!options.quiet)
                    std::cerr << "kestrava-collect: wrote " << rows << " rows to " << shownOutputName(output.path)
                              << "\n";
            } else {
                std::cerr << "kestrava-collect: cannot write " << shownOutputName(output.path) << "\n";
                exitCode = kExitUsage;
            }
        }
        // The alerts file to a file of its own leaves the rows' table on standard output.
        const bool tableShown = std::all_of(outputs.begin(), outputs.end(), [](const OutputFile& output) {
            return output.kind == OutputKind::Alerts && output.path != kStandardOutputName;
        });
        if (tableShown) {
            writeAlignedTable(list, shown,
                              [](std::string_view line) { std::fwrite(line.data(), 1, line.size(), stdout); });
            std::fflush(stdout);
        }
    });
    return exitCode;
}

// Outputs that could not be written first, then an interruption, then a run that reached
// nothing, then a history that misses part of the run, then a run some of whose pages failed.
int exitStatus(int writeStatus, bool interrupted, const RunCounts& counts, bool historyFailed) {
    if (writeStatus != kExitDone)
        return writeStatus;
    if (interrupted)
        return kExitInterrupted;
    if (counts.everyRequestFailed())
        return kExitAllFailed;
    if (historyFailed)
        return kExitHistoryFailed;
    return counts.failed() > 0 ? kExitSomeFailed : kExitDone;
}

} // namespace

std::optional<int> takeRunLock(os::RunLock& lock, const std::filesystem::path& programDirectory) {
    switch (history::takeRunLock(lock, programDirectory, "kestrava-collect")) {
    case os::RunLock::Outcome::Taken:
        return std::nullopt;
    case os::RunLock::Outcome::Held:
        std::cerr << "kestrava-collect: " << history::runLockHeldMessage(lock.holder()) << "\n";
        return kExitLocked;
    case os::RunLock::Outcome::Unusable:
        // A folder the lock cannot be made in takes no history either; the run may still go.
        std::cerr << "kestrava-collect: cannot create the run lock " << history::runLockFile(programDirectory).string()
                  << "; running without it\n";
        return std::nullopt;
    }
    return std::nullopt;
}

std::atomic<bool>& interruptFlag() {
    static std::atomic<bool> flag{false};
    return flag;
}

int runCollect(int argc, const char* const* argv) {
    CollectOutcome ignored;
    return runCollect(argc, argv, ignored);
}

int runCollect(int argc, const char* const* argv, CollectOutcome& outcome) {
    const TerminalEncoding shown = terminalEncoding();
    const Encodings encodings{shown, argumentEncoding(shown)};
    const settings::Settings builtIn = settings::defaults();
    const ParsedCommandLine parsed =
        parseCommandLine(argc, argv, builtIn.platform.searchBase, builtIn.platform.keywordBase);
    if (parsed.action == ParsedCommandLine::Action::ShowHelp ||
        parsed.action == ParsedCommandLine::Action::ShowVersion) {
        std::cout << parsed.message;
        return kExitDone;
    }
    if (parsed.action == ParsedCommandLine::Action::Fail)
        return usageError(parsed.message);
    CollectOptions options = parsed.options;

    RunInputs inputs;
    if (const std::optional<int> refused = readInputs(options, encodings, inputs))
        return *refused;
    os::RunLock runLock;
    if (const std::optional<int> refused = takeRunLock(runLock, inputs.programDirectory))
        return *refused;
    // The history is opened (and a newer or damaged file refused) before any request too.
    CollectHistory history;
    if (const std::optional<std::string> refused = history.open(options, inputs.settings, inputs.programDirectory))
        return usageError(*refused);

    if (const std::optional<std::string> hint = ignoredProxyHint(inputs.settings.proxy.url))
        std::cerr << *hint << "\n";
    TerminalWindow terminal(shown, options.quiet);
    fillCriteria(terminal.window, options, inputs, encodings.typed);
    if (const std::optional<int> refused = loadFilterKeywords(terminal.window, options, inputs))
        return *refused;

    results::ColumnSnapshot snapshot;
    RunReport report(terminal.progress, shown);
    RowKeywords keywords(report);
    const bool interrupted = collect(terminal, snapshot, report, keywords, options, inputs, history, shown);
    int rowsAfterFilters = applyListFilters(terminal.window, snapshot, options, encodings.typed);
    outcome.ran = true;
    terminal.window.withList([&](results::ResultsList& list) { outcome.rows = list.rowCount(); });
    if (options.newSinceDays >= 0) {
        const std::optional<int> newRows =
            history.keepNewRows(terminal.window, snapshot, options.newSinceDays, !options.quiet);
        if (!newRows)
            return kExitUsage;
        rowsAfterFilters = *newRows;
    }
    RunAlertsReport runAlerts(options.alertRules, options.alertsFile.empty()
                                                      ? std::nullopt
                                                      : std::optional<listtools::TableEncoding>(options.csvEncoding));
    if (!options.alertRules.empty())
        history.forEachRunAlert([&runAlerts, &outcome](const alerts::ItemAlert& alert) {
            runAlerts.add(alert);
            if (outcome.keepAlerts)
                outcome.alerts.push_back(alert);
        });
    std::vector<std::string> posted;
    const int writeStatus = writeOutputs(terminal.window, options, inputs, keywords, runAlerts, posted, shown);
    history.markPosted(posted);

    const RunCounts counts = report.counts();
    outcome.counts = counts;
    outcome.interrupted = interrupted;
    outcome.historyRun = history.runNumber();
    terminal.window.withList([&](results::ResultsList& list) {
        for (int row = 0; row < list.rowCount(); ++row) {
            results::Row& kept = outcome.keptRows.emplace_back();
            for (int column = 0; column < results::kColumnCount; ++column)
                kept[column] = list.cellText(row, column);
        }
    });
    if (!options.quiet) {
        std::cerr << RunReport::summary(counts, rowsAfterFilters, interrupted, shown);
        if (!options.alertRules.empty())
            std::cerr << RunReport::alertsPart(runAlerts, shown);
    }
    return exitStatus(writeStatus, interrupted, counts, history.writeFailed());
}

} // namespace cli
