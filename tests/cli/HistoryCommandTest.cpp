// Runs recorded by kestrava-collect on two "days" of a loopback platform whose items change,
// and what `history`, `history show`, `history diff` and `--new-since` make of them.
#include <httplib.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ProgramRun.h"
#include "history/Database.h"
#include "history/HistoryStore.h"
#include "history/RunDiff.h"
#include "history/Schema.h"
#include "listtools/LinkExport.h"
#include "listtools/TableExport.h"
#include "os/WholeFile.h"
#include "results/RowStore.h"
#include "support/OlderHistory.h"
#include "support/RecordingServer.h"
#include "text/Codepage.h"

namespace {

namespace fs = std::filesystem;
using clitest::ProgramCopy;
using clitest::ProgramResult;
using clitest::runProgram;

// An item as the platform sends it (UTF-8) and as the list shows it.
struct Item {
    // The id reaches the program only inside the link, so two items with the same id on different
    // days carry the same link and are compared as one item.
    std::string id;
    std::string title;
    // Numbers are kept as text because answerJson pastes them unquoted into the JSON while row
    // expects the same characters in the cell: "29.9" must be both a valid JSON number and the way
    // the list prints it.
    std::string rate = "60";
    std::string price = "29.9";
    std::string sales = "340";
};

std::string link(const Item& item) {
    return "http://item.example/item.htm?id=" + item.id;
}

// Titles go in unescaped, so a test title must hold no quote or backslash. The constants here (12,
// 56.78, 30, 8.97) are the same ones row puts in its cells; change them in both places or the
// expected outputs no longer match.
std::string answerJson(const std::vector<Item>& items) {
    std::string json = "{\"data\":{\"pageList\":[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Item& item = items[i];
        json += (i ? "," : "") + std::string("{\"title\":\"") + item.title +
                "\",\"totalNum\":12,\"biz30day\":" + item.sales +
                ",\"totalFee\":\"56.78\",\"dayLeft\":30,\"zkPrice\":" + item.price +
                ",\"tkCommFee\":8.97,\"eventRate\":" + item.rate + ",\"auctionUrl\":\"" + link(item) +
                "\",\"nick\":\"shop\"}";
    }
    return json + "],\"paginator\":{\"pages\":1,\"length\":40}}}";
}

// The row the list holds for an item at position `number`.
results::Row row(const Item& item, int number) {
    // The cells stand in the list's column order, with the link last. The title is converted
    // because the list holds GBK, while the platform sends UTF-8.
    return {std::to_string(number),
            text::utf8ToGbk(item.title),
            "12",
            item.sales,
            "56.78",
            "30",
            item.price,
            "8.97",
            item.rate,
            link(item)};
}

// A platform that serves one page of the items set for the day, for every keyword.
class DayPlatform {
public:
    // The handler runs on the server's side while the test thread may call setItems, so it takes
    // the lock. It sleeps with the lock held: answers go out one after another, and setItems waits
    // for an answer in progress.
    DayPlatform()
        : m_server([this](const httplib::Request&, httplib::Response& response) {
              std::lock_guard lock(m_mutex);
              std::this_thread::sleep_for(std::chrono::milliseconds(m_delayMs));
              response.set_content(answerJson(m_items), "application/json");
          }) {}
    // Leaving out `delayMs` sets the delay back to 0; an earlier delay does not carry over to the
    // next day's items.
    void setItems(std::vector<Item> items, int delayMs = 0) {
        std::lock_guard lock(m_mutex);
        m_items = std::move(items);
        m_delayMs = delayMs;
    }
    std::string base() const { return m_server.baseUrl(); }
    std::size_t requestCount() const { return m_server.requests().size(); }

private:
    // The server is declared after everything its handler reads, so it is built last and destroyed
    // first. Moved above these members, it could answer a request while they do not exist.
    std::mutex m_mutex;
    std::vector<Item> m_items;
    int m_delayMs = 0;
    testsupport::RecordingServer m_server;
};

