// kestrava-collect run as a program, from a temporary program directory, against the sample
// platform on a loopback port.
#include <signal.h>
#include <stdlib.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <optional>
#include <regex>
#include <utility>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "ProgramRun.h"
#include "SampleCatalog.h"
#include "SamplePlatform.h"
#include "cli/TerminalText.h"
#include "collector/CollectionRun.h"
#include "listtools/Filters.h"
#include "listtools/LinkExport.h"
#include "listtools/SpreadsheetCell.h"
#include "listtools/TableExport.h"
#include "os/Version.h"
#include "os/WholeFile.h"
#include "results/RowStore.h"
#include "results/HeadlessWindow.h"
#include "support/HostileTitles.h"
#include "support/RecordingServer.h"
#include "support/TempDir.h"
#include "support/WorkbookReader.h"
#include "support/ResultPage.h"
#include "text/Codepage.h"

namespace {

namespace fs = std::filesystem;
using clitest::ProgramCopy;
using clitest::ProgramResult;
using clitest::runProgram;
using results::Box;

// Runs the sample platform on a loopback port for the life of the object and keeps the port it
// got. Declare it before starting a program against base(), and check up() first. Requests pile up
// in the one server object, so a test that counts them makes a new Platform for the run it counts,
// or works out which part of the list belongs to which run.
class Platform {
public:
    // Defaults to a faultless platform with 3 result pages and no delay, so a run for two keywords
    // asks 2 x 3 = 6 pages. Faults, page counts and delays are fixed here, before the server
    // starts; nothing in this class changes them afterwards.
    explicit Platform(sampleplatform::Fault fault = sampleplatform::Fault::None, int pages = 3, int delayMs = 0) {
        sampleplatform::Options options;
        // Port 0 asks the system for a free port, so tests running at the same time do not
        // collide. The number actually bound is known only from what start() returns, which is why
        // m_port keeps that and not this option.
        options.port = 0;
        options.pages = pages;
        options.fault = fault;
        options.delayMs = delayMs;
        m_port = m_platform.start(options);
    }
    // Reads the port from start(): zero or less counts as not started, and m_port begins at -1.
    // Tests assert this before using base(), which would otherwise build an address with a useless
    // port, and a run against it would fail for the wrong reason.
    bool up() const { return m_port > 0; }
    // Ends without a slash. The tests pass this same address as the search base and, where they
    // need one, as the keyword base, so one server records both kinds of request in one order.
    std::string base() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    sampleplatform::SamplePlatform& server() { return m_platform; }

