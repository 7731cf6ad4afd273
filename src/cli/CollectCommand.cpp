#include "cli/CollectCommand.h"

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <limits>
#include <memory>
#include <string_view>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cli/AlignedTable.h"
#include "cli/CollectOptions.h"
#include "cli/CommandLineText.h"
#include "cli/Console.h"
#include "cli/HistoryCommand.h"
#include "cli/OutputCheck.h"
#include "cli/ProgressDisplay.h"
#include "cli/RunReport.h"
#include "cli/TerminalText.h"
#include "cli/WriteAccess.h"
#include "collector/CollectionRun.h"
#include "settings/Settings.h"
#if KESTRAVA_WITH_HISTORY
#include "history/HistoryStore.h"
#include "history/NewRows.h"
#include "history/RunRecorder.h"
#endif
#include "listtools/FilterKeywords.h"
#include "listtools/Filters.h"
#include "listtools/LinkExport.h"
#include "listtools/TableExport.h"
#if KESTRAVA_WITH_WORKBOOKS
#include "listtools/TableWorkbook.h"
#endif
#include "os/ProgramDirectory.h"
#include "os/WholeFile.h"
#include "results/HeadlessWindow.h"
#include "settings/SettingsFile.h"
#include "text/GbkText.h"
#include "web/Transfer.h"