// The fields are id, title, rate, price and sales. Against the second day, item 2 goes from rate
// 55 to 58 and from price 49 to 45, and item 4 from 10 sales to 25.
const std::vector<Item> kDayOne = {
    {"1", "连衣裙 夏", "60", "29.9", "340"},
    {"2", "衬衫 男", "55", "49", "120"},
    {"3", "短裤", "70", "19.9", "800"},
    {"4", "外套", "65", "199", "10"},
};
// 1 the same, 2 cheaper and at a higher rate, 3 gone, 4 with more sales, 5 new.
const std::vector<Item> kDayTwo = {
    {"5", "新款 T恤", "80", "39", "50"},
    {"1", "连衣裙 夏", "60", "29.9", "340"},
    {"2", "衬衫 男", "58", "45", "120"},
    {"4", "外套", "65", "199", "25"},
};

// A file that cannot be read gives a marker text instead of an empty string, so a comparison with
// an empty or real expected text fails and shows the reason.
std::string fileText(const fs::path& path) {
    return os::readWholeFile(path).value_or("<missing>");
}

// The CSV and the link export a run that keeps `items` writes.
std::string csvOf(const std::vector<Item>& items) {
    results::RowStore list;
    // Rows are numbered from 1 by their place in `items`, not by id: csvOf({kDayTwo[0]}) expects
    // item 5 as row 1.
    for (std::size_t i = 0; i < items.size(); ++i)
        list.appendFilledRow(row(items[i], static_cast<int>(i + 1)));
    return listtools::tableCsv(list, listtools::TableEncoding::Utf8WithBom);
}

std::string linksOf(const std::vector<Item>& items) {
    results::RowStore list;
    for (std::size_t i = 0; i < items.size(); ++i)
        list.appendFilledRow(row(items[i], static_cast<int>(i + 1)));
    return listtools::linkExportText(list);
}

// Each test gets its own server and its own program directory, so its history starts without a
// file and its first recorded run is number 1. The tests rely on these numbers.
class HistoryCommand : public ::testing::Test {
protected:
    // The common options are put before the test's own arguments. One page and no keyword filter
    // keep all the platform's items in the list, so the expected rows follow from setItems alone.
    ProgramResult collect(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"--search-base", platform.base(), "--pages", "1", "--no-filter-keywords"});
        return runProgram(program.executable, arguments);
    }
    ProgramResult history(const std::vector<std::string>& arguments) {
        std::vector<std::string> all = {"history"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        return runProgram(program.executable, all);
    }
    fs::path file(const char* name) const { return program.directory / name; }
    // The program is never told this path: it finds its history in the data folder beside the
    // executable, which is why the tests run a private copy.
    fs::path database() const { return program.directory / "data" / "history.sqlite"; }

    DayPlatform platform;
    ProgramCopy program;
};