    /// Request targets in order, without the time stamp (the one part that differs per run).
    std::vector<std::string> targets() const {
        std::vector<std::string> targets;
        for (const sampleplatform::RecordedRequest& request : m_platform.requests()) {
            const std::size_t stamp = request.target.find("&t=");
            // Cuts at the stamp and drops whatever follows it as well. If there is no stamp, find
            // gives npos and substr keeps the whole target. Two runs of the same search therefore
            // compare equal although they were made at different times.
            targets.push_back(request.target.substr(0, stamp));
        }
        return targets;
    }

private:
    sampleplatform::SamplePlatform m_platform;
    int m_port = -1;
};

// The list the core collects for the same boxes, with no front end at all: the window's initial
// contents but for the keywords, the filter keywords and `otherBoxes`.
void collectInProcess(results::RowStore& rows, const std::string& base, const std::string& keywordsGbk,
                      const std::string& filterKeywords = {},
                      const std::vector<std::pair<Box, std::string>>& otherBoxes = {}) {
    // The in-process run gets a folder of its own, so it neither reads nor changes the data folder
    // of the program copy it is compared with.
    testsupport::TempDir dir;
    results::HeadlessWindow window;
    window.setBoxText(Box::SearchKeywords, keywordsGbk);
    window.setBoxText(Box::FilterKeywords, filterKeywords);
    // Applied after the keyword boxes, so an entry here replaces what an earlier line put into the
    // same box. An empty text is set as well; that is how a test asks for an emptied box instead
    // of the window's initial contents.
    for (const auto& [box, text] : otherBoxes)
        window.setBoxText(box, text);
    // State and snapshot are handed to the run and are declared outside its block, so they outlive
    // it. The block ends the run object before the window's rows are read below.
    collector::CollectorState state;
    results::ColumnSnapshot snapshot;
    {
        collector::CollectionRun run(window, state, snapshot, dir.path(), base);
        run.start();
        // A fatal assertion returns from this function alone, and it needs a void function, which
        // is why the rows come back through a parameter. After a failure here the caller goes on
        // with no rows added, so its later comparisons may fail too; look at this message first.
        ASSERT_TRUE(clitest::waitUntil([&] { return !run.running(); })) << "the in-process run did not end";
    }
    for (int row = 0; row < window.rows().rowCount(); ++row)
        rows.appendFilledRow(*window.rows().sharedRow(row));
}

// Gives a marker instead of an empty string when the file cannot be read, so a comparison with ""
// still tells an empty output from one that was not written. Text parsed as JSON throws on the
// marker, which fails the test as well.
std::string fileText(const fs::path& path) {
    return os::readWholeFile(path).value_or("<missing>");
}

// Finds the first place where the label stands in the whole error text and reads the number right
// after it; atoi skips the padding blanks, so "rows kept:      42" gives 42. An absent label gives
// -1, but a label followed by no digits gives 0. Labels must therefore be spelled closely enough,
// with bracket or trailing blank, not to match an earlier line.
int summaryNumber(const std::string& err, const std::string& label) {
    const std::size_t at = err.find(label);
    if (at == std::string::npos)
        return -1;
    return std::atoi(err.c_str() + at + label.size());
}

// Three collections, two by the program and one in process, ask the same platform, so the
// comparison needs it to answer the same search the same way again. The expected bytes come from
// the export functions themselves: the test is about which rows arrive and how they are encoded,
// not about the export format.
TEST(CollectCommand, OutputsHoldExactlyTheRowsTheCoreCollects) {
    Platform platform;
    ASSERT_TRUE(platform.up());
    ProgramCopy program;
    const fs::path links = program.directory / "links.txt";
    const fs::path csv = program.directory / "rows.csv";
    const fs::path gbkCsv = program.directory / "rows-gbk.csv";
    const fs::path json = program.directory / "rows.json";

    const ProgramResult result =
        runProgram(program.executable, {"--search-base", platform.base(), "男装", "女装", "--links", links.string(),
                                        "--csv", csv.string(), "--json", json.string()});
    // A second run, as one run takes a single --encoding and the first one leaves it at its
    // default, which must give UTF-8 with a byte-order mark.
    const ProgramResult gbkResult = runProgram(program.executable, {"--search-base", platform.base(), "男装", "女装",
                                                                    "--csv", gbkCsv.string(), "--encoding", "gbk"});
    results::RowStore expected;
    // Keywords go into the box as GBK, one per line with CR LF between them, where the program got
    // them as two UTF-8 arguments.
    collectInProcess(expected, platform.base(), text::gbk("男装\r\n女装"));

    ASSERT_EQ(result.exitCode, 0) << result.err;
    ASSERT_EQ(gbkResult.exitCode, 0) << gbkResult.err;
    // Keeps the comparisons below from passing on empty or nearly empty lists.
    ASSERT_GT(expected.rowCount(), 40);
    EXPECT_EQ(fileText(links), listtools::linkExportText(expected));
    EXPECT_EQ(fileText(csv), listtools::tableCsv(expected, listtools::TableEncoding::Utf8WithBom));
    EXPECT_EQ(fileText(gbkCsv), listtools::tableCsv(expected, listtools::TableEncoding::Gbk));
    EXPECT_EQ(fileText(json), listtools::tableJson(expected));
    // With files asked for, standard output stays empty; the summary counts the kept rows.
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(summaryNumber(result.err, "rows kept:"), expected.rowCount());
    // Two keywords times the platform's 3 pages. The second program run does not count here, as
    // the number comes from the first run's own summary.
    EXPECT_EQ(summaryNumber(result.err, "pages asked for:"), 6);
    EXPECT_NE(result.err.find("全部关键词采集完成！"), std::string::npos);
}

TEST(CollectCommand, WithoutOutputFilesTheTableGoesToStandardOutput) {
    Platform platform;
    ASSERT_TRUE(platform.up());
    ProgramCopy program;
    const ProgramResult result = runProgram(program.executable, {"--search-base", platform.base(), "男装"});
    results::RowStore expected;
    collectInProcess(expected, platform.base(), text::gbk("男装"));

    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::vector<std::string> lines;
    // Takes a line for each newline found; text after the last newline would be dropped, so a
    // table whose last line is not ended comes out one line short at the count below.
    for (std::size_t from = 0, end; (end = result.out.find('\n', from)) != std::string::npos; from = end + 1)
        lines.push_back(result.out.substr(from, end - from));
    // One line more than the rows, for the heading.
    ASSERT_EQ(static_cast<int>(lines.size()), expected.rowCount() + 1);
    EXPECT_EQ(lines[0].rfind("序号", 0), 0u);
    // Every link starts in the same column, and each line carries its row's title and link.
    const std::size_t linkColumn = lines[0].find("链接");
    for (int row = 0; row < expected.rowCount(); ++row) {
        const std::string& line = lines[static_cast<std::size_t>(row) + 1];
        // The store holds its cells in GBK and the program prints UTF-8, so the cell is converted
        // before it is looked for.
        const std::string link = text::gbkToUtf8(expected.cellText(row, results::kLinkColumn));
        ASSERT_TRUE(line.ends_with(link)) << line;
        // What stands before the link must be as wide as what stands before the link heading. The
        // link is the last thing on its line, so cutting its length off the end leaves exactly
        // that part, whatever the title contains.
        EXPECT_EQ(cli::displayWidth(line.substr(0, line.size() - link.size())),
                  cli::displayWidth(lines[0].substr(0, linkColumn)))
            << line;
        EXPECT_NE(line.find(text::gbkToUtf8(expected.cellText(row, results::kTitleColumn))), std::string::npos);
    }
}

// One run with the keywords as arguments sets the expected requests, and the other ways of giving
// keywords must produce the same list in the same order. Comparing targets and not rows also
// catches a stray mark, carriage return or blank line that slipped into a keyword, since it would
// show up in q.
TEST(CollectCommand, KeywordsFromAFileInEitherEncodingOrFromStandardInputAskTheSameRequests) {
    struct Case {
        const char* name;
        bool useStdin;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"UTF-8 file, LF", false, "男装\n女 装\n"},
        {"UTF-8 file with byte-order mark, CR LF", false, "\xEF\xBB\xBF男装\r\n女 装\r\n"},
        {"GBK file, blank line skipped", false, text::gbk("男装\r\n\r\n女 装")},
        {"standard input", true, "男装\n女 装\n"},
    };
    Platform reference;
    ASSERT_TRUE(reference.up());
    ProgramCopy program;
    ASSERT_EQ(runProgram(program.executable, {"--search-base", reference.base(), "--pages", "2", "男装", "女 装",
                                              "--json", (program.directory / "a.json").string()})
                  .exitCode,
              0);
    // Targets hold no host or port, so the list from this platform can be compared with those of
    // the platforms started below on other ports.
    const std::vector<std::string> expected = reference.targets();
    // Two keywords with --pages 2 make 4 requests: indexes 0 and 1 are the first keyword's pages,
    // 2 and 3 the second's.
    ASSERT_EQ(expected.size(), 4u);
    // The second keyword has a blank inside it. It must stay one keyword and reach the address as
    // UTF-8 with the blank as %20, not as a plus sign.
    EXPECT_NE(expected[2].find("q=%E5%A5%B3%20%E8%A3%85&"), std::string::npos);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new server for each case, so that targets() holds this run's requests and nothing from
        // the case before.
        Platform platform;
        ASSERT_TRUE(platform.up());
        const fs::path file = program.directory / "keywords.txt";
        // Written again for each case, replacing the last one's bytes. The standard input case
        // writes it too but does not name it; its keywords arrive through the pipe.
        ASSERT_TRUE(os::writeWholeFile(file, c.bytes));
        std::vector<std::string> arguments = {
            "--search-base", platform.base(), "--pages", "2", "--json", (program.directory / "b.json").string()};
        if (c.useStdin) {
            arguments.push_back("-");
        } else {
            arguments.push_back("--keywords");
            arguments.push_back(file.string());
        }
        const ProgramResult result = runProgram(program.executable, arguments, c.useStdin ? c.bytes : "");
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(platform.targets(), expected);
    }
}

