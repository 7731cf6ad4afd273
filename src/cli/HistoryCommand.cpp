/*
 * Runs the history command: it reads the arguments, opens the recorded history and either lists
 * the runs, shows or exports one run, compares two, or lists the items posted. Options, output
 * names and the post template are checked before the history is opened, so a mistake in them ends
 * the command early. Run numbers pass through recordedRun, which turns the typed text into a
 * number the store knows or into a message. Tables are built in UTF-8 and converted once for the
 * terminal. Results go to standard output or named files, and messages to standard error.
 */
#include "cli/HistoryCommand.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <unordered_map>
#include <cstdio>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/AlignedTable.h"
#include "cli/CommandLineText.h"
#include "cli/ExitStatus.h"
#include "cli/HistoryOpening.h"
#include "cli/OptionParsing.h"
#include "cli/OutputTarget.h"
#include "cli/TerminalText.h"
#include "history/HistoryStore.h"
#include "history/RunComparison.h"
#include "history/RunDiff.h"
#include "history/RunListing.h"
#include "history/RunRecorder.h"
#include "listtools/LinkExport.h"
#include "listtools/TableExport.h"
#include "os/ProgramDirectory.h"
#include "os/WholeFile.h"
#include "posts/PostsExport.h"
#include "posts/TemplateFile.h"
#include "results/RowStore.h"
#include "text/Codepage.h"
#include "text/GbkText.h"