TEST_F(HistoryCommand, TwoDaysGiveNewGoneChangedAndTheNewRowsOnly) {
    platform.setItems(kDayOne);
    const ProgramResult first = collect({"裙子", "--csv", file("day1.csv").string(), "--json", file("day1.json")});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    // The program has ended by now, so changing the items between the two calls is what makes the
    // second run a later day.
    platform.setItems(kDayTwo);
    // The option narrows the outputs, not the record: the CSV gets one row, but all four are
    // recorded, or the diff below could not find items 2 and 4 as changed.
    const ProgramResult second = collect({"裙子", "--csv", file("day2.csv").string(), "--new-since", "1"});
    ASSERT_EQ(second.exitCode, 0) << second.err;

    EXPECT_EQ(fileText(file("day1.csv")), csvOf(kDayOne));
    // Only item 5 is new since day one; it is numbered 1 as a filter numbers what it keeps.
    EXPECT_EQ(fileText(file("day2.csv")), csvOf({kDayTwo[0]}));
    // The count goes to standard error, which leaves standard output free for data. The 4 is what
    // the platform sent, the 1 is item 5.
    EXPECT_NE(second.err.find("--new-since 1: 1 of 4 rows are new"), std::string::npos) << second.err;

    const ProgramResult diff = history({"diff", "1", "2"});
    ASSERT_EQ(diff.exitCode, 0) << diff.err;
    // New lines come first, then changed ones in the order of the later run, then gone ones. Item
    // 1 is equal in both runs and gets no line. A changed line names just the values that differ,
    // so item 2 has two and item 4 has one.
    EXPECT_EQ(diff.out, "new\thttp://item.example/item.htm?id=5\t新款 T恤\n"
                        "changed\thttp://item.example/item.htm?id=2\t衬衫 男\t佣金比率 55 → 58\t单价 49 → 45\n"
                        "changed\thttp://item.example/item.htm?id=4\t外套\t月销量 10 → 25\n"
                        "gone\thttp://item.example/item.htm?id=3\t短裤\n");
    ASSERT_EQ(history({"diff", "1", "2", "--csv", file("diff.csv").string()}).exitCode, 0);
    // The CSV has fixed columns, so a value that did not change leaves an empty cell where the
    // text form leaves the value out. New and gone rows have nothing to compare and keep all six
    // value cells empty.
    EXPECT_EQ(fileText(file("diff.csv")),
              "\xEF\xBB\xBF变化,链接,商品标题,佣金比率,佣金,单价,月销量,月支出佣金,剩余天数\r\n"
              "new,http://item.example/item.htm?id=5,新款 T恤,,,,,,\r\n"
              "changed,http://item.example/item.htm?id=2,衬衫 男,55 → 58,,49 → 45,,,\r\n"
              "changed,http://item.example/item.htm?id=4,外套,,,,10 → 25,,\r\n"
              "gone,http://item.example/item.htm?id=3,短裤,,,,,,\r\n");

    // A run shown from the history writes what the run wrote, byte for byte.
    ASSERT_EQ(history({"show", "1", "--csv", file("show1.csv").string(), "--json", file("show1.json").string(),
                       "--links", file("show1.txt").string()})
                  .exitCode,
              0);
    EXPECT_EQ(fileText(file("show1.csv")), fileText(file("day1.csv")));
    EXPECT_EQ(fileText(file("show1.json")), fileText(file("day1.json")));
    // The first run wrote no link export, so this one is compared with a text built from the items
    // instead of with a file.
    EXPECT_EQ(fileText(file("show1.txt")), linksOf(kDayOne));
    const ProgramResult shown = history({"show", "2"});
    EXPECT_EQ(shown.exitCode, 0);
    EXPECT_NE(shown.out.find("新款 T恤"), std::string::npos);
    EXPECT_EQ(shown.out.find("短裤"), std::string::npos); // item 3 was not in run 2

    const ProgramResult list = history({});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    // The header is cut off so that the checks below see only run lines. Finding "run  " at
    // position 0 means that the header starts with it.
    const std::size_t firstLine = list.out.find('\n');
    EXPECT_EQ(list.out.substr(0, firstLine).find("run  "), 0u) << list.out;
    // The searched texts end in a line break, which pins the last column. Run 1 has no earlier
    // run, so its 4 rows are all new; run 2 has 4 rows of which 1 is new.
    const std::string lines = list.out.substr(firstLine + 1);
    // Keywords, rows kept, rows new.
    EXPECT_NE(lines.find("normal  裙子      4     4\n"), std::string::npos) << list.out;
    EXPECT_NE(lines.find("normal  裙子      4     1\n"), std::string::npos) << list.out;
    // A reverse search from position 0 can match only at the start, so run 1 must be the first
    // line. Run 2 is then looked for after a line break.
    EXPECT_EQ(lines.rfind("1  ", 0), 0u) << list.out;
    EXPECT_NE(lines.find("\n2  "), std::string::npos) << list.out;
}

TEST_F(HistoryCommand, NewSinceZeroLooksAtEveryEarlierRunAndNoHistoryRecordsNothing) {
    platform.setItems(kDayOne);
    ASSERT_EQ(collect({"裙子", "--links", file("a.txt").string()}).exitCode, 0);
    // Item 1 is known from run 1 and item 5 is not, so only item 5 may reach the link export.
    platform.setItems({kDayOne[0], kDayTwo[0]});
    // Without recording, the earlier runs are still read for the comparison: if --no-history also
    // switched off reading, item 1 would come through as new.
    const ProgramResult unrecorded =
        collect({"裙子", "--no-history", "--new-since", "0", "--links", file("b.txt").string()});
    ASSERT_EQ(unrecorded.exitCode, 0) << unrecorded.err;
    EXPECT_EQ(fileText(file("b.txt")), linksOf({kDayTwo[0]}));
    const ProgramResult list = history({});
    EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 2) << list.out; // header and run 1
}