// Each bad argument list must end in status 2 with a message that names the trouble, before the
// platform hears anything. The cases share one program folder, so a file left by one of them would
// also be noticed in the cases after it.
TEST(CollectCommand, BadOptionsAndFilesEndWithStatus2BeforeAnyRequest) {
    ProgramCopy program;
    const fs::path folder = program.directory / "out";
    fs::create_directory(folder);
    // A folder with the name of an output file. The name exists, so a check for the parent folder
    // alone would let it through and the failure would come after the search.
    fs::create_directory(folder / "taken.csv");
    const std::string missingFolder = (program.directory / "gone" / "rows.csv").string();
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        const char* message;
    };
    // The message is a part that must occur in the error text, not the whole of it, so wording
    // around it may change. The last case expects the full sentence because it must show that the
    // option-like argument was taken as the file's name.
    const std::vector<Case> cases = {
        {"unknown option", {"--frobnicate", "男装"}, "--frobnicate"},
        {"no keywords", {}, "no search keywords"},
        {"missing keyword file", {"--keywords", (program.directory / "none.txt").string()}, "keyword file"},
        {"missing filter keyword file",
         {"--filter-keywords", (program.directory / "none.ini").string(), "男装"},
         "filter keyword file"},
        {"csv into a missing folder", {"--csv", missingFolder, "男装"}, "does not exist"},
        {"json onto a folder", {"--json", (folder / "taken.csv").string(), "男装"}, "is a folder"},
        {"links into a missing folder", {"--links", missingFolder, "男装"}, "does not exist"},
        {"range without colon", {"--commission", "5", "男装"}, "LO:HI"},
        {"unknown encoding", {"--encoding", "latin1", "男装"}, "latin1"},
        {"unknown shop", {"--shop", "market", "男装"}, "market"},
        {"two filter keyword sources",
         {"--no-filter-keywords", "--fetch-filter-keywords", "男装"},
         "cannot be given together"},
        {"lower bound above the upper", {"--commission", "50:5", "男装"}, "is above"},
        {"pages not a number", {"--pages", "abc", "男装"}, "--pages: expected a whole number"},
        {"two outputs to standard output", {"--csv", "-", "--json", "-", "男装"}, "standard output"},
        {"search base without scheme", {"--search-base", "127.0.0.1:1", "男装"}, "--search-base"},
        // An empty file name written with '=' names no file, and takes no other argument as one.
        {"empty keyword file name", {"--keywords=", "男装"}, "--keywords: expected a file name"},
        {"empty filter keyword file name", {"--filter-keywords=", "男装"}, "--filter-keywords: expected a file name"},
        {"empty settings file name", {"--settings=", "男装"}, "--settings: expected a file name"},
        {"empty links file name", {"--links=", "男装"}, "--links: expected a file name"},
        {"empty csv file name", {"--csv=", "男装"}, "--csv: expected a file name"},
        {"empty workbook file name", {"--xlsx=", "男装"}, "--xlsx: expected a file name"},
        {"empty json file name", {"--json=", "男装"}, "--json: expected a file name"},
        // The value of an option written without '=' is the next argument, whatever it looks like.
        {"keyword file named as an option",
         {"--keywords", "--price-high=", "男装"},
         "cannot read the keyword file --price-high=: there is no such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Platform platform;
        ASSERT_TRUE(platform.up());
        // Both bases point at the loopback platform even in cases that fetch nothing. A request
        // made in spite of the error then lands in the recorded list, where the check below sees
        // it, and does not leave the machine.
        std::vector<std::string> arguments = {"--search-base", platform.base(), "--keyword-base", platform.base()};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const ProgramResult result = runProgram(program.executable, arguments);
        EXPECT_EQ(result.exitCode, 2) << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_TRUE(platform.server().requests().empty());
        // The run must end before it writes this file beside the program. The u8 literal makes the
        // path from UTF-8 whatever the narrow encoding is.
        EXPECT_FALSE(fs::exists(program.directory / fs::path(u8"高佣搜索关键词.txt")));
    }
}

// Gives --option= followed by --csv, so a parser that took the next argument as the value would
// swallow --csv and leave the file name behind as a keyword. The requests show whether that
// happened: they must all be for the one keyword and carry the empty box.
TEST(CollectCommand, ACriterionWrittenWithNothingAfterTheEqualsSignIsAnEmptyBoxAndTakesNoOtherArgument) {
    struct Case {
        const char* option;
        Box box;
        const char* queryKey; // the search address's key for the box; none for a box read by the run itself
    };
    const std::vector<Case> cases = {
        {"--rate-low", Box::RateLow, "startTkRate"},
        {"--rate-high", Box::RateHigh, "endTkRate"},
        {"--monthly-sales", Box::MonthlySales, "startBiz30day"},
        {"--price-low", Box::PriceLow, "startPrice"},
        {"--price-high", Box::PriceHigh, "endPrice"},
        {"--pages", Box::PagesPerKeyword, nullptr}, // empty: the first page only
        {"--days-left", Box::DaysLeft, nullptr},    // empty: no least number of days
    };
    ProgramCopy program;
    const fs::path csv = program.directory / "rows.csv";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        // The program copy is shared, so last case's file has to go; otherwise a run that wrote
        // nothing could still match it.
        fs::remove(csv);
        Platform platform;
        ASSERT_TRUE(platform.up());
        // The --csv after the empty value is an option still, and its file name no keyword.
        const ProgramResult result =
            runProgram(program.executable,
                       {"--search-base", platform.base(), "男装", std::string(c.option) + "=", "--csv", csv.string()});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        // Read before the in-process collection, which asks the same platform. Taken later it
        // would hold both runs' requests.
        const std::vector<std::string> asked = platform.targets();
        results::RowStore expected;
        collectInProcess(expected, platform.base(), text::gbk("男装"), {}, {{c.box, ""}});

        // The requests of the core with that box empty, for the one keyword.
        const std::vector<std::string> all = platform.targets();
        ASSERT_FALSE(asked.empty());
        // The list now holds the program's requests followed by the core's. If the program asked 3
        // pages the total must be 6, and the second 3 must equal the first 3. Emptying the page
        // box makes each half shorter, but the rule stays the same.
        ASSERT_EQ(all.size(), 2 * asked.size());
        EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(asked.size()), all.end()), asked);
        for (const std::string& target : asked) {
            // The keyword's UTF-8 bytes, percent-encoded, with the ampersand closing them: a
            // keyword that merely begins this way does not match.
            EXPECT_NE(target.find("?q=%E7%94%B7%E8%A3%85&"), std::string::npos) << target;
            if (c.queryKey != nullptr) {
                // An empty value is recognised by the ampersand right after the equals sign. One
                // is added to the end because the key may be the last one left once the time stamp
                // is cut off.
                EXPECT_NE((target + "&").find("&" + std::string(c.queryKey) + "=&"), std::string::npos) << target;
            }
        }
        ASSERT_GT(expected.rowCount(), 0);
        EXPECT_EQ(fileText(csv), listtools::tableCsv(expected, listtools::TableEncoding::Utf8WithBom));
    }
}

// Lets only the owner into a folder that the unprivileged runs must read or must not write.
void setMode(const fs::path& path, fs::perms mode) {
    // Sets exactly these bits and clears the others. Adding to the present ones would not take
    // write permission away.
    fs::permissions(path, mode, fs::perm_options::replace);
}
// Mode 0555: everyone may list and enter the folder, but no file can be created, renamed or
// removed in it. A privileged user is not held back by these bits, so tests relying on them also
// ask for an unprivileged run.
constexpr fs::perms kReadOnlyFolder = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
// Mode 0755: the owner may write again, others may still read and enter.
constexpr fs::perms kOpenFolder = kReadOnlyFolder | fs::perms::owner_write;

