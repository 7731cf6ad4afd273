#include "cli/CollectCommand.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cli/AlignedTable.h"
#include "cli/CollectOptions.h"
#include "cli/ProgramDirectory.h"
#include "cli/ProgressDisplay.h"
#include "cli/RunReport.h"
#include "cli/TerminalText.h"
#include "collector/CollectionRun.h"
#include "listtools/FilterKeywords.h"
#include "listtools/Filters.h"
#include "listtools/LinkExport.h"
#include "listtools/TableExport.h"
#include "platform/WholeFile.h"
#include "results/HeadlessWindow.h"
#include "text/GbkText.h"
#include "web/Transfer.h"

namespace cli {
namespace {

namespace fs = std::filesystem;
using results::Box;

constexpr int kExitRan = 0;
constexpr int kExitUsage = 2;
constexpr int kExitAllFailed = 3;
constexpr int kExitInterrupted = 130;

int usageError(const std::string& message) {
    std::cerr << "kestrava-collect: " << message << "\nRun kestrava-collect --help for the options.\n";
    return kExitUsage;
}

// Why a file could not be written where the user asked; empty when it can.
std::string unwritableReason(const fs::path& target) {
    std::error_code error;
    if (fs::is_directory(target, error))
        return "it is a folder";
    fs::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    if (!fs::is_directory(folder, error))
        return "the folder " + folder.string() + " does not exist";
    if (access(folder.c_str(), W_OK | X_OK) != 0)
        return "the folder " + folder.string() + " is not writable";
    if (fs::exists(target, error) && access(target.c_str(), W_OK) != 0)
        return "the file is not writable";
    return {};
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
enum class OutputKind { Links, Csv, Json };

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
    const TerminalEncoding encoding = terminalEncoding();
    const ParsedCommandLine parsed = parseCommandLine(argc, argv, KESTRAVA_SEARCH_BASE_URL, KESTRAVA_KEYWORD_BASE_URL);
    if (parsed.action == ParsedCommandLine::Action::ShowHelp ||
        parsed.action == ParsedCommandLine::Action::ShowVersion) {
        std::cout << parsed.message;
        return kExitRan;
    }
    if (parsed.action == ParsedCommandLine::Action::Fail)
        return usageError(parsed.message);
    const CollectOptions& options = parsed.options;
    const fs::path programDirectory = cli::programDirectory();

    // Everything that can be wrong with the inputs and outputs is found before any request.
    std::vector<std::string> keywords;
    if (!options.keywordFile.empty()) {
        const std::optional<std::string> bytes = platform::readWholeFile(options.keywordFile);
        if (!bytes || fs::is_directory(options.keywordFile))
            return usageError("cannot read the keyword file " + options.keywordFile);
        appendKeywordLines(keywords, *bytes);
    }
    for (const std::string& argument : options.keywordArguments) {
        if (argument == "-") {
            const std::string input{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
            appendKeywordLines(keywords, input);
        } else {
            keywords.push_back(fromTerminal(argument, encoding));
        }
    }
    if (keywords.empty())
        return usageError("no search keywords: give them as arguments, with --keywords FILE or as - on standard input");

    std::string otherFilterKeywords;
    if (options.filterSource == FilterKeywordSource::OtherFile) {
        const std::optional<std::string> bytes = platform::readWholeFile(options.filterFile);
        if (!bytes || fs::is_directory(options.filterFile))
            return usageError("cannot read the filter keyword file " + options.filterFile);
        otherFilterKeywords = text::cutAtNul(*bytes);
    }

    const std::vector<OutputFile> outputs = {
        {OutputKind::Links, "--links", options.linksFile},
        {OutputKind::Csv, "--csv", options.csvFile},
        {OutputKind::Json, "--json", options.jsonFile},
    };
    for (const OutputFile& output : outputs) {
        if (output.path.empty())
            continue;
        const std::string reason = unwritableReason(output.path);
        if (!reason.empty())
            return usageError(std::string(output.option) + ": cannot write " + output.path + ": " + reason);
    }

    ProgressDisplay progress(stderr, isatty(STDERR_FILENO) == 1);
    std::atomic<bool> runActive{false};
    results::HeadlessWindow window([&](int part, const std::string& status) {
        // During a run the row count is the progress display's to show.
        if (part == 1 && runActive)
            return;
        progress.line(toTerminal(status, encoding));
    });
    window.setBoxText(Box::RateLow, fromTerminal(options.rateLow, encoding));
    window.setBoxText(Box::RateHigh, fromTerminal(options.rateHigh, encoding));
    window.setBoxText(Box::MonthlySales, fromTerminal(options.monthlySales, encoding));
    window.setBoxText(Box::PagesPerKeyword, fromTerminal(options.pages, encoding));
    window.setBoxText(Box::DaysLeft, fromTerminal(options.daysLeft, encoding));
    window.setBoxText(Box::PriceLow, fromTerminal(options.priceLow, encoding));
    window.setBoxText(Box::PriceHigh, fromTerminal(options.priceHigh, encoding));
    window.setShopTypeSelection(options.shopType);
    window.setBoxText(Box::SearchKeywords, joinLines(keywords));

    switch (options.filterSource) {
    case FilterKeywordSource::ProgramFile:
        listtools::loadFilterKeywords(window, programDirectory);
        break;
    case FilterKeywordSource::OtherFile:
        window.setBoxText(Box::FilterKeywords, otherFilterKeywords);
        break;
    case FilterKeywordSource::None:
        window.setBoxText(Box::FilterKeywords, {});
        break;
    case FilterKeywordSource::Fetch: {
        // As in the window: the stored list stays in use when the fetch fails.
        listtools::loadFilterKeywords(window, programDirectory);
        web::ScopedAbortFlag abortOnInterrupt(&interruptFlag());
        listtools::fetchFilterKeywords(window, programDirectory, options.keywordBase);
        break;
    }
    }

    collector::CollectorState state;
    results::ColumnSnapshot snapshot;
    RunReport report(progress, encoding);
    bool interrupted = interruptFlag();
    if (!interrupted) {
        collector::CollectionRun run(window, state, snapshot, programDirectory, options.searchBase);
        run.setObserver(&report);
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
    }
    progress.finish();
    if (interrupted)
        std::cerr << "kestrava-collect: interrupted; writing the rows collected so far\n";
    else
        progress.line(toTerminal(window.statusText(1), encoding));

    int rowsAfterFilters = -1;
    for (const ListFilterStep& step : options.listFilters) {
        const listtools::FilterSettings settings = listtools::filterSettings(step.kind);
        window.setBoxText(settings.lowerBox, fromTerminal(step.low, encoding));
        window.setBoxText(settings.upperBox, fromTerminal(step.high, encoding));
        listtools::runFilter(window, snapshot, step.kind);
        window.withList([&](results::ResultsList& list) { rowsAfterFilters = list.rowCount(); });
    }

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
            }
            if (platform::writeWholeFile(output.path, content)) {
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
    return counts.everyRequestFailed() ? kExitAllFailed : kExitRan;
}

} // namespace cli