TEST_F(HistoryCommand, SettingsTurnRecordingOffAndPruneOldRuns) {
    platform.setItems(kDayOne);
    ASSERT_EQ(collect({"裙子"}).exitCode, 0);
    ASSERT_EQ(collect({"裙子"}).exitCode, 0);
    // Counts lines, one per run, so it depends on the listing printing nothing but the header and
    // the runs to standard output.
    const auto runsListed = [this] {
        const ProgramResult list = history({});
        return std::count(list.out.begin(), list.out.end(), '\n') - 1; // less the header
    };
    ASSERT_EQ(runsListed(), 2);

    const fs::path settingsFile = program.directory / "data" / "settings.toml";
    // Each collect is a new process and reads the settings at its start, so rewriting the file
    // between calls is enough.
    ASSERT_TRUE(os::writeWholeFile(settingsFile, "[history]\nkeep = false\n"));
    const ProgramResult unrecorded = collect({"裙子"});
    ASSERT_EQ(unrecorded.exitCode, 0) << unrecorded.err;
    EXPECT_EQ(runsListed(), 2);

    // Run 1 started three days ago; keeping two days drops it as the next run starts.
    {
        // The block closes this connection before the next program opens the same file. 86400000
        // ms are one day, so the update moves the start back by 259200000 ms.
        history::Database file;
        ASSERT_TRUE(file.open(database(), false));
        ASSERT_TRUE(file.execute("UPDATE runs SET started_ms = started_ms - 3 * 86400000 WHERE id = 1"));
    }
    // Three days is beyond the limit of two, so run 1 goes; run 2 has just been made and stays.
    ASSERT_TRUE(os::writeWholeFile(settingsFile, "[history]\nkeep = true\nkeep_days = 2\n"));
    ASSERT_EQ(collect({"裙子"}).exitCode, 0);
    const ProgramResult list = history({});
    // Header, run 2 and the new run make three lines. The new run is number 3: the number of the
    // deleted run is not given out again.
    EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 3) << list.out;
    EXPECT_EQ(list.out.find("\n1  "), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("\n2  "), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("\n3  "), std::string::npos) << list.out;

    // A text where a boolean belongs is refused with the name of the key, not read as false.
    ASSERT_TRUE(os::writeWholeFile(settingsFile, "[history]\nkeep = \"no\"\n"));
    const ProgramResult refused = collect({"裙子"});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.err.find("history.keep"), std::string::npos) << refused.err;
}

// A history file that refuses part of a run (a trigger another program left): the failure is
// said and the exit status tells it, after the outputs are written.
struct HistoryRefusal {
    // Becomes part of the test's name, for which GoogleTest takes only letters, digits and
    // underscores.
    const char* name;
    const char* trigger;
    // What must follow the fixed start of the message: the step that failed, then the text the
    // trigger raised.
    const char* said;
};

class HistoryRefusals : public HistoryCommand, public ::testing::WithParamInterface<HistoryRefusal> {};

TEST_P(HistoryRefusals, AreSaidAndEndWith4AfterTheOutputs) {
    platform.setItems(kDayOne);
    // This run creates the database and its tables. Without it there would be no table to put a
    // trigger on and no run to prune.
    ASSERT_EQ(collect({"裙子"}).exitCode, 0);
    {
        history::Database other;
        ASSERT_TRUE(other.open(database(), false));
        // Run 1 started three days ago, for the next run's pruning to delete.
        ASSERT_TRUE(other.execute("UPDATE runs SET started_ms = started_ms - 3 * 86400000 WHERE id = 1"));
        // The trigger stays in the file after this connection closes, so it fires inside the
        // program's own statements. RAISE(ABORT) fails the statement with the given text, which
        // the program has to pass on.
        ASSERT_TRUE(other.execute(GetParam().trigger));
    }
    // `keep` is left out and recording still happens, which the case with a trigger on run_pages
    // needs.
    ASSERT_TRUE(os::writeWholeFile(program.directory / "data" / "settings.toml", "[history]\nkeep_days = 2\n"));
    const ProgramResult result = collect({"裙子", "--links", file("a.txt").string()});
    // Status 4 tells this apart from the refusals with 2: here the run did its work and the link
    // export below is complete, but the history is not.
    EXPECT_EQ(result.exitCode, 4) << result.err;
    EXPECT_NE(result.err.find(std::string("kestrava-collect: a write to the history failed: ") + GetParam().said),
              std::string::npos)
        << result.err;
    EXPECT_EQ(fileText(file("a.txt")), linksOf(kDayOne));
}