// Each way of being unreadable must be told apart from an empty or absent list and stop the run
// with status 2. The case prepares its own folder first and only then supplies the arguments, as
// both these and the expected message contain the temporary path.
TEST(CollectCommand, FilesThatCannotBeReadEndWithStatus2NamingThemBeforeAnyRequest) {
    struct Case {
        const char* name;
        // Prepares the program's folder; answers the arguments and the path the message names.
        std::function<std::pair<std::vector<std::string>, std::string>(const fs::path& directory)> prepare;
        // Gives the run a folder as its standard input. Opening one works, but reading it gives an
        // error, and that must not pass for an input without keywords.
        bool standardInputIsAFolder = false;
        // Needed where permission bits cause the failure: a test run as root would read the file
        // all the same.
        bool unprivileged = false;
    };
    // Relative, and joined to the program folder inside the cases. Those lambdas hold it by
    // reference, so it has to stay in scope as long as the case list does.
    const fs::path storedFile = fs::path("data") / "filtration.ini";
    const std::vector<Case> cases = {
        {"keyword file is a folder",
         [](const fs::path& directory) {
             fs::create_directory(directory / "words");
             return std::pair{std::vector<std::string>{"--keywords", (directory / "words").string()},
                              "cannot read the keyword file " + (directory / "words").string()};
         }},
        {"keyword file gives a read error",
         [](const fs::path&) {
             // On Linux this file opens without trouble, but a read from its start fails, as
             // nothing is mapped at address 0. It therefore reaches the error on reading, where
             // the folder case and the permission case may already stop at opening.
             return std::pair{std::vector<std::string>{"--keywords", "/proc/self/mem"},
                              std::string("cannot read the keyword file /proc/self/mem")};
         }},
        {"keyword file without read permission",
         [](const fs::path& directory) {
             os::writeWholeFile(directory / "words.txt", "男装\n");
             // Done after the writing, which would otherwise be refused too when the test itself
             // runs without privileges.
             setMode(directory / "words.txt", fs::perms::none);
             return std::pair{std::vector<std::string>{"--keywords", (directory / "words.txt").string()},
                              "cannot read the keyword file " + (directory / "words.txt").string()};
         },
         false, true},
        {"other filter keyword file is a folder",
         [](const fs::path& directory) {
             fs::create_directory(directory / "filters");
             return std::pair{std::vector<std::string>{"--filter-keywords", (directory / "filters").string(), "男装"},
                              "cannot read the filter keyword file " + (directory / "filters").string()};
         }},
        {"stored filter keyword file is a folder",
         [&](const fs::path& directory) {
             fs::create_directory(directory / storedFile);
             return std::pair{std::vector<std::string>{"男装"},
                              "cannot read the filter keyword file " + (directory / storedFile).string()};
         }},
        {"stored filter keyword file is a folder, with a fetch",
         [&](const fs::path& directory) {
             // Even with a fetch that would replace the list, the stored file must be found
             // unreadable first: the test below allows no request at all, not even the one for the
             // list.
             fs::create_directory(directory / storedFile);
             return std::pair{std::vector<std::string>{"--fetch-filter-keywords", "男装"},
                              "cannot read the filter keyword file " + (directory / storedFile).string()};
         }},
        {"standard input is a folder",
         [](const fs::path&) {
             return std::pair{std::vector<std::string>{"-"},
                              std::string("cannot read the keywords from standard input")};
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Platform platform;
        ASSERT_TRUE(platform.up());
        ProgramCopy program;
        // Others must be able to enter the folder and start the copy in it, or the unprivileged
        // run would fail before it came to the file in question.
        setMode(program.directory, kOpenFolder);
        // Runs after the copy exists and before the program starts, since the cases create their
        // files and folders inside the copy's directory.
        const auto [caseArguments, message] = c.prepare(program.directory);
        std::vector<std::string> arguments = {"--search-base", platform.base(), "--keyword-base", platform.base()};
        arguments.insert(arguments.end(), caseArguments.begin(), caseArguments.end());
        clitest::RunSettings settings;
        if (c.standardInputIsAFolder)
            settings.inputPath = program.directory / "data";
        settings.unprivileged = c.unprivileged;
        const ProgramResult result = runProgram(program.executable, arguments, settings);
        EXPECT_EQ(result.exitCode, 2) << result.err;
        EXPECT_NE(result.err.find(message), std::string::npos) << result.err;
        EXPECT_TRUE(platform.server().requests().empty());
        EXPECT_FALSE(fs::exists(program.directory / fs::path(u8"高佣搜索关键词.txt")));
    }
}

// Covers an installed program that can find or make no folder for its files. It must stop with
// status 2 and must not fall back on the folder it was started from.
TEST(CollectCommand, WithoutAUserFolderTheProgramEndsWithStatus2BeforeAnyRequest) {
    struct Case {
        const char* name;
        bool blockedByAFile; // otherwise the environment names no folder
        const char* message;
    };
    const std::vector<Case> cases = {
        {"a file where the folder should go", true, "cannot create the folder "},
        {"no HOME and no XDG_DATA_HOME", false, "no folder for the program's files"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Platform platform;
        ASSERT_TRUE(platform.up());
        // Without data/ beside it the program is an installed one and wants its own folder.
        ProgramCopy program;
        // Removes the folder only while it is empty, so nothing may be stored in it before this
        // line.
        fs::remove(program.directory / "data");
        const fs::path blocking = program.directory / "blocking-file";
        ASSERT_TRUE(os::writeWholeFile(blocking, "x"));
        clitest::RunSettings settings;
        // An empty optional takes the variable out of the run's environment. HOME is taken out in
        // both cases, so a failure with XDG_DATA_HOME cannot be hidden by a second choice. In the
        // first case that variable names an ordinary file, beneath which no folder can be made.
        settings.environment = {{"XDG_DATA_HOME", c.blockedByAFile ? std::optional(blocking.string()) : std::nullopt},
                                {"HOME", std::nullopt}};
        const ProgramResult result =
            runProgram(program.executable, {"--search-base", platform.base(), "男装"}, settings);
        EXPECT_EQ(result.exitCode, 2) << result.err;
        // In the first case the message must give the full folder wanted, kestrava/data under the
        // blocking file, so the user sees which path is in the way.
        const std::string expected =
            c.blockedByAFile ? c.message + (blocking / "kestrava" / "data").string() : std::string(c.message);
        EXPECT_NE(result.err.find(expected), std::string::npos) << result.err;
        EXPECT_TRUE(platform.server().requests().empty());
        // Nothing was written beside the program instead.
        EXPECT_FALSE(fs::exists(program.directory / fs::path(u8"高佣搜索关键词.txt")));
        // The file in the way must keep its contents; making room by replacing it would destroy
        // something of the user's.
        EXPECT_EQ(fileText(blocking), "x");
    }
}

// The fetch succeeds and the storing fails. The run must then end without searching and leave the
// earlier list as it was, not go on with a list that the next run would not have.
TEST(CollectCommand, AFetchedListThatCannotBeStoredEndsWithStatus2BeforeTheSearch) {
    Platform platform;
    ASSERT_TRUE(platform.up());
    ProgramCopy program;
    const fs::path stored = program.directory / "data" / "filtration.ini";
    // Must come before the folder is closed to writing.
    ASSERT_TRUE(os::writeWholeFile(stored, "old"));
    // The stored list can be read, but nothing new can be written into data/.
    setMode(program.directory, kOpenFolder);
    // Closing the folder and not the file also stops a writer that makes a new file beside the old
    // one and renames it into place.
    setMode(program.directory / "data", kReadOnlyFolder);
    clitest::RunSettings settings;
    settings.unprivileged = true;
    const ProgramResult result = runProgram(
        program.executable,
        {"--search-base", platform.base(), "--keyword-base", platform.base(), "--fetch-filter-keywords", "男装"},
        settings);
    // Opened again before the first assertion that could leave the test, so the temporary folder
    // can be removed whatever the outcome.
    setMode(program.directory / "data", kOpenFolder);

    EXPECT_EQ(result.exitCode, 2) << result.err;
    EXPECT_NE(result.err.find("获取过滤关键词完成，但未能保存！"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("cannot write the filter keyword file " + stored.string()), std::string::npos)
        << result.err;
    const std::vector<sampleplatform::RecordedRequest> requests = platform.server().requests();
    // Exactly the request for the list: a second one would mean that the search had begun.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/keywords/guolv.txt");
    EXPECT_EQ(fileText(stored), "old");
    // The folder holds the stored list and nothing else, so the failed write left no partial or
    // temporary file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(program.directory / "data"), fs::directory_iterator()), 1);
}

// Titles from the platform and the user's own keyword are both untrusted text. Each output has its
// own rule for them: the terminal gets a question mark for a control character, CSV an apostrophe
// before a title that could run as a formula, the workbook typed cells, and JSON the title as it
// is.
TEST(CollectCommand, HostileTitlesReachNoOutputAsAFormulaOrAnEscapeSequence) {
    // The first page carries the hostile items and any later page is empty, so the rows come in
    // the order of hostileItems(), which the index comparisons below rely on.
    testsupport::RecordingServer platform([](const httplib::Request& request, httplib::Response& response) {
        response.set_header("Connection", "close");
        response.set_content(request.get_param_value("toPage") == "1" ? testsupport::hostileResultPage()
                                                                      : testsupport::resultPageOf({}, -1),
                             "application/json");
    });
    const std::vector<testsupport::HostileItem>& items = testsupport::hostileItems();
    ProgramCopy program;
    // The keyword, which the status texts repeat, tries the terminal's title as well.
    const std::string keyword = "男装\x1b]0;pwned\x07";

    // The table on standard output and the status texts on standard error.
    const ProgramResult shown = runProgram(program.executable, {"--search-base", platform.baseUrl(), keyword});
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    // Checks both streams for ESC, BEL and the two UTF-8 bytes of U+009B, a single character that
    // some terminals take as ESC [.
    for (const std::string* stream : {&shown.out, &shown.err})
        for (const std::string control : {"\x1b", "\x07", "\xC2\x9B"})
            EXPECT_EQ(stream->find(control), std::string::npos) << *stream;
    EXPECT_NE(shown.err.find("男装?]0;pwned?"), std::string::npos) << shown.err;
    EXPECT_NE(shown.out.find("?[2J清屏"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("?]0;pwned?标题"), std::string::npos) << shown.out;
    // The table is not a spreadsheet, so a formula-like title is shown there without the
    // apostrophe that CSV adds.
    EXPECT_NE(shown.out.find("=cmd|' /C calc'!A0"), std::string::npos) << shown.out;

    // Every file output.
    const fs::path csv = program.directory / "t.csv";
    const fs::path xlsx = program.directory / "t.xlsx";
    const fs::path json = program.directory / "t.json";
    const fs::path links = program.directory / "t.txt";
    const ProgramResult written =
        runProgram(program.executable, {"--search-base", platform.baseUrl(), "男装", "--csv", csv.string(), "--xlsx",
                                        xlsx.string(), "--json", json.string(), "--links", links.string()});
    ASSERT_EQ(written.exitCode, 0) << written.err;
    EXPECT_NE(written.err.find("wrote 10 rows to " + xlsx.string()), std::string::npos) << written.err;

    const std::string csvText = os::readWholeFile(csv).value_or("");
    // A file that cannot be read is parsed as null, whose size is 0, so the size check below fails
    // cleanly and no exception is thrown.
    const nlohmann::json rows = nlohmann::json::parse(os::readWholeFile(json).value_or("null"));
    const std::optional<std::string> book = testsupport::readWorkbookAsJson(xlsx);
    ASSERT_TRUE(book);
    const nlohmann::json sheet = nlohmann::json::parse(*book);
    ASSERT_EQ(rows.size(), items.size());
    // The sheet has a heading row before the items, so item i is found at row i + 1, while in JSON
    // it is at index i.
    ASSERT_EQ(sheet["rows"].size(), items.size() + 1);
    EXPECT_EQ(sheet["freeze"], "A2");
    // Ten columns, A to J, and eleven lines: the heading and the 10 items. The number changes with
    // the list of hostile items, as does the count of written rows checked above.
    EXPECT_EQ(sheet["autofilter"], "A1:J11");
    std::string expectedLinks;
    for (std::size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(items[i].what);
        const std::string title = items[i].shownTitle;
        const bool formula = listtools::couldRunAsFormula(title);
        // Anchored at the line break and the row number, so the title must start its cell. A
        // formula-like first title is looked for as line break, 1, comma, apostrophe, title,
        // comma; any other one without the apostrophe.
        EXPECT_NE(csvText.find("\r\n" + std::to_string(i + 1) + "," + (formula ? "'" : "") + title + ","),
                  std::string::npos);
        EXPECT_EQ(rows[i]["商品标题"], title);
        // Row i + 1 passes over the heading, and cell 1 is the title, after the row number in cell
        // 0.
        const nlohmann::json& cell = sheet["rows"][i + 1][1];
        // A title that is a plain number is stored as the number -5 and not as text. The others
        // must be of type s, so that a title beginning with an equals sign is a string cell and no
        // formula, and they carry no hyperlink.
        if (title == "-5")
            EXPECT_EQ(cell, (nlohmann::json{{"type", "n"}, {"value", -5}, {"bold", false}, {"link", nullptr}}));
        else
            EXPECT_EQ(cell, (nlohmann::json{{"type", "s"},
                                            {"value", testsupport::workbookStoredText(title)},
                                            {"bold", false},
                                            {"link", nullptr}}));
        expectedLinks += std::string(items[i].link) + "\r\n";
    }
    EXPECT_EQ(csvText.find('\x1b') != std::string::npos, true); // CSV carries the text itself
    EXPECT_EQ(os::readWholeFile(links), expectedLinks);
}

// Writes the same rows once to standard output and once to a file by two runs with equal settings,
// and requires the same result. Any message that strayed onto standard output would make the two
// differ.
TEST(CollectCommand, AnOutputNamedDashGoesToStandardOutputAndEveryMessageToStandardError) {
    struct Case {
        const char* option;
        bool workbook;
    };
    const std::vector<Case> cases = {{"--csv", false}, {"--json", false}, {"--links", false}, {"--xlsx", true}};
    Platform platform;
    ASSERT_TRUE(platform.up());
    ProgramCopy program;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        // openpyxl reads a workbook only under its own extension.
        const fs::path file = program.directory / (c.workbook ? "rows.xlsx" : "rows.out");
        // The same rows into a file, in the same run, as the file form writes them.
        const ProgramResult result = runProgram(program.executable, {"--search-base", platform.base(), "-p", "2",
                                                                     "男装", c.option, "-", "--encoding", "gbk",
                                                                     c.workbook                         ? "--json"
                                                                     : c.option == std::string("--csv") ? "--links"
                                                                                                        : "--csv",
                                                                     (program.directory / "other.out").string()});
        const ProgramResult toFile =
            runProgram(program.executable, {"--search-base", platform.base(), "-p", "2", "男装", c.option,
                                            file.string(), "--encoding", "gbk"});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        ASSERT_EQ(toFile.exitCode, 0) << toFile.err;
        // Workbooks are compared by what a reader finds in them and not by their bytes. The reader
        // takes a path, so the piped bytes are first put into a file.
        if (c.workbook) {
            const fs::path piped = program.directory / "piped.xlsx";
            ASSERT_TRUE(os::writeWholeFile(piped, result.out));
            const std::optional<std::string> fromPipe = testsupport::readWorkbookAsJson(piped);
            // Without this, two unreadable workbooks would compare equal as two empty optionals.
            ASSERT_TRUE(fromPipe);
            EXPECT_EQ(fromPipe, testsupport::readWorkbookAsJson(file));
        } else {
            EXPECT_EQ(result.out, fileText(file));
        }
        // Two equal but empty or nearly empty outputs must not pass.
        EXPECT_GT(result.out.size(), 100u);
        const int rows = summaryNumber(result.err, "rows kept:");
        EXPECT_GT(rows, 0);
        EXPECT_NE(result.err.find("wrote " + std::to_string(rows) + " rows to standard output"), std::string::npos)
            << result.err;
        EXPECT_NE(result.err.find("全部关键词采集完成！"), std::string::npos);
    }
}

TEST(CollectCommand, AWorkbookIsNotWrittenToATerminal) {
    Platform platform;
    ASSERT_TRUE(platform.up());
    ProgramCopy program;
    // Opens the controlling side of a pseudo-terminal. O_NOCTTY keeps it from becoming the test
    // process's own controlling terminal.
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    // Granting and unlocking have to come before anything opens the other side, which is what the
    // program's standard output does.
    ASSERT_EQ(grantpt(terminal), 0);
    ASSERT_EQ(unlockpt(terminal), 0);
    clitest::RunSettings settings;
    // The name is copied into the path at once, as ptsname may return a buffer that its next call
    // overwrites.
    settings.outputPath = fs::path(ptsname(terminal));
    const ProgramResult result =
        runProgram(program.executable, {"--search-base", platform.base(), "男装", "--xlsx", "-"}, settings);
    // Held open until the program has ended; closed earlier, the other side would be hung up while
    // the program still had it as its output.
    close(terminal);
    EXPECT_EQ(result.exitCode, 2) << result.err;
    EXPECT_NE(result.err.find("--xlsx: standard output is a terminal"), std::string::npos) << result.err;
    EXPECT_TRUE(platform.server().requests().empty());
}

// Checks both spellings on successful runs, then that a refused run still explains itself. The
// option may silence progress, summary and status texts, but not the reason for a failure.
TEST(CollectCommand, QuietSaysNothingButItsErrors) {
    Platform platform;
    ASSERT_TRUE(platform.up());
    for (const char* quiet : {"-q", "--quiet"}) {
        SCOPED_TRACE(quiet);
        // A new copy for each spelling, so that the second run does not meet the history of the
        // first.
        ProgramCopy program;
        const fs::path json = program.directory / "rows.json";
        // --new-since is given because it has a line of its own on standard error, which must be
        // silent too. The rows go to a file, so standard output has to be empty as well.
        const ProgramResult result =
            runProgram(program.executable, {quiet, "--search-base", platform.base(), "-p", "2", "--new-since", "0",
                                            "男装", "--json", json.string()});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.out, "");
        EXPECT_GT(nlohmann::json::parse(fileText(json)).size(), 0u);
    }
    ProgramCopy program;
    const ProgramResult refused =
        runProgram(program.executable, {"-q", "--search-base", platform.base(), "男装", "--csv",
                                        (program.directory / "none" / "rows.csv").string()});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.err.find("does not exist"), std::string::npos) << refused.err;
}

// The word help in first place is a command and must print what the matching --help prints. After
// the double dash the same word is an ordinary keyword and is searched for.
TEST(CollectCommand, HelpIsACommandWordAndAKeywordAfterTheDoubleDash) {
    ProgramCopy program;
    struct Case {
        std::vector<std::string> help;
        std::vector<std::string> same;
    };
    const std::vector<Case> cases = {
        {{"help"}, {"--help"}},
        {{"help", "history"}, {"history", "--help"}},
        {{"help", "history", "diff"}, {"history", "diff", "--help"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.help.back());
        const ProgramResult help = runProgram(program.executable, c.help);
        const ProgramResult same = runProgram(program.executable, c.same);
        EXPECT_EQ(help.exitCode, 0) << help.err;
        // Makes sure that the two texts compared next are help and not two equal empty outputs.
        EXPECT_NE(help.out.find("Usage: kestrava-collect"), std::string::npos) << help.out;
        EXPECT_EQ(help.out, same.out);
    }
    const ProgramResult unknown = runProgram(program.executable, {"help", "frobnicate"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_NE(unknown.err.find("there is no command frobnicate"), std::string::npos) << unknown.err;

    Platform platform;
    ASSERT_TRUE(platform.up());
    const ProgramResult searched =
        runProgram(program.executable, {"--search-base", platform.base(), "-p", "1", "--", "help"});
    EXPECT_EQ(searched.exitCode, 0) << searched.err;
    // One keyword and -p 1, so one request, and its q must be the word itself.
    ASSERT_EQ(platform.targets().size(), 1u);
    EXPECT_NE(platform.targets()[0].find("q=help&"), std::string::npos) << platform.targets()[0];
}

// Values are to be shown by names that say what belongs there. The two blanks after --quiet in the
// last entry show that a flag has no value name behind it.
TEST(CollectCommand, HelpNamesEachValueByWhatItHolds) {
    ProgramCopy program;
    const ProgramResult result = runProgram(program.executable, {"help"});
    ASSERT_EQ(result.exitCode, 0);
    for (const char* shown : {"-k,--keywords FILE", "-p,--pages N", "--csv FILE", "--rate-low PERCENT",
                              "--shop all|taobao|tmall", "--encoding utf8|gbk", "--new-since DAYS", "-q,--quiet  "})
        EXPECT_NE(result.out.find(shown), std::string::npos) << shown;
    // These are how CLI11 shows types, exclusions and sets of choices by default. The search goes
    // over the whole help text and minds case, so a description with INT inside a capitalised word
    // would fail here as well.
    for (const char* cli11 : {"TEXT", "INT", "Excludes:", "{"})
        EXPECT_EQ(result.out.find(cli11), std::string::npos) << cli11;
}

// Asking for the version wins over everything else on the command line, even a complete search
// with a keyword and a page count. Nothing is requested and no keyword file is written.
TEST(CollectCommand, VersionPrintsTheProjectsVersionAndExitsWith0BeforeAnyRequest) {
    ProgramCopy program;
    ASSERT_TRUE(std::regex_match(os::kVersion, std::regex("[0-9]+\\.[0-9]+\\.[0-9]+"))) << os::kVersion;
    const std::vector<std::vector<std::string>> cases = {{"--version"}, {"男装", "--version", "--pages", "2"}};
    for (const std::vector<std::string>& arguments : cases) {
        SCOPED_TRACE(arguments.front());
        Platform platform;
        ASSERT_TRUE(platform.up());
        std::vector<std::string> all = {"--search-base", platform.base()};
        all.insert(all.end(), arguments.begin(), arguments.end());
        const ProgramResult result = runProgram(program.executable, all);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        // Compared whole, so the output is one line with the name and the number and nothing more.
        EXPECT_EQ(result.out, std::string("kestrava-collect ") + os::kVersion + "\n");
        EXPECT_EQ(result.err, "");
        EXPECT_TRUE(platform.server().requests().empty());
        EXPECT_FALSE(fs::exists(program.directory / fs::path(u8"高佣搜索关键词.txt")));
    }
}

TEST(CollectCommand, HelpDescribesEveryOptionAndExitsWith0) {
    ProgramCopy program;
    const ProgramResult result = runProgram(program.executable, {"--help"});
    EXPECT_EQ(result.exitCode, 0);
    // Looks for names alone, not for their descriptions. The two dashes matter: --filter-keywords
    // is not found inside --no-filter-keywords, where a single dash stands before filter, so each
    // of the two must be listed itself.
    for (const char* option : {"--keywords",
                               "--xlsx",
                               "--rate-low",
                               "--rate-high",
                               "--monthly-sales",
                               "--pages",
                               "--days-left",
                               "--price-low",
                               "--price-high",
                               "--shop",
                               "--filter-keywords",
                               "--no-filter-keywords",
                               "--fetch-filter-keywords",
                               "--search-base",
                               "--keyword-base",
                               "--commission",
                               "--expenditure",
                               "--links",
                               "--csv",
                               "--encoding",
                               "--json",
                               "--version"})
        EXPECT_NE(result.out.find(option), std::string::npos) << option;
}

// Two keywords are asked for, and each fails on its first page without a second being tried, so 2
// pages are asked for and 2 fail although the platform has 3 pages each. When no page succeeds the
// run ends with status 3 and still prints its summary.
TEST(CollectCommand, FailedPagesAreCountedByCauseAndAllFailedEndsWith3) {
    struct Case {
        const char* name;
        sampleplatform::Fault fault;
        bool serverUp;
        // What stands before the cause's number in the summary. The blank at the end, and the
        // bracket where there is one, keep it from matching other text.
        const char* label;
        int exitCode;
    };
    const std::vector<Case> cases = {
        {"refused connection", sampleplatform::Fault::None, false, "(no connection ", 3},
        {"status 500", sampleplatform::Fault::Status500, true, "HTTP status ", 3},
        {"HTML page", sampleplatform::Fault::Html, true, "not a result page ", 3},
        {"truncated JSON", sampleplatform::Fault::Truncated, true, "not a result page ", 3},
    };
    ProgramCopy program;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Platform platform(c.fault);
        ASSERT_TRUE(platform.up());
        // Nothing listens on port 1 of the loopback address.
        const std::string base = c.serverUp ? platform.base() : "http://127.0.0.1:1";
        const ProgramResult result = runProgram(program.executable, {"--search-base", base, "男装", "女装"});
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
        EXPECT_EQ(summaryNumber(result.err, "pages asked for:"), 2);
        EXPECT_EQ(summaryNumber(result.err, "pages failed:"), 2);
        EXPECT_EQ(summaryNumber(result.err, c.label), 2) << result.err;
        EXPECT_EQ(summaryNumber(result.err, "rows kept:"), 0);
    }
}

// Three causes are at work in one run: repeated items, filter keywords and days left. The
// in-process run with the same list says which rows must remain, and the summary's counts must
// account for the others.
TEST(CollectCommand, LeftOutItemsAreCountedByCause) {
    Platform platform;
    ASSERT_TRUE(platform.up());
    ProgramCopy program;
    // A filter keyword that the sample titles hold in some rows.
    const std::string filterList = text::gbk("爆款|包邮");
    ASSERT_TRUE(os::writeWholeFile(program.directory / "data" / "filtration.ini", filterList));
    const ProgramResult result =
        runProgram(program.executable, {"--search-base", platform.base(), "男装", "女装", "男装", "--json",
                                        (program.directory / "rows.json").string()});
    results::RowStore expected;
    collectInProcess(expected, platform.base(), text::gbk("男装\r\n女装\r\n男装"), filterList);

    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(fileText(program.directory / "rows.json"), listtools::tableJson(expected));
    EXPECT_EQ(summaryNumber(result.err, "rows kept:"), expected.rowCount());
    // The third keyword repeats the first: every one of its items is a duplicate.
    EXPECT_GE(summaryNumber(result.err, "(duplicate "), 3 * 29);
    EXPECT_GT(summaryNumber(result.err, "filter keyword "), 0);
    EXPECT_GT(summaryNumber(result.err, "days left "), 0);
    const int leftOut = summaryNumber(result.err, "left out:");
    // In this sample no other cause applies, so the three counts add up to the total. The checks
    // above have already ruled out an absent label, whose -1 would spoil the sum.
    EXPECT_EQ(leftOut, summaryNumber(result.err, "(duplicate ") + summaryNumber(result.err, "filter keyword ") +
                           summaryNumber(result.err, "days left "));
}

// The program gets --expenditure before --commission, the reverse of what a fixed order by name
// would give. The expected list is made by running the same two filters by hand in that order.
TEST(CollectCommand, ListFiltersApplyInTheOrderGiven) {
    Platform platform;
    ASSERT_TRUE(platform.up());
    ProgramCopy program;
    const fs::path json = program.directory / "rows.json";
    const ProgramResult result =
        runProgram(program.executable, {"--search-base", platform.base(), "男装", "--expenditure", "1000:500000",
                                        "--commission", "100:400", "--json", json.string(), "--no-filter-keywords"});

    results::RowStore expected;
    collectInProcess(expected, platform.base(), text::gbk("男装"));
    results::ColumnSnapshot snapshot;
    // The filters work with this snapshot, so it has to be filled from the collected rows before
    // the first of them runs.
    snapshot.refresh(expected);
    listtools::filterRows(expected, snapshot, results::kExpenditureColumn, 1000, 500000);
    const int afterFirst = expected.rowCount();
    listtools::filterRows(expected, snapshot, results::kCommissionColumn, 100, 400);

    ASSERT_EQ(result.exitCode, 0) << result.err;
    ASSERT_GT(expected.rowCount(), 0);
    // Together with the check before it, shows that the second filter removed some rows but not
    // all. Were it without effect, a program that ignored --commission would pass.
    ASSERT_LT(expected.rowCount(), afterFirst);
    EXPECT_EQ(fileText(json), listtools::tableJson(expected));
    EXPECT_EQ(summaryNumber(result.err, "commission/expenditure filters: "), expected.rowCount());
    EXPECT_NE(result.err.find("过滤后还有："), std::string::npos);
}

// The counterpart of the failed storing: the list fetched replaces the old one on disk and already
// filters the rows of this same run.
TEST(CollectCommand, FetchedFilterKeywordsAreStoredAndUsed) {
    Platform platform;
    ASSERT_TRUE(platform.up());
    ProgramCopy program;
    const fs::path stored = program.directory / "data" / "filtration.ini";
    ASSERT_TRUE(os::writeWholeFile(stored, "old"));
    const ProgramResult result = runProgram(program.executable, {"--search-base", platform.base(), "--keyword-base",
                                                                 platform.base(), "--fetch-filter-keywords", "男装"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::vector<sampleplatform::RecordedRequest> requests = platform.server().requests();
    ASSERT_FALSE(requests.empty());
    // The list is the first request, since the search that follows depends on it.
    EXPECT_EQ(requests[0].target, "/keywords/guolv.txt");
    const std::string list = fileText(stored);
    EXPECT_NE(list, "old");
    // The sample's list is written in UTF-8 but must be stored as GBK, the encoding in which the
    // in-process run below takes it.
    EXPECT_EQ(list, text::utf8ToGbk(sampleplatform::filterKeywordsUtf8()));
    EXPECT_NE(result.err.find("获取过滤关键词完成！"), std::string::npos);
    results::RowStore expected;
    collectInProcess(expected, platform.base(), text::gbk("男装"), list);
    EXPECT_EQ(summaryNumber(result.err, "rows kept:"), expected.rowCount());
}

TEST(CollectCommand, InterruptAbortsTheRequestInFlightAndStillWritesTheRows) {
    // Each answer waits, so the run is surely mid-request when the signal comes; a request
    // that was not aborted would wait for its time-out and count as one.
    Platform platform(sampleplatform::Fault::None, 10, 20000);
    ASSERT_TRUE(platform.up());
    ProgramCopy program;
    const fs::path json = program.directory / "rows.json";
    const fs::path links = program.directory / "links.txt";
    clitest::RunningProgram running(program.executable, {"--search-base", platform.base(), "男装", "--json",
                                                         json.string(), "--links", links.string()});
    // The request is recorded before its delayed answer is sent, so seeing it means that the
    // program is waiting for the reply. A signal sent without this wait could arrive before the
    // program had begun.
    ASSERT_TRUE(clitest::waitUntil([&] { return !platform.server().requests().empty(); }))
        << "no request came; the program said:\n"
        << running.errorSoFar();
    running.signal(SIGINT);
    const ProgramResult result = running.wait();

    // 130 is 128 plus 2, the number of SIGINT, as shells report a program ended by that signal.
    EXPECT_EQ(result.exitCode, 130) << result.err;
    EXPECT_NE(result.err.find("interrupted"), std::string::npos);
    // Zero and not -1: the summary must name the time-outs and count none, so the page was ended
    // by the signal.
    EXPECT_EQ(summaryNumber(result.err, "time-out "), 0) << result.err;
    EXPECT_NE(result.err.find("(1 interrupted)"), std::string::npos) << result.err;
    // Both outputs are written although no row came: an empty JSON array and an empty links file.
    // The marker for an unreadable file would differ from either.
    EXPECT_EQ(fileText(json), "[]\n");
    EXPECT_EQ(fileText(links), "");
    // After the signal neither the next page nor a repeat of the first is asked for.
    EXPECT_EQ(platform.server().requests().size(), 1u);
}

TEST(CollectCommand, InterruptAfterSomePagesKeepsThosePagesRows) {
    // Ten pages a keyword at 300 ms each leave about six seconds of work for two keywords, so the
    // signal comes well before the end.
    Platform platform(sampleplatform::Fault::None, 10, 300);
    ASSERT_TRUE(platform.up());
    ProgramCopy program;
    const fs::path json = program.directory / "rows.json";
    clitest::RunningProgram running(program.executable,
                                    {"--search-base", platform.base(), "男装", "女装", "--json", json.string()});
    // Wait until two pages are in, as the progress lines tell.
    ASSERT_TRUE(clitest::waitUntil([&] { return running.errorSoFar().find("page 2/") != std::string::npos; }))
        << "page 2 did not come; the program said:\n"
        << running.errorSoFar();
    running.signal(SIGINT);
    const ProgramResult result = running.wait();

    EXPECT_EQ(result.exitCode, 130) << result.err;
    const nlohmann::json rows = nlohmann::json::parse(fileText(json));
    EXPECT_GE(rows.size(), 1u);
    // Which page was in flight at the signal is a matter of timing, so no fixed count is expected.
    // The file and the summary must agree with each other, and at least one row must be there.
    EXPECT_EQ(static_cast<int>(rows.size()), summaryNumber(result.err, "rows kept:"));
    // A full run would make 2 x 10 = 20 requests; fewer show that the signal cut it short.
    EXPECT_LT(platform.server().requests().size(), 20u);
}

} // namespace