namespace cli {
namespace {

namespace fs = std::filesystem;
using results::Box;

constexpr int kExitRan = 0;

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
#ifdef _WIN32
    constexpr const char* kNamedBy = "LOCALAPPDATA";
#else
    constexpr const char* kNamedBy = "HOME, XDG_DATA_HOME";
#endif
    if (directory.unavailableFolder.empty())
        return std::string("no folder for the program's files: the environment names none (") + kNamedBy + ")";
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

// The files a run can write, each named by its option.
enum class OutputKind { Links, Csv, Json, Xlsx };

// The settings of the run: the settings file (or the one --settings names) under the options
// that override it. Answers the exit status of a refusal, or nullopt when the run can go on.
// Texts of the command line and the environment are in `typed`, messages go out in `shown`.
std::optional<int> readRunSettings(CollectOptions& options, const fs::path& programDirectory, TerminalEncoding shown,
                                   TerminalEncoding typed, settings::Settings& values) {
    const fs::path file =
        options.settingsFile.empty() ? settings::settingsFile(programDirectory) : argumentPath(options.settingsFile);
    std::error_code error;
    if (!options.settingsFile.empty() && !fs::is_regular_file(file, error))
        return usageError("--settings: cannot read the settings file " + file.string());
    const settings::FileReading reading = settings::readSettingsFile(file, settings::defaults());
    if (reading.problem) {
        std::string where = "settings file " + file.string();
        if (reading.problem->line > 0)
            where += ", line " + std::to_string(reading.problem->line);
        if (!reading.problem->key.empty())
            where += ", key " + reading.problem->key;
        return usageError(where + ": " + toTerminal(reading.problem->reason, shown));
    }
    values = reading.values;
    for (const auto& [key, value] : options.settingOverrides)
        settings::setValue(values, key, fromTerminal(value, typed));
    if (const std::optional<std::string> password = environmentValue(settings::kProxyPasswordVariable))
        values.proxy.password = fromTerminal(*password, typed);
    if (!options.searchBaseGiven)
        options.searchBase = values.platform.searchBase;
    if (!options.keywordBaseGiven)
        options.keywordBase = values.platform.keywordBase;
    return std::nullopt;
}

struct OutputFile {
    OutputKind kind;
    const char* option;
    std::string path;
};

} // namespace

std::atomic<bool>& interruptFlag() {
    static std::atomic<bool> flag{false};
    return flag;
}

int runCollect(int argc, const char* const* argv) {
    if (argc > 1 && std::string_view(argv[1]) == "history")
        return runHistory(argc - 1, argv + 1);
    const TerminalEncoding encoding = terminalEncoding();
    const TerminalEncoding typed = argumentEncoding(encoding);
    const settings::Settings builtIn = settings::defaults();
    const ParsedCommandLine parsed =
        parseCommandLine(argc, argv, builtIn.platform.searchBase, builtIn.platform.keywordBase);
    if (parsed.action == ParsedCommandLine::Action::ShowHelp ||
        parsed.action == ParsedCommandLine::Action::ShowVersion) {
        std::cout << parsed.message;
        return kExitRan;
    }
    if (parsed.action == ParsedCommandLine::Action::Fail)
        return usageError(parsed.message);
    CollectOptions options = parsed.options;
#if !KESTRAVA_WITH_HISTORY
    // --no-history asks for what such a build does anyway; --new-since needs the history.
    if (options.newSinceDays >= 0)
        return usageError(withoutHistory("--new-since"));
#endif
#if !KESTRAVA_WITH_WORKBOOKS
    if (!options.xlsxFile.empty())
        return usageError("--xlsx: this build of kestrava-collect writes no workbooks (it was built without "
                          "libxlsxwriter)");
#endif

    // Everything that can be wrong with the inputs and outputs is found before any request.
    // Without its own folder the program would read and write files beside itself, where an
    // installed program cannot.
    const os::ProgramDirectory located = os::programDirectory();
    if (located.userFolderUnavailable)
        return fileError(missingUserFolderReason(located));
    const fs::path& programDirectory = located.path;
    settings::Settings runSettings;
    if (const std::optional<int> refused = readRunSettings(options, programDirectory, encoding, typed, runSettings))
        return *refused;

    std::vector<std::string> keywords;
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

    std::string otherFilterKeywords;
    if (options.filterSource == FilterKeywordSource::OtherFile) {
        const os::FileRead file = os::readFile(argumentPath(options.filterFile));
        if (file.outcome != os::FileRead::Outcome::Read)
            return fileError("cannot read the filter keyword file " + options.filterFile + ": " + readFailure(file));
        otherFilterKeywords = text::cutAtNul(file.bytes);
    }

    const std::vector<OutputFile> outputs = {
        {OutputKind::Links, "--links", options.linksFile},
        {OutputKind::Csv, "--csv", options.csvFile},
        {OutputKind::Json, "--json", options.jsonFile},
        {OutputKind::Xlsx, "--xlsx", options.xlsxFile},
    };
    for (const OutputFile& output : outputs) {
        if (output.path.empty())
            continue;
        const std::string reason = unwritableReason(argumentPath(output.path));
        if (!reason.empty())
            return usageError(std::string(output.option) + ": cannot write " + output.path + ": " + reason);
    }

#if KESTRAVA_WITH_HISTORY
    // The history is opened (and a newer or damaged file refused) before any request too.
    const settings::History& historySettings = runSettings.history;
    const fs::path historyPath = history::historyFile(programDirectory);
    std::unique_ptr<history::RunRecorder> recorder;
    std::error_code noFolder;
    const fs::path dataFolder = historyPath.parent_path();
    const bool cannotCreate =
        !fs::exists(historyPath, noFolder) && (!fs::is_directory(dataFolder, noFolder) || !writeAllowed(dataFolder));
    if (options.recordHistory && historySettings.keep && cannotCreate) {
        // The program makes no data/ folder of its own, and a read-only one takes no new file:
        // the run goes on unrecorded. A history file that is there but unusable stops it below.
        std::cerr << "kestrava-collect: not recording this run: cannot create " << historyPath.string() << "\n";
    } else if (options.recordHistory && historySettings.keep) {
        auto store = std::make_unique<history::HistoryStore>();
        const history::OpenOutcome opened = store->open(historyPath, true);
        if (!opened.opened())
            return usageError("cannot record the run in the history: " + opened.message +
                              " (--no-history runs without it)");
        recorder = std::make_unique<history::RunRecorder>(std::move(store));
    }
    history::HistoryStore earlierRuns;
    if (options.newSinceDays >= 0) {
        const history::OpenOutcome opened = earlierRuns.open(historyPath, recorder != nullptr);
        if (!opened.opened())
            return usageError("--new-since: " + opened.message);
    }
#endif

    ProgressDisplay progress(stderr, isTerminal(stderr));
    std::atomic<bool> runActive{false};
    results::HeadlessWindow window([&](int part, const std::string& status) {
        // During a run the row count is the progress display's to show.
        if (part == 1 && runActive)
            return;
        progress.line(toTerminal(status, encoding));
    });
    for (const results::CriteriaBox& criterion : results::kCriteriaBoxes)
        window.setBoxText(criterion.box, fromTerminal(options.criteria.*criterion.text, typed));
    window.setShopTypeSelection(results::selectionOfShopType(options.shopType));
    window.setBoxText(Box::SearchKeywords, joinLines(keywords));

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
        window.setBoxText(Box::FilterKeywords, otherFilterKeywords);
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
        if (listtools::fetchFilterKeywords(window, programDirectory, options.keywordBase, runSettings.proxy) ==
            listtools::FetchOutcome::NotSaved)
            return fileError("cannot write the filter keyword file " + storedFilterFile);
        break;
    }
    }

    collector::CollectorState state;
    results::ColumnSnapshot snapshot;
    RunReport report(progress, encoding);
    bool interrupted = interruptFlag();
    bool historyFailed = false; // said on standard error; the exit status says it after the outputs
#if KESTRAVA_WITH_HISTORY
    const std::int64_t runStartMs = history::nowMs();