// One trigger stops the deletion of run 1 and the other the insertion of the new run's rows, so
// each case reaches one of the two writes and lets the other pass.
INSTANTIATE_TEST_SUITE_P(
    Refusals, HistoryRefusals,
    ::testing::Values(
        HistoryRefusal{"Pruning",
                       "CREATE TRIGGER refusal BEFORE DELETE ON runs BEGIN SELECT RAISE(ABORT, 'no pruning'); END",
                       "old runs could not be deleted: no pruning"},
        HistoryRefusal{"Rows",
                       "CREATE TRIGGER refusal BEFORE INSERT ON run_pages BEGIN SELECT RAISE(ABORT, 'no rows'); END",
                       "rows could not be written: no rows"}),
    [](const ::testing::TestParamInfo<HistoryRefusal>& info) { return std::string(info.param.name); });

// `arguments` are those after the word `history`; `messagePart` may be any part of standard error,
// so a case can leave out how the message starts.
struct BadHistoryCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* messagePart;
};

class BadHistoryRequests : public HistoryCommand, public ::testing::WithParamInterface<BadHistoryCase> {};

TEST_P(BadHistoryRequests, SayWhyAndExitWithTwo) {
    platform.setItems(kDayOne);
    // Records run 1 and no other, so "show 1" is a valid request in the cases about outputs, and 2
    // and 7 are well-formed numbers of runs that do not exist.
    ASSERT_EQ(collect({"裙子", "--links", file("a.txt").string()}).exitCode, 0);
    const ProgramResult result = history(GetParam().arguments);
    EXPECT_EQ(result.exitCode, 2);
    // Nothing may be printed before the refusal, or a script reading the output would take a part
    // for the whole.
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(GetParam().messagePart), std::string::npos) << result.err;
}