namespace cli {
namespace {

// Prints and answers the status in one call, so a caller can report and leave with a single
// return. The message goes to standard error, which keeps standard output free for the rows a pipe
// may be reading.
int failure(const std::string& message) {
    std::cerr << "kestrava-collect history: " << message << "\n";
    return kExitUsage;
}

// A run number as typed: digits only, at least 1.
std::optional<std::int64_t> runNumber(const std::string& typed) {
    // At most 15 digits are let through, so the largest value, 999999999999999, fits 64 bits with
    // room to spare and std::stoll cannot throw. The digit test refuses signs, spaces and points,
    // and the empty text is refused first because all_of would accept it.
    if (typed.empty() || typed.size() > 15 ||
        !std::all_of(typed.begin(), typed.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const std::int64_t number = std::stoll(typed);
    // Leading zeros are accepted, so "007" is run 7, while "0" and "000" end here. Run numbers
    // start at 1, which leaves 0 free to mean "no run" in the diff below.
    if (number < 1)
        return std::nullopt;
    return number;
}

// The number of recorded run `typed`, or a message saying why there is no such run.
std::optional<std::int64_t> recordedRun(history::HistoryStore& store, const std::string& typed, std::string& message) {
    // The message is set on the failing paths alone, so a caller may read it only after an empty
    // answer.
    const std::optional<std::int64_t> number = runNumber(typed);
    if (!number) {
        message = "\"" + typed + "\" is not a run number (see kestrava-collect history for the runs)";
        return std::nullopt;
    }
    if (!store.run(*number)) {
        // An empty answer from the store can mean that the run is absent or that the read failed.
        // The last error tells the two apart: with no error text, the run simply does not exist.
        message = store.lastError().empty()
                      ? "there is no run " + typed + " in the history (see kestrava-collect history for the runs)"
                      : "cannot read the history: " + store.lastError();
        return std::nullopt;
    }
    return number;
}

// The rows of run `typed`, or a message saying why there are none.
std::optional<std::vector<history::RecordedRow>> runRows(history::HistoryStore& store, const std::string& typed,
                                                         std::string& message) {
    const std::optional<std::int64_t> number = recordedRun(store, typed, message);
    if (!number)
        return std::nullopt;
    auto rows = store.rows(*number);
    // recordedRun has already ruled out a number without a run, so an empty answer here is
    // reported as a failed read.
    if (!rows)
        message = "cannot read the history: " + store.lastError();
    return rows;
}

// Declared ahead of its body because DiffPrinter::flush calls it.
void printBytes(const std::string& bytes);

// Prints diff lines to the terminal as they come, in pieces of whole lines. A piece ends only
// after a line whose last byte is ASCII: there the GBK reading of the whole text starts afresh,
// so the pieces convert to the same bytes as the whole would.
class DiffPrinter {
public:
    // The encoding is fixed for the printer's life. The owner must call flush() once after the
    // last line, since there is no destructor to print what is still pending.
    explicit DiffPrinter(TerminalEncoding encoding) : m_encoding(encoding) {}
    void add(const history::DiffLine& line) {
        // A diff line is turned into text at once and kept only as bytes, so memory grows with the
        // pending piece and not with the number of differences.
        m_pending += history::diffText({line});
        // The last byte is the line end, so the byte before it, at size - 2, is the one that must
        // be ASCII. If it is 0x80 or above, the piece keeps growing past 64 KiB until a line ends
        // in ASCII.
        if (m_pending.size() >= kPieceBytes && m_pending.size() >= 2 &&
            static_cast<unsigned char>(m_pending[m_pending.size() - 2]) < 0x80)
            flush();
    }
    void flush() {
        // Safe to call with nothing pending: a diff without differences prints nothing at all.
        if (!m_pending.empty())
            printBytes(toTerminalLines(m_pending, m_encoding));
        m_pending.clear();
    }

private:
    // A threshold for flushing, not a limit: the line that reaches 65536 bytes is still added
    // whole.
    static constexpr std::size_t kPieceBytes = 64 * 1024;
    TerminalEncoding m_encoding;
    std::string m_pending;
};

// Pads by the width shown on the terminal, not by the byte count, since a UTF-8 character may take
// several bytes. A text already wider than asked gets no spaces and is not cut; without the max,
// the negative difference would become a huge size.
std::string padded(const std::string& utf8, int width) {
    return utf8 + std::string(static_cast<std::size_t>(std::max(0, width - displayWidth(utf8))), ' ');
}

// Lines of UTF-8 cells as an aligned table, in the terminal's encoding: the first line names
// the columns.
std::string alignedLines(const std::vector<std::vector<std::string>>& table, TerminalEncoding encoding) {
    // The first line decides the number of columns, so the table must not be empty and no later
    // line may have more cells than the first; a longer one would index past the widths.
    std::vector<int> widths(table.front().size(), 0);
    for (const auto& line : table)
        for (std::size_t column = 0; column < line.size(); ++column)
            widths[column] = std::max(widths[column], displayWidth(line[column]));
    std::string out;
    for (const auto& line : table) {
        std::string utf8;
        // Two spaces separate the columns, and the last one is left unpadded so that lines carry
        // no trailing blanks. In the run list, if no number is wider than the heading "run" (3),
        // run 7 is padded to 3 + 2 = 5 columns.
        for (std::size_t column = 0; column < line.size(); ++column)
            utf8 += column + 1 < line.size() ? padded(line[column], widths[column] + 2) : line[column];
        // The conversion comes after the padding, because the widths are measured on UTF-8 text.
        out += encoding == TerminalEncoding::Gbk ? text::utf8ToGbk(utf8) : utf8;
        out += '\n';
    }
    return out;
}

// The run list as an aligned table, in the terminal's encoding.
std::string runTable(const std::vector<history::RunSummary>& runs, TerminalEncoding encoding) {
    // The heading stands in the table even when there are no runs, so an empty history prints the
    // column names. The order of the names must match the order of the cells pushed below.
    std::vector<std::vector<std::string>> table = {{"run", "started", "duration", "ended", "keywords", "rows", "new"}};
    for (const history::RunSummary& run : runs)
        table.push_back({text::decimal(run.number), history::localTimeText(run.startedMs), history::durationText(run),
                         history::endText(run), text::gbkToUtf8(history::keywordsText(run)),
                         text::decimal(run.rowsKept), text::decimal(run.rowsNew)});
    return alignedLines(table, encoding);
}

// What was posted, oldest first, as an aligned table in the terminal's encoding: when, how,
// the title (control characters shown as ?) and the link.
std::string postedTable(const std::vector<history::PostedItem>& items, TerminalEncoding encoding) {
    // Four headings, in the order of the cells below. Titles and links come from the store as GBK
    // and are converted before terminalSafe sees them.
    std::vector<std::vector<std::string>> table = {{"posted", "how", "title", "link"}};
    for (const history::PostedItem& item : items)
        table.push_back({history::localTimeText(item.postedMs), history::postedHowName(item.how),
                         terminalSafe(text::gbkToUtf8(item.title)), terminalSafe(text::gbkToUtf8(item.link))});
    return alignedLines(table, encoding);
}

// The same as CSV: a header (发布时间, 方式, 商品标题, 链接), one record an item.
std::string postedCsv(const std::vector<history::PostedItem>& items, listtools::TableEncoding encoding) {
    // Stored titles and links are already GBK, so a GBK file takes them unchanged and a UTF-8 file
    // converts them. The byte-order mark is written for UTF-8 only.
    const bool gbk = encoding == listtools::TableEncoding::Gbk;
    const auto encode = [gbk](const std::string& gbkText) { return gbk ? gbkText : text::gbkToUtf8(gbkText); };
    std::string out = gbk ? std::string() : std::string(text::kUtf8ByteOrderMark);
    listtools::appendCsvRecord(out, {encode(text::gbk("发布时间")), encode(text::gbk("方式")),
                                     encode(text::gbk("商品标题")), encode(text::gbk("链接"))});
    for (const history::PostedItem& item : items)
        listtools::appendCsvRecord(out, {history::localTimeText(item.postedMs), history::postedHowName(item.how),
                                         encode(item.title), encode(item.link)});
    return out;
}

// The list's links, each once, sorted; no empty one.
std::vector<std::string> distinctLinks(const results::RowStore& list) {
    // std::unique removes only neighbours that are equal, so the sort has to come first. Links b,
    // a, an empty one and b again give a, b.
    std::vector<std::string> links;
    for (int row = 0; row < list.rowCount(); ++row)
        if (std::string link = list.cellText(row, results::kLinkColumn); !link.empty())
            links.push_back(std::move(link));
    std::sort(links.begin(), links.end());
    links.erase(std::unique(links.begin(), links.end()), links.end());
    return links;
}

// Reports both outcomes on standard error, so a file written to standard output is not mixed with
// the message. The count and the noun serve the message alone and do not affect what is written.
bool writeFile(const std::string& path, const std::string& content, std::size_t count, const char* what) {
    if (!writeOutput(path, content)) {
        std::cerr << "kestrava-collect history: cannot write " << shownOutputName(path) << "\n";
        return false;
    }
    std::cerr << "kestrava-collect history: wrote " << count << " " << what << " to " << shownOutputName(path) << "\n";
    return true;
}

// Without a history file there are no runs: the listing is empty, and a run asked for is not
// there (a number that is none is said as such first).
int withoutHistory(const CLI::App* show, const CLI::App* diff, const std::vector<std::string>& runsAsked,
                   TerminalEncoding encoding) {
    // A CLI11 subcommand converts to true once it has been parsed, so this is the plain listing.
    // It succeeds with an empty table, whereas show and diff below always fail.
    if (!*show && !*diff) {
        printBytes(runTable({}, encoding));
        return kExitDone;
    }
    // Every number is checked before any run is called absent: for "diff 3 x" the message is about
    // "x", not about run 3. The front() further down needs at least one run asked for, which show
    // and diff guarantee as their arguments are required.
    for (const std::string& typed : runsAsked)
        if (!runNumber(typed))
            return failure("\"" + typed + "\" is not a run number (see kestrava-collect history for the runs)");
    return failure("there is no run " + runsAsked.front() + " in the history: no run has been recorded yet");
}

void printBytes(const std::string& bytes) {
    // Writes by length, with no formatting, so the bytes go out as already encoded. The flush puts
    // them out before any message that follows on standard error.
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
}

} // namespace

int runHistory(int argc, const char* const* argv) {
    // Asked for once and passed on, so the tables, the typed template name and the messages about
    // it all go by the same terminal encoding.
    const TerminalEncoding encoding = terminalEncoding();
    CLI::App app("Lists, shows and compares the runs recorded in data/history.sqlite.", "kestrava-collect history");
    useHelpFormatter(app);
    // No subcommand is allowed, which means the listing; at most one may be given.
    app.require_subcommand(0, 1);
    app.footer("Without a subcommand the runs are listed: number, start, duration, how the run ended,\n"
               "keywords, rows kept and rows new (whose link no earlier run recorded).");

    // CLI11 keeps references to these variables and fills them during the parse, so they must live
    // until parseArguments has returned. One left empty means that its option was not given.
    std::string shown;
    std::string linksFile;
    std::string csvFile;
    std::string jsonFile;
    std::string postsFile;
    std::string templateName;
    CsvEncodingOption csvEncoding;
    CLI::App* show = app.add_subcommand("show", "Print a run's rows as a run prints them, or write them to files");
    show->add_option("RUN", shown, "The run's number")->required();
    addFileOption(*show, "--links", linksFile, "Write the links, one per line, as the window exports them");
    addFileOption(*show, "--csv", csvFile, "Write all ten columns as CSV with a header row");
    addFileOption(*show, "--json", jsonFile, "Write the rows as a JSON array of objects (UTF-8)");
    addFileOption(*show, "--posts", postsFile, "Write the rows as posts made from a template, in the --encoding");
    show->add_option("--template", templateName,
                     "The template of data/templates.toml for --posts (default: its default, else the built-in one)")
        ->option_text("NAME");
    csvEncoding.addTo(*show);

    std::string before;
    std::string after;
    std::string diffCsvFile;
    CsvEncodingOption diffEncoding;
    CLI::App* diff = app.add_subcommand("diff", "List the items new, gone or changed from RUN_A to RUN_B");
    diff->add_option("RUN_A", before, "The earlier run")->required();
    diff->add_option("RUN_B", after, "The later run")->required();
    addFileOption(*diff, "--csv", diffCsvFile, "Write the lines as CSV instead of printing them");
    diffEncoding.addTo(*diff);

    std::string postedCsvFile;
    CsvEncodingOption postedEncoding;
    CLI::App* posted =
        app.add_subcommand("posted", "List the items posted (copied, exported or sent in a digest), oldest first");
    addFileOption(*posted, "--csv", postedCsvFile, "Write the list as CSV instead of printing it");
    postedEncoding.addTo(*posted);

    // CallForHelp is itself a ParseError, so it has to be caught first; otherwise asking for help
    // would be reported as an error.
    try {
        parseArguments(app, argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        return kExitDone;
    } catch (const CLI::ParseError& error) {
        return failure(parseErrorText(error) + "\nRun kestrava-collect history --help for the options.");
    }

    // The file options of all subcommands are checked together, as those of a subcommand not typed
    // stay empty. With "--links - --csv -" the count reaches 2 at the second and the command is
    // refused, since the two texts would run into each other.
    int toStandardOutput = 0;
    for (const std::string& output : {linksFile, csvFile, jsonFile, postsFile, diffCsvFile, postedCsvFile}) {
        if (output.empty())
            continue;
        const std::string problem = outputProblem(output, false);
        if (!problem.empty())
            return failure(problem);
        if (isStandardOutput(output) && ++toStandardOutput > 1)
            return failure("only one output can be written to standard output (\"-\"); name a file for the others");
    }

    // The template is read and checked before the history is.
    std::optional<posts::PostTemplate> postTemplate;
    if (!templateName.empty() && postsFile.empty())
        return failure("--template goes with --posts");
    if (!postsFile.empty()) {
        const std::filesystem::path file = posts::templatesFile(os::programDirectory().path);
        posts::TemplateChoice choice = posts::chooseTemplate(file, posts::readTemplateFile(file),
                                                             fromTerminal(templateName, argumentEncoding(encoding)));
        // The reason is converted for the terminal before it is printed, unlike the messages built
        // here from typed text.
        if (!choice.chosen)
            return failure("--posts: " + toTerminal(choice.problem, encoding));
        postTemplate = std::move(choice.chosen);
    }

    history::HistoryStore store;
    // The last argument asks that no history file be created: a command that only looks should not
    // leave an empty one behind.
    const history::OpenOutcome opened = openHistory(store, history::historyFile(os::programDirectory().path), false);
    // Having posted nothing is an ordinary answer, so a missing history gives an empty list and
    // success. With --csv the file is still written, holding its header alone.
    if (opened.status == history::OpenStatus::Missing && *posted) {
        if (!postedCsvFile.empty())
            return writeFile(postedCsvFile, postedCsv({}, postedEncoding.encoding()), 0, "items") ? kExitDone
                                                                                                  : kExitUsage;
        printBytes(postedTable({}, encoding));
        return kExitDone;
    }
    // For the plain listing the two empty names are passed along but never looked at. The missing
    // file has to be dealt with before the opened() test, which would report it as a failure.
    if (opened.status == history::OpenStatus::Missing)
        return withoutHistory(show, diff, *show ? std::vector{shown} : std::vector{before, after}, encoding);
    if (!opened.opened())
        return failure(opened.message);
    // Every command reads its rows once, in order: a page cache would only hold what is done.
    store.database().execute("PRAGMA cache_size = -2048");

    std::string message;
    if (*show) {
        const auto rows = runRows(store, shown, message);
        if (!rows)
            return failure(message);
        results::RowStore list;
        // Maps a link to its keyword for the posts. try_emplace keeps the first entry, so a link
        // recorded under two keywords is posted with the one whose row comes first.
        std::unordered_map<std::string, std::string> keywordOfLink;
        for (const history::RecordedRow& row : *rows) {
            list.appendFilledRow(row.cells);
            // Only posts say the keyword.
            if (postTemplate)
                keywordOfLink.try_emplace(row.cells[results::kLinkColumn], row.keyword);
        }
        // Stays true only while every file asked for was written. Each writeFile stands to the
        // left of "&& written", or in a variable of its own, so one failure does not keep the
        // later files from being tried.
        bool written = true;
        // The items written as posts or links are remembered as posted.
        bool postedWritten = false;
        if (!linksFile.empty()) {
            const bool linksWritten = writeFile(linksFile, listtools::linkExportText(list), rows->size(), "rows");
            postedWritten = linksWritten;
            written = linksWritten && written;
        }
        if (!csvFile.empty())
            written =
                writeFile(csvFile, listtools::tableCsv(list, csvEncoding.encoding()), rows->size(), "rows") && written;
        if (!jsonFile.empty())
            written = writeFile(jsonFile, listtools::tableJson(list), rows->size(), "rows") && written;
        // The template is present exactly when --posts was given, so it serves as the test for the
        // option. The posts share --encoding with the CSV file.
        if (postTemplate) {
            const std::string posts = posts::postsOfRows(
                list, {}, *postTemplate, [&](const std::string& link) { return keywordOfLink[link]; },
                posts::postDate(std::time(nullptr)), posts::fileLineEnds());
            const bool postsWritten =
                writeFile(postsFile, posts::postsFileBytes(posts, csvEncoding.encoding()), rows->size(), "rows");
            postedWritten = postsWritten || postedWritten;
            written = postsWritten && written;
        }
        // Marking happens after the writing and only if links or posts were written; CSV and JSON
        // alone leave the items unmarked. If the marking fails, a file that could not be written
        // outranks it: the status is then kExitUsage, otherwise kExitHistoryFailed.
        if (postedWritten && !store.markPosted(distinctLinks(list), history::PostedHow::Exported, history::nowMs())) {
            std::cerr << "kestrava-collect history: a write to the history failed: " << store.lastError() << "\n";
            return written ? kExitHistoryFailed : kExitUsage;
        }
        // The table is the output of last resort, printed when no file option was given.
        if (linksFile.empty() && csvFile.empty() && jsonFile.empty() && postsFile.empty())
            printBytes(alignedTable(list, encoding));
        return written ? kExitDone : kExitUsage;
    }
    if (*diff) {
        // The runs are looked up in the order typed, so when both are wrong the message names
        // RUN_A.
        const auto runBefore = recordedRun(store, before, message);
        if (!runBefore)
            return failure(message);
        const auto runAfter = recordedRun(store, after, message);
        if (!runAfter)
            return failure(message);
        // A run whose every page failed holds nothing to compare: its items are not gone.
        const std::optional<std::int64_t> failed = history::failedRunAmong(store, *runBefore, *runAfter);
        // An empty answer is a failed read, 0 means neither run failed, and any other value is the
        // number of the failed run.
        if (!failed)
            return failure("cannot read the history: " + store.lastError());
        if (*failed != 0) {
            std::cerr << "kestrava-collect history: run " << *failed
                      << " failed (every page it asked failed): there is nothing to compare\n";
            return kExitAllFailed;
        }
        // The runs are read row by row, never held whole.
        const auto rowsOf = [&store](std::int64_t run) -> history::RowSource {
            // The inner function holds the run number by value, because it is called after rowsOf
            // has returned. The store is held by reference and outlives both sources.
            return [&store, run](const std::function<void(const history::RecordedRow&)>& take) {
                return store.forEachRow(run, take);
            };
        };
        // For a file the differences are collected first, though the rows are streamed: the
        // message needs their count, and a read that fails midway leaves the file untouched.
        if (!diffCsvFile.empty()) {
            std::vector<history::DiffLine> lines;
            if (!history::diffRunsStreamed(rowsOf(*runBefore), rowsOf(*runAfter),
                                           [&lines](history::DiffLine line) { lines.push_back(std::move(line)); }))
                return failure("cannot read the history: " + store.lastError());
            return writeFile(diffCsvFile, history::diffCsv(lines, diffEncoding.encoding()), lines.size(), "lines")
                       ? kExitDone
                       : kExitUsage;
        }
        DiffPrinter printer(encoding);
        const bool read = history::diffRunsStreamed(rowsOf(*runBefore), rowsOf(*runAfter),
                                                    [&printer](history::DiffLine line) { printer.add(line); });
        // Flushed before the result is checked, so the lines found before a failed read are shown
        // ahead of its message. In contrast to the CSV file, part of a diff may already be printed
        // when the status tells of a failure.
        printer.flush();
        if (!read)
            return failure("cannot read the history: " + store.lastError());
        return kExitDone;
    }
    if (*posted) {
        const auto items = store.posted();
        if (!items)
            return failure("cannot read the history: " + store.lastError());
        if (!postedCsvFile.empty())
            return writeFile(postedCsvFile, postedCsv(*items, postedEncoding.encoding()), items->size(), "items")
                       ? kExitDone
                       : kExitUsage;
        printBytes(postedTable(*items, encoding));
        return kExitDone;
    }
    // Reached when no subcommand was given, since each of the three branches above returns.
    const auto runs = store.runs();
    if (!runs)
        return failure("cannot read the history: " + store.lastError());
    printBytes(runTable(*runs, encoding));
    return kExitDone;
}

} // namespace cli