#endif
    if (!interrupted) {
        collector::CollectionRun run(window, state, snapshot, programDirectory, options.searchBase);
        run.setConnection(options.searchBase, runSettings.pace, runSettings.proxy);
        run.setObserver(&report);
        report.setRetriesAllowed(runSettings.pace.retries > 0);
#if KESTRAVA_WITH_HISTORY
        if (recorder) {
            recorder->beginRun(history::criteriaOf(window), historySettings.keepDays);
            // The run is on record before its first request, so a kill at any moment of it
            // leaves it listed (as interrupted).
            recorder->flush();
            run.addObserver(recorder.get());
        }
#endif
        runActive = true;
        run.start();
        while (run.running()) {
            if (interruptFlag()) {
                interrupted = true;
                window.requestStop();
                break;
            }
            progress.tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        run.stop(); // aborts the request in flight, if any, and waits for the worker
        runActive = false;
#if KESTRAVA_WITH_HISTORY
        if (recorder) {
            recorder->endRun(interrupted ? history::RunEnd::Stopped : history::RunEnd::Normal);
            recorder->flush();
            // Every failure of the run, the pruning and the run's record included, not only the
            // last write's.
            for (const std::string& failure : recorder->takeFailures()) {
                std::cerr << "kestrava-collect: a write to the history failed: " << failure << "\n";
                historyFailed = true;
            }
        }
#endif
    }
    progress.finish();
    if (interrupted)
        std::cerr << "kestrava-collect: interrupted; writing the rows collected so far\n";
    else
        progress.line(toTerminal(window.statusText(1), encoding));

    int rowsAfterFilters = -1;
    for (const ListFilterStep& step : options.listFilters) {
        const listtools::FilterSettings settings = listtools::filterSettings(step.kind);
        window.setBoxText(settings.lowerBox, fromTerminal(step.low, typed));
        window.setBoxText(settings.upperBox, fromTerminal(step.high, typed));
        listtools::runFilter(window, snapshot, step.kind);
        window.withList([&](results::ResultsList& list) { rowsAfterFilters = list.rowCount(); });
    }

#if KESTRAVA_WITH_HISTORY
    if (options.newSinceDays >= 0) {
        // This run's own rows are recorded by now; only earlier runs count.
        const std::int64_t thisRun =
            recorder && recorder->runNumber() > 0 ? recorder->runNumber() : std::numeric_limits<std::int64_t>::max();
        const std::int64_t since =
            options.newSinceDays == 0 ? 0 : runStartMs - std::int64_t{options.newSinceDays} * 86'400'000;
        const auto links = earlierRuns.linksRecorded(thisRun, since);
        if (!links) {
            std::cerr << "kestrava-collect: --new-since: cannot read the history: " << earlierRuns.lastError() << "\n";
            return kExitUsage;
        }
        int before = 0;
        window.withList([&](results::ResultsList& list) {
            before = list.rowCount();
            rowsAfterFilters = history::keepNewRows(list, *links);
            snapshot.refresh(list);
        });
        std::cerr << "kestrava-collect: --new-since " << options.newSinceDays << ": " << rowsAfterFilters << " of "
                  << before << " rows are new\n";
    }
#endif

    int exitCode = kExitRan;
    bool anyOutput = false;
    int rows = 0;
    window.withList([&](results::ResultsList& list) {
        rows = list.rowCount();
        for (const OutputFile& output : outputs) {
            if (output.path.empty())
                continue;
            anyOutput = true;
            std::string content;
            switch (output.kind) {
            case OutputKind::Links:
                content = listtools::linkExportText(list);
                break;
            case OutputKind::Csv:
                content = listtools::tableCsv(list, options.csvEncoding);
                break;
            case OutputKind::Json:
                content = listtools::tableJson(list);
                break;
            case OutputKind::Xlsx:
                break; // written below, through its own temporary file
            }
#if KESTRAVA_WITH_WORKBOOKS
            const bool written = output.kind == OutputKind::Xlsx
                                     ? listtools::writeTableWorkbook(list, argumentPath(output.path))
                                     : os::writeWholeFile(argumentPath(output.path), content);
#else
            const bool written = os::writeWholeFile(argumentPath(output.path), content);
#endif
            if (written) {
                std::cerr << "kestrava-collect: wrote " << rows << " rows to " << output.path << "\n";
            } else {
                std::cerr << "kestrava-collect: cannot write " << output.path << "\n";
                exitCode = kExitUsage;
            }
        }
        if (!anyOutput) {
            const std::string table = alignedTable(list, encoding);
            std::fwrite(table.data(), 1, table.size(), stdout);
            std::fflush(stdout);
        }
    });

    const RunCounts counts = report.counts();
    std::cerr << RunReport::summary(counts, rowsAfterFilters, interrupted);
    if (exitCode != kExitRan)
        return exitCode;
    if (interrupted)
        return kExitInterrupted;
    if (counts.everyRequestFailed())
        return kExitAllFailed;
    return historyFailed ? kExitHistoryFailed : kExitRan;
}

} // namespace cli