INSTANTIATE_TEST_SUITE_P(
    HistoryCommand, BadHistoryRequests,
    ::testing::Values(BadHistoryCase{"zero", {"show", "0"}, "\"0\" is not a run number"},
                      BadHistoryCase{"word", {"show", "abc"}, "\"abc\" is not a run number"},
                      BadHistoryCase{"negative", {"diff", "1", "-1"}, "is not a run number"},
                      BadHistoryCase{"unknown", {"show", "7"}, "there is no run 7 in the history"},
                      BadHistoryCase{"unknownSecond", {"diff", "1", "2"}, "there is no run 2"},
                      BadHistoryCase{"noRun", {"show"}, "RUN is missing"},
                      BadHistoryCase{"twoToStandardOutput",
                                     {"show", "1", "--csv", "-", "--json", "-"},
                                     "only one output can be written to standard output"},
                      BadHistoryCase{"badOutput", {"show", "1", "--csv", "/nonexistent/x.csv"}, "does not exist"},
                      BadHistoryCase{"emptyOutputName",
                                     {"show", "1", "--csv=", "--json", "/nonexistent/rows.json"},
                                     "--csv: expected a file name"},
                      BadHistoryCase{
                          "emptyDiffOutputName", {"diff", "1", "1", "--csv="}, "--csv: expected a file name"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HistoryCommand, WithoutAHistoryFileThereAreNoRuns) {
    const ProgramResult listed = history({});
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_EQ(listed.err, "");
    EXPECT_EQ(listed.out, "run  started  duration  ended  keywords  rows  new\n");
    struct Case {
        std::vector<std::string> arguments;
        const char* message;
    };
    const std::vector<Case> cases = {
        {{"show", "1"}, "there is no run 1 in the history: no run has been recorded yet"},
        {{"diff", "2", "3"}, "there is no run 2 in the history: no run has been recorded yet"},
        {{"diff", "2", "x"}, "\"x\" is not a run number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const ProgramResult result = history(c.arguments);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
    // Looking made no history file.
    EXPECT_FALSE(fs::exists(database()));
}

TEST_F(HistoryCommand, ARunsRowsGoToStandardOutputForADash) {
    platform.setItems(kDayOne);
    ASSERT_EQ(collect({"裙子", "--links", file("a.txt").string()}).exitCode, 0);
    const ProgramResult csv = history({"show", "1", "--csv", "-"});
    EXPECT_EQ(csv.exitCode, 0) << csv.err;
    EXPECT_EQ(csv.out, csvOf(kDayOne));
    EXPECT_NE(csv.err.find("wrote 4 rows to standard output"), std::string::npos) << csv.err;
    const ProgramResult links = history({"show", "1", "--links", "-", "--json", file("rows.json").string()});
    EXPECT_EQ(links.exitCode, 0) << links.err;
    EXPECT_EQ(links.out, linksOf(kDayOne));
    EXPECT_TRUE(fs::exists(file("rows.json")));
}

TEST_F(HistoryCommand, DamagedOrNewerFilesAreRefusedAndNewerOnesLeftAlone) {
    ProgramResult result;
    platform.setItems(kDayOne);
    ASSERT_TRUE(os::writeWholeFile(database(), std::string(4096, 'x')));
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"history"}, std::vector<std::string>{"history", "show", "1"}}) {
        result = runProgram(program.executable, arguments);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_NE(result.err.find("cannot be read as a history database"), std::string::npos) << result.err;
    }
    result = collect({"裙子"});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find("--no-history"), std::string::npos) << result.err;
    EXPECT_EQ(platform.requestCount(), 0u);

    fs::remove(database());
    {
        history::Database newer;
        ASSERT_TRUE(newer.open(database(), true));
        ASSERT_TRUE(newer.execute("CREATE TABLE runs(id INTEGER); PRAGMA user_version = 9; PRAGMA application_id = " +
                                  std::to_string(history::kApplicationId)));
    }
    const std::string before = fileText(database());
    result = collect({"裙子"});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find("newer version"), std::string::npos) << result.err;
    result = history({});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find("newer version"), std::string::npos) << result.err;
    EXPECT_EQ(platform.requestCount(), 0u);
    EXPECT_EQ(fileText(database()), before);
    // Without the history the run goes on.
    EXPECT_EQ(collect({"裙子", "--no-history", "--links", file("a.txt").string()}).exitCode, 0);
    EXPECT_EQ(fileText(database()), before);

    // Another program's database at a version of ours: both commands say whose it is, and the
    // file stays as it was, with no log made beside it.
    fs::remove(database());
    {
        history::Database other;
        ASSERT_TRUE(other.open(database(), true));
        ASSERT_TRUE(other.execute("CREATE TABLE accounts(name TEXT); PRAGMA user_version = 2;"));
    }
    const std::string foreign = fileText(database());
    const std::size_t requestsBefore = platform.requestCount();
    result = collect({"裙子"});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find("holds a database of another program"), std::string::npos) << result.err;
    result = history({});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find("holds a database of another program"), std::string::npos) << result.err;
    EXPECT_EQ(platform.requestCount(), requestsBefore);
    EXPECT_EQ(fileText(database()), foreign);
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        EXPECT_FALSE(fs::exists(database().string() + suffix)) << suffix;
}

TEST_F(HistoryCommand, AnOlderHistoryIsBroughtUpToDateOnceAndSaysSo) {
    ASSERT_TRUE(testsupport::writeOlderHistory(database()));
    const char* said = "bringing the history up to date for this version";
    // Even a command that only shows a run updates the file first. The old run must stay readable
    // after that, which the link in the export shows.
    ProgramResult result = history({"show", "1", "--links", file("old.txt").string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.err.find(said), std::string::npos) << result.err;
    EXPECT_NE(fileText(file("old.txt")).find("http://old/1"), std::string::npos);
    // The second command finds the file already updated, so the message must be absent this time.
    result = history({});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err.find(said), std::string::npos) << result.err;
    platform.setItems(kDayOne);
    EXPECT_EQ(collect({"裙子"}).exitCode, 0);
    // The file is opened in the test's own process to look at both runs: run 1 from before the
    // update, with its link kept, and run 2 recorded after it with four rows.
    history::HistoryStore store;
    ASSERT_TRUE(store.open(database(), false).opened());
    ASSERT_EQ(store.runs()->size(), 2u);
    EXPECT_EQ(store.rows(1)->front().cells[results::kLinkColumn], "http://old/1");
    EXPECT_EQ(store.rows(2)->size(), kDayOne.size());
}

TEST_F(HistoryCommand, ALongDiffIsPrintedAsTheWholeDiffTextReads) {
    // Runs of thousands of items, printed in pieces as the lines come: the output must be the
    // whole text's, whichever lines end a piece (titles end in Chinese or in ASCII).
    std::vector<history::RecordedRow> before;
    std::vector<history::RecordedRow> after;
    for (int i = 0; i < 6000; ++i) {
        history::RecordedRow recorded;
        const std::string id = std::to_string(100000 + i);
        const std::string title = i % 3 == 0 ? "款 " + id : text::utf8ToGbk("连衣裙 " + id + " 夏季新款");
        recorded.cells = {std::to_string(i + 1),
                          title,
                          "12",
                          std::to_string(300 + i % 7),
                          "56.78",
                          "30",
                          "29.9",
                          "8.97",
                          "60",
                          "http://item.example/item.htm?id=" + id};
        recorded.keyword = text::utf8ToGbk("裙子");
        recorded.page = 1 + i / 40;
        if (i % 5 != 0)
            before.push_back(recorded);
        if (i % 4 != 1) {
            recorded.cells[3] = std::to_string(300 + i % 11);
            recorded.cells[1] = i % 9 == 0 ? text::utf8ToGbk("改 ") + title : title;
            after.push_back(recorded);
        }
    }
    {
        fs::create_directories(database().parent_path());
        history::HistoryStore store;
        ASSERT_TRUE(store.open(database(), true).opened());
        for (std::vector<history::RecordedRow>* rows : {&before, &after}) {
            const auto run = store.beginRun(history::RunCriteria{}, 1000);
            ASSERT_TRUE(run);
            ASSERT_TRUE(store.appendRows(*run, *rows, 1));
            ASSERT_TRUE(store.endRun(*run, history::RunEnd::Normal, 2000));
        }
    }
    const std::vector<history::DiffLine> lines = history::diffRuns(before, after);
    const std::string whole = history::diffText(lines);
    ASSERT_GT(whole.size(), 200u * 1024); // several pieces
    const ProgramResult diff = history({"diff", "1", "2"});
    ASSERT_EQ(diff.exitCode, 0) << diff.err;
    EXPECT_TRUE(diff.out == text::gbkToUtf8(whole)) << "the printed diff differs from the whole text";
    ASSERT_EQ(history({"diff", "1", "2", "--csv", file("long.csv").string()}).exitCode, 0);
    EXPECT_TRUE(fileText(file("long.csv")) == history::diffCsv(lines, listtools::TableEncoding::Utf8WithBom))
        << "the CSV differs";
}

TEST_F(HistoryCommand, TwoProgramsRecordingAtOnceBothKeepTheirRuns) {
    platform.setItems(kDayOne, 40);
    // Twelve keywords of one page each, 40 ms per answer: the runs overlap for about 0.5 s.
    std::vector<std::string> keywords;
    for (int i = 0; i < 12; ++i)
        keywords.push_back("k" + std::to_string(i));
    // The list ends with --links on purpose: the file name pushed next becomes its value, and the
    // keywords must follow after that.
    std::vector<std::string> arguments = {"--search-base",        platform.base(), "--pages", "1",
                                          "--no-filter-keywords", "--links"};
    std::vector<std::string> one = arguments, two = arguments;
    one.push_back(file("one.txt").string());
    two.push_back(file("two.txt").string());
    one.insert(one.end(), keywords.begin(), keywords.end());
    two.insert(two.end(), keywords.begin(), keywords.end());
    // The constructor returns once the process is started, so both run together. Using runProgram
    // here would run them one after the other.
    clitest::RunningProgram first(program.executable, one);
    clitest::RunningProgram second(program.executable, two);
    ASSERT_EQ(first.wait().exitCode, 0);
    ASSERT_EQ(second.wait().exitCode, 0);

    const ProgramResult list = history({});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    // Four rows each: the titles repeat for every keyword after the first, and duplicates go.
    EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 3) << list.out;
    // Which program got number 1 depends on timing, but both asked for the same keywords and kept
    // the same rows, so either run must equal the first one's export.
    for (const char* run : {"1", "2"}) {
        const ProgramResult shown = history({"show", run, "--links", file("shown.txt").string()});
        ASSERT_EQ(shown.exitCode, 0) << shown.err;
        EXPECT_EQ(fileText(file("shown.txt")), fileText(file("one.txt")));
    }
}

} // namespace
