// The history file: schema, migrations, refusals, and what goes in coming out byte for byte.
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <latch>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "history/Database.h"
#include "history/HistoryStore.h"
#include "history/Schema.h"
#include "os/PathText.h"
#include "os/WholeFile.h"
#include "support/TempDir.h"
#include "text/Codepage.h"

namespace {

namespace fs = std::filesystem;
using history::HistoryStore;
using history::OpenStatus;
using history::RecordedRow;
using history::RunEnd;

// Builds a row whose ten cells have fixed places: the tests read the title from cells[1], the
// price from cells[6] and the link from cells[9]. Only title, price and link vary between calls,
// so two rows with the same link can still differ in the other two, as a repeated item does.
RecordedRow row(const std::string& link, const std::string& title, const std::string& price = "10.5") {
    RecordedRow recorded;
    recorded.cells = {"", title, "12", "340", "56.78", "30", price, "8.97", "30.5", link};
    recorded.keyword = text::gbk("男装");
    recorded.page = 1;
    return recorded;
}

// The values go in by position, in the order of the run columns that writeFirstSchemaFile names:
// rate low and high, monthly sales, pages, days left, price low and high, shop, keywords. Swapping
// two of the texts would still compile. The tests look back at the shop type (2) and the keywords.
history::RunCriteria criteria(const std::string& keywords) {
    history::RunCriteria c{"50", "100", "5", "10", "7", "20", "999", 2, keywords};
    return c;
}

// Reads through a connection of its own, so it sees what is stored in the file and not what some
// open store believes. The name is joined into the statement because SQLite takes no bound
// parameter there. A failed read leaves -1, which is also a real user_version in one test, so the
// expectations report a failure apart from the value.
std::int64_t pragmaValue(const fs::path& file, const char* pragma) {
    history::Database database;
    std::int64_t value = -1;
    EXPECT_TRUE(database.open(file, false));
    EXPECT_TRUE(database.queryInteger(std::string("PRAGMA ") + pragma, value));
    return value;
}

std::int64_t userVersion(const fs::path& file) {
    return pragmaValue(file, "user_version");
}

std::int64_t applicationId(const fs::path& file) {
    return pragmaValue(file, "application_id");
}

// Run 1 stores three links and run 2 repeats one of them, so each expectation on new rows and
// known links can be traced to the run that brought the link in.
TEST(HistoryStore, RowsComeBackByteForByteWithWhatIsNewAndTheCounts) {
    testsupport::TempDir dir;
    const fs::path file = dir.path() / "history.sqlite";
    HistoryStore store;
    ASSERT_TRUE(store.open(file, true).opened());

    // GBK cells, an empty cell, bytes that are no text at all, a NUL inside.
    std::vector<RecordedRow> first = {row("http://a/1", text::gbk("连衣裙 夏")), row("http://a/2", ""),
                                      row("http://a/3", std::string("\x81\x40\xFE\xFE\0x", 6))};
    const auto run1 = store.beginRun(criteria(text::gbk("连衣裙\r\nshirt")), 1000);
    ASSERT_TRUE(run1);
    // The last argument is the number of the batch's first row within the run. A second batch for
    // the same run would have to go on from there, at 4 after these three rows.
    ASSERT_TRUE(store.appendRows(*run1, first, 1));
    ASSERT_TRUE(store.endRun(*run1, RunEnd::Normal, 5000));

    std::vector<RecordedRow> second = {row("http://a/2", "x", "11"), row("http://a/4", "y")};
    const auto run2 = store.beginRun(criteria("b"), 9000);
    ASSERT_TRUE(run2);
    ASSERT_TRUE(store.appendRows(*run2, second, 1));
    ASSERT_TRUE(store.endRun(*run2, RunEnd::Stopped, 9500));

    const auto rows = store.rows(*run1);
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ((*rows)[i].cells, first[i].cells);
        EXPECT_EQ((*rows)[i].keyword, text::gbk("男装"));
        EXPECT_TRUE((*rows)[i].isNew);
    }
    const auto later = store.rows(*run2);
    ASSERT_TRUE(later);
    EXPECT_FALSE((*later)[0].isNew); // http://a/2 was in run 1
    EXPECT_TRUE((*later)[1].isNew);

    const auto runs = store.runs();
    ASSERT_TRUE(runs);
    ASSERT_EQ(runs->size(), 2u);
    EXPECT_EQ((*runs)[0].criteria.keywords, text::gbk("连衣裙\r\nshirt"));
    EXPECT_EQ((*runs)[0].criteria.shopType, 2);
    EXPECT_EQ((*runs)[0].end, RunEnd::Normal);
    EXPECT_EQ((*runs)[0].endedMs, 5000);
    EXPECT_EQ((*runs)[0].rowsKept, 3);
    EXPECT_EQ((*runs)[0].rowsNew, 3);
    EXPECT_EQ((*runs)[1].end, RunEnd::Stopped);
    EXPECT_EQ((*runs)[1].rowsKept, 2);
    EXPECT_EQ((*runs)[1].rowsNew, 1);

    // Links of runs before run 2 that started at 1000 or later; none from 2000 on; run 2
    // (started at 9000) counts for the runs after it.
    const std::vector<std::string_view> asked = {"http://a/1", "http://a/2", "http://a/3", "http://a/4", "http://a/"};
    using Known = std::optional<std::vector<bool>>;
    EXPECT_EQ(store.knownLinks(asked, *run2, 1000), Known({true, true, true, false, false}));
    // Run 1 started at 1000, one millisecond too early for this bound, which shows that the lower
    // bound includes its own value.
    EXPECT_EQ(store.knownLinks(asked, *run2, 1001), Known({false, false, false, false, false}));
    EXPECT_EQ(store.knownLinks(asked, *run2 + 1, 0), Known({true, true, true, true, false}));
    EXPECT_EQ(store.knownLinks(asked, *run2 + 1, 2000), Known({false, true, false, true, false}));
    // Asking about no links is a success with an empty answer; an absent answer would mean that
    // the read failed.
    EXPECT_EQ(store.knownLinks({}, *run2, 0), Known(std::vector<bool>{}));

    // The runs are numbered 1 and 2. Asking for a number that is not there gives nothing but is no
    // error, so a caller tells it from a failed read by the empty lastError().
    EXPECT_FALSE(store.run(3));
    EXPECT_EQ(store.lastError(), "");
    EXPECT_EQ(userVersion(file), history::kSchemaVersion);
}

TEST(HistoryStore, PruningDropsOlderRunsWithTheirRows) {
    testsupport::TempDir dir;
    HistoryStore store;
    ASSERT_TRUE(store.open(dir.path() / "h.sqlite", true).opened());
    for (std::int64_t started : {100, 200, 300}) {
        std::vector<RecordedRow> rows = {row("http://p/" + std::to_string(started), "t")};
        const auto run = store.beginRun(criteria("k"), started);
        ASSERT_TRUE(run);
        ASSERT_TRUE(store.appendRows(*run, rows, 1));
    }
    // 100 and 200 lie before 250, so two runs go and the answer is their count. None of the three
    // runs was given an end: the start time alone decides what is pruned.
    EXPECT_EQ(store.pruneStartedBefore(250), 2);
    ASSERT_EQ(store.runs()->size(), 1u);
    EXPECT_EQ(store.runs()->front().startedMs, 300);
    // The 100 here is a run number, not a start time: it is far above the three runs made, so none
    // is left out by it. The links of the pruned runs must be unknown again, or a later run would
    // not show those items as new.
    EXPECT_EQ(store.knownLinks({"http://p/100", "http://p/200", "http://p/300"}, 100, 0),
              std::optional<std::vector<bool>>({false, false, true}));
}

TEST(HistoryStore, AReaderOpensAndReadsWhileAnotherProgramHoldsTheWriteLock) {
    // The window's 历史 dialog opens the file on the window's thread: a file that needs no
    // migration must not wait for another program's write transaction (it would wait the whole
    // busy time-out, then fail).
    testsupport::TempDir dir;
    const fs::path file = dir.path() / "h.sqlite";
    {
        // The block closes the writer before the lock is taken, so the reader below meets only the
        // holder's transaction.
        HistoryStore writer;
        ASSERT_TRUE(writer.open(file, true).opened());
        const auto run = writer.beginRun(criteria("k"), 100);
        ASSERT_TRUE(run);
        std::vector<RecordedRow> rows = {row("http://p/1", "t")};
        ASSERT_TRUE(writer.appendRows(*run, rows, 1));
    }
    history::Database holder;
    ASSERT_TRUE(holder.open(file, false));
    // IMMEDIATE takes the write lock at once. A plain BEGIN would take none until the first write,
    // and the reader would then have nothing to get past.
    ASSERT_TRUE(holder.execute("BEGIN IMMEDIATE"));

    HistoryStore reader;
    const auto opened = reader.open(file, false);
    ASSERT_TRUE(opened.opened()) << opened.message;
    const auto runs = reader.runs();
    ASSERT_TRUE(runs);
    EXPECT_EQ(runs->size(), 1u);
    EXPECT_TRUE(holder.execute("ROLLBACK"));
}

// Begins a run in `file` and ends the process without recording the run's end, as after a kill.
[[noreturn]] void beginRunAndVanish(const fs::path& file) {
    HistoryStore store;
    // The run is begun only if the file opened, and the exit status tells the waiting test which
    // way it went: 0 means that the run is in the file.
    const bool begun = store.open(file, true).opened() && store.beginRun(criteria("k"), 1).has_value();
    // _Exit runs no destructors and no exit handlers, so the store gets no chance to close or to
    // record an end. A plain return or exit() would not stand for a killed process as well.
    std::_Exit(begun ? 0 : 1);
}

#ifdef _WIN32
// Windows has no fork: the test program starts itself again with the file in this variable, and
// the copy begins the run before any test runs.
constexpr wchar_t kVanishingRunVariable[] = L"KESTRAVA_TEST_VANISHING_RUN";

// Initialised before main, so the copy never gets as far as the test runner: beginRunAndVanish
// does not return. In an ordinary start the variable is unset, the call gives 0 and only the false
// is left. The value itself is not used; the constant exists for what its initialiser does.
[[maybe_unused]] const bool vanishingRunChild = [] {
    wchar_t file[MAX_PATH * 4];
    if (GetEnvironmentVariableW(kVanishingRunVariable, file, MAX_PATH * 4) > 0)
        beginRunAndVanish(fs::path(file));
    return false;
}();

// The exit status of a child process that began a run in `file`, or -1 if it could not start.
long runInAnotherProcess(const fs::path& file) {
    wchar_t self[MAX_PATH * 4];
    if (GetModuleFileNameW(nullptr, self, MAX_PATH * 4) == 0)
        return -1;
    // The child gets the path through the environment: CreateProcessW is given no environment
    // block below, so the child inherits this process's one. The variable must therefore be set
    // before the call.
    SetEnvironmentVariableW(kVanishingRunVariable, file.wstring().c_str());
    // The quotes keep a program path with spaces in one piece. The text has to be a modifiable
    // string because CreateProcessW may write into the command line it is given.
    std::wstring commandLine = L"\"" + std::wstring(self) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const bool started =
        CreateProcessW(self, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process);
    // Removed before the result is looked at, so that a failed start leaves no variable behind to
    // turn a process started later into another vanishing run.
    SetEnvironmentVariableW(kVanishingRunVariable, nullptr);
    if (!started)
        return -1;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    // Both handles belong to the caller, the thread's as well as the process's, and the exit code
    // has to be read before the process handle is closed.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<long>(code);
}
#else
// The child leaves through beginRunAndVanish, which never returns, so it cannot run on into the
// rest of the tests as a second copy of the program.
long runInAnotherProcess(const fs::path& file) {
    const pid_t child = fork();
    if (child == 0)
        beginRunAndVanish(file);
    int status = 0;
    // The failed fork is tested first because waitpid with -1 would wait for any child at all
    // instead of reporting the failure.
    if (child < 0 || waitpid(child, &status, 0) != child)
        return -1;
    return WEXITSTATUS(status);
}
#endif

TEST(HistoryStore, RunOfAProcessThatIsGoneReadsInterrupted) {
    testsupport::TempDir dir;
    const fs::path file = dir.path() / "h.sqlite";
    // Run 1 has to be in the file before the lines below look through store.run(1), which would
    // otherwise be empty.
    ASSERT_EQ(runInAnotherProcess(file), 0);

    HistoryStore store;
    ASSERT_TRUE(store.open(file, true).opened());
    EXPECT_EQ(store.run(1)->end, RunEnd::Interrupted);
    // A run of this very process without an end is still running.
    const auto mine = store.beginRun(criteria("k"), 2);
    EXPECT_EQ(store.run(*mine)->end, RunEnd::Running);
    // Asked again after this process began run 2: a live run in the same file must not make the
    // abandoned one look as if it were running.
    EXPECT_EQ(store.run(1)->end, RunEnd::Interrupted);
}

// The first schema as the first release wrote it, with two runs sharing a link.
void writeFirstSchemaFile(const fs::path& file) {
    // The migration is stopped at version 1, and the rows are then written with plain SQL, since
    // HistoryStore would bring the file to the current schema on opening it. The INSERT into
    // run_rows names no columns, so its values follow the table's order: run, row number, keyword,
    // page, then the ten cells.
    history::Database database;
    ASSERT_TRUE(database.open(file, true));
    ASSERT_TRUE(history::migrate(database, 1));
    // In WAL mode and without the mark, as the builds of that schema made it.
    ASSERT_TRUE(database.execute("PRAGMA application_id = 0; PRAGMA journal_mode = WAL"));
    ASSERT_TRUE(database.execute(
        "INSERT INTO runs(id, started_ms, ended_ms, outcome, pid, rate_low, rate_high, monthly_sales, pages, "
        "days_left, price_low, price_high, shop, keywords) VALUES "
        "(1, 1000, 2000, 1, 0, '50', '100', '5', '10', '7', '20', '999', 0, 'a'),"
        "(2, 3000, 4000, 2, 0, '50', '100', '5', '10', '7', '20', '999', 1, 'b');"
        "INSERT INTO run_rows VALUES "
        "(1, 1, 'a', 1, '1', 't1', '1', '2', '3', '4', '5', '6', '7', 'http://m/1'),"
        "(1, 2, 'a', 1, '2', 't2', '1', '2', '3', '4', '5', '6', '7', 'http://m/2'),"
        "(2, 1, 'b', 2, '1', 't2', '1', '2', '3', '4', '9', '6', '7', 'http://m/2'),"
        "(2, 2, 'b', 2, '2', 't3', '1', '2', '3', '4', '5', '6', '7', 'http://m/3');"
        // The program wrote every text as bytes.
        "UPDATE runs SET rate_low = CAST(rate_low AS BLOB), keywords = CAST(keywords AS BLOB);"
        "UPDATE run_rows SET keyword = CAST(keyword AS BLOB), number = CAST(number AS BLOB), "
        "title = CAST(title AS BLOB), price = CAST(price AS BLOB), link = CAST(link AS BLOB);"));
    // Checks the starting point: if the file were already at a later version, the migration test
    // would pass without migrating anything.
    std::int64_t version = 0;
    ASSERT_TRUE(database.queryInteger("PRAGMA user_version", version));
    ASSERT_EQ(version, 1);
}

TEST(HistoryStore, OlderSchemaIsMigratedInOrderKeepingItsRuns) {
    testsupport::TempDir dir;
    const fs::path file = dir.path() / "h.sqlite";
    writeFirstSchemaFile(file);

    HistoryStore store;
    // Opened without leave to create, so migrating an existing file does not depend on that
    // argument.
    ASSERT_TRUE(store.open(file, false).opened()) << store.lastError();
    EXPECT_EQ(userVersion(file), history::kSchemaVersion);
    EXPECT_EQ(applicationId(file), history::kApplicationId);
    const auto runs = store.runs();
    ASSERT_TRUE(runs);
    ASSERT_EQ(runs->size(), 2u);
    EXPECT_EQ((*runs)[0].rowsKept, 2);
    EXPECT_EQ((*runs)[0].rowsNew, 2);
    EXPECT_EQ((*runs)[1].rowsKept, 2);
    EXPECT_EQ((*runs)[1].rowsNew, 1);
    EXPECT_EQ((*runs)[1].end, RunEnd::Stopped);
    const auto rows = store.rows(2);
    ASSERT_TRUE(rows);
    EXPECT_FALSE((*rows)[0].isNew);
    EXPECT_EQ((*rows)[0].cells[6], "9");
    EXPECT_TRUE((*rows)[1].isNew);
    // A migrated file takes new runs like a new one.
    std::vector<RecordedRow> more = {row("http://m/3", "t3")};
    const auto run = store.beginRun(criteria("c"), 5000);
    ASSERT_TRUE(run);
    EXPECT_EQ(*run, 3);
    ASSERT_TRUE(store.appendRows(*run, more, 1));
    EXPECT_FALSE(store.rows(3)->front().isNew);
}

// How a file in the way was made.
enum class Made {
    Nothing,       // no file
    Bytes,         // `content` written as the file
    Sql,           // `content` run in a fresh SQLite file
    OurTablesThen, // the current schema made by the migrations, then `content` run
};

// The cases below fill these members by position. messagePart is only a piece that the message
// must contain, so the wording around it may change freely.
struct RefusedFile {
    std::string name;
    Made made;
    std::string content;
    bool create; // open() asked to create
    OpenStatus status;
    std::string messagePart;
};

// Cases by their names in the test's output.
void PrintTo(const RefusedFile& c, std::ostream* out) {
    *out << c.name;
}

std::vector<RefusedFile> refusedFiles() {
    const std::string newer = "PRAGMA user_version = " + std::to_string(history::kSchemaVersion + 1) + ";";
    const std::string ourMark = "PRAGMA application_id = " + std::to_string(history::kApplicationId) + ";";
    const std::string another = "holds a database of another program";
    // Every case but the missing file asks open() to create, which shows that this permission
    // never extends to replacing a file already there. In emptyDatabase the table is made and
    // dropped so that a real SQLite file is left, with a header but no tables, unlike the
    // zeroBytes case.
    return {
        {"missing", Made::Nothing, "", false, OpenStatus::Missing, "there is no history yet"},
        {"zeroBytes", Made::Bytes, "", true, OpenStatus::NotADatabase, "is empty (0 bytes)"},
        {"text", Made::Bytes, std::string(5000, 'x'), true, OpenStatus::NotADatabase,
         "cannot be read as a history database"},
        {"emptyDatabase", Made::Sql, "CREATE TABLE t(x); DROP TABLE t;", true, OpenStatus::NotADatabase,
         "empty database"},
        {"negativeVersion", Made::Sql, "PRAGMA user_version = -1;", true, OpenStatus::NotADatabase,
         another + " (schema version -1)"},
        {"negativeVersionWithTables", Made::Sql, "CREATE TABLE log(line TEXT); PRAGMA user_version = -1;", true,
         OpenStatus::NotADatabase, another},
        {"versionOneWithOtherTables", Made::Sql,
         "CREATE TABLE accounts(name TEXT, balance INTEGER); PRAGMA user_version = 1;", true, OpenStatus::NotADatabase,
         another},
        {"versionTwoWithOtherTables", Made::Sql,
         "CREATE TABLE accounts(name TEXT, balance INTEGER); PRAGMA user_version = 2;", true, OpenStatus::NotADatabase,
         another},
        {"versionTwoWithOtherTablesInWalMode", Made::Sql,
         "PRAGMA journal_mode = WAL; CREATE TABLE accounts(name TEXT); PRAGMA user_version = 2;", true,
         OpenStatus::NotADatabase, another},
        {"ourTableNamesWithOtherColumns", Made::Sql,
         "CREATE TABLE runs(id INTEGER PRIMARY KEY, note TEXT); CREATE TABLE run_rows(run INTEGER, line TEXT); "
         "PRAGMA user_version = 1;",
         true, OpenStatus::NotADatabase, another + " (its tables are not Kestrava's)"},
        {"ourTablesAndOneMore", Made::OurTablesThen, "PRAGMA application_id = 0; CREATE TABLE notes(line TEXT);", true,
         OpenStatus::NotADatabase, another},
        {"ourTablesWithAnotherMark", Made::OurTablesThen, "PRAGMA application_id = 1234;", true,
         OpenStatus::NotADatabase, another + " (application id 1234)"},
        {"newerVersionWithoutOurMark", Made::Sql, "CREATE TABLE runs(id);" + newer, true, OpenStatus::NotADatabase,
         another},
        {"newerKestrava", Made::Sql, "CREATE TABLE runs(id);" + newer + ourMark, true, OpenStatus::NewerSchema,
         "was written by a newer version of Kestrava"},
        {"ourMarkWithoutTables", Made::Sql, ourMark, true, OpenStatus::NotADatabase, "damaged history"},
    };
}

// Every name in a folder.
std::set<std::string> entries(const fs::path& folder) {
    // Names only, held in a set because a directory is listed in no particular order. A log,
    // shared-memory or journal file beside the database would show up as one more name.
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

class RefusedFiles : public ::testing::TestWithParam<RefusedFile> {};

TEST_P(RefusedFiles, AreRefusedWithAReasonAndLeftAsTheyWere) {
    const RefusedFile& c = GetParam();
    testsupport::TempDir dir;
    // A folder name that must be written out in a file URI, so the read-only look finds it
    // (Windows allows no '?' in a name; '#' and '%' end or escape a URI as well).
#ifdef _WIN32
    const fs::path folder = dir.path() / fs::path(u8"用户 #1 %");
#else
    const fs::path folder = dir.path() / fs::path(u8"用户 #1 ?%");
#endif
    ASSERT_TRUE(fs::create_directory(folder));
    const fs::path file = folder / "history.sqlite";
    if (c.made == Made::Bytes) {
        ASSERT_TRUE(os::writeWholeFile(file, c.content));
    } else if (c.made != Made::Nothing) {
        // This connection ends with the block, before the bytes and names are recorded. For a case
        // in WAL mode, closing the last connection moves the log into the file and removes the
        // side files; done later, it would look like a change made by open().
        history::Database database;
        ASSERT_TRUE(database.open(file, true));
        if (c.made == Made::OurTablesThen) {
            ASSERT_TRUE(history::migrate(database)) << database.lastError();
        }
        ASSERT_TRUE(database.execute(c.content)) << database.lastError();
    }
    const auto before = os::readWholeFile(file);
    // For the missing file this set is empty, so the comparison at the end also proves that the
    // refused opening made no file.
    const std::set<std::string> namesBefore = entries(folder);

    HistoryStore store;
    const history::OpenOutcome outcome = store.open(file, c.create);
    EXPECT_EQ(outcome.status, c.status) << outcome.message;
    EXPECT_NE(outcome.message.find(c.messagePart), std::string::npos) << outcome.message;
    EXPECT_NE(outcome.message.find(os::utf8Path(file)), std::string::npos) << outcome.message;
    // The windows say it in Chinese: beside the file's name and the program's, no Latin word.
    std::string windowWords = outcome.windowMessage;
    const std::string name = os::utf8Path(file);
    ASSERT_NE(windowWords.find(name), std::string::npos) << outcome.windowMessage;
    // The path goes first, because the temporary folder's own Latin letters would otherwise be
    // counted. The loop below then takes out the program's name, eight letters, as often as it
    // occurs.
    windowWords.erase(windowWords.find(name), name.size());
    for (std::size_t at; (at = windowWords.find("Kestrava")) != std::string::npos;)
        windowWords.erase(at, 8);
    // Only ASCII letters are counted. The bytes of a Chinese character in UTF-8 are all 0x80 or
    // above and fall outside both ranges, whether char is signed or not.
    EXPECT_EQ(std::count_if(windowWords.begin(), windowWords.end(),
                            [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }),
              0)
        << outcome.windowMessage;
    // Byte for byte as it was, and nothing made beside it: no log, no shared memory, no journal.
    EXPECT_TRUE(os::readWholeFile(file) == before) << "the file's bytes changed";
    EXPECT_EQ(entries(folder), namesBefore);
}

// GoogleTest accepts only letters, digits and underscores in these names and needs each to be
// different, which new entries in refusedFiles() have to respect.
INSTANTIATE_TEST_SUITE_P(HistoryStore, RefusedFiles, ::testing::ValuesIn(refusedFiles()),
                         [](const auto& info) { return info.param.name; });

TEST(HistoryStore, MigrationStepsStayWithinTheVersionsThisBuildKnows) {
    testsupport::TempDir dir;
    const fs::path file = dir.path() / "h.sqlite";
    history::Database database;
    ASSERT_TRUE(database.open(file, true));
    // One past the newest version and one below zero are both refused while the file is still new,
    // so these refusals come from the target asked for, not from anything the file holds.
    EXPECT_FALSE(history::migrate(database, history::kSchemaVersion + 1));
    EXPECT_FALSE(history::migrate(database, -1));
    // A file that is not a history is refused under the write lock too, untouched.
    ASSERT_TRUE(database.execute("CREATE TABLE log(line TEXT); PRAGMA user_version = -1;"));
    const auto before = os::readWholeFile(file);
    EXPECT_FALSE(history::migrate(database));
    EXPECT_NE(database.lastError().find("another program"), std::string::npos) << database.lastError();
    EXPECT_TRUE(os::readWholeFile(file) == before) << "the file's bytes changed";
    EXPECT_EQ(userVersion(file), -1);
}

TEST(HistoryStore, ANewFileIsMadeWholeWithItsMarkInWalMode) {
    testsupport::TempDir dir;
    const fs::path file = dir.path() / fs::path(u8"用户") / "data" / "history.sqlite";
    ASSERT_TRUE(fs::create_directories(file.parent_path()));
    {
        // The store must be closed before the folder is listed: in WAL mode an open connection
        // keeps its log and shared-memory files beside the database.
        HistoryStore store;
        ASSERT_TRUE(store.open(file, true).opened());
        std::vector<RecordedRow> rows = {row("http://n/1", text::gbk("新"))};
        const auto run = store.beginRun(criteria("k"), 1);
        ASSERT_TRUE(run);
        ASSERT_TRUE(store.appendRows(*run, rows, 1));
    }
    // Where it was asked for, and nothing else left there (no file it was built under).
    EXPECT_EQ(entries(file.parent_path()), (std::set<std::string>{"history.sqlite"}));
    // The header as SQLite defines it: WAL mode in bytes 18 and 19, the mark in 68 to 71.
    const std::string bytes = os::readWholeFile(file).value_or("");
    // An SQLite header is 100 bytes long. Stopping here on a shorter file, or on one that could
    // not be read and became "", keeps the fixed offsets below inside the text.
    ASSERT_GE(bytes.size(), 100u);
    // The length is given because the sixteenth byte of the signature is a NUL, which a string
    // made from the literal alone would drop.
    EXPECT_EQ(bytes.substr(0, 16), std::string("SQLite format 3\0", 16));
    EXPECT_EQ(bytes[18], 2);
    EXPECT_EQ(bytes[19], 2);
    // SQLite stores the application id with its highest byte first, so the four letters can be
    // read in the file in this order.
    EXPECT_EQ(bytes.substr(68, 4), "KSTV");
    EXPECT_EQ(applicationId(file), history::kApplicationId);

    HistoryStore again;
    ASSERT_TRUE(again.open(file, false).opened());
    ASSERT_EQ(again.rows(1).value_or(std::vector<RecordedRow>{}).size(), 1u);
    EXPECT_EQ(again.rows(1)->front().cells[1], text::gbk("新"));
}

TEST(HistoryStore, ProgramsMakingTheFileAtOnceShareOneFile) {
#ifdef _WIN32
    // Under Wine about one run in ten never returns: one of the four connections stays inside
    // SQLite while the others begin their runs (the same openings without the writes, in
    // RunRecorder.ProgramsOpeningANewFileAtOnceAllOpenIt, pass). Not yet known whether Wine's
    // file locks or the build is at fault; see docs/windows.md.
    GTEST_SKIP() << "hangs now and then under Wine; under investigation";
#endif
    testsupport::TempDir dir;
    const fs::path file = dir.path() / "history.sqlite";
    constexpr int kOpeners = 4;
    std::latch start(kOpeners);
    // One slot for each thread, made before any thread starts: nobody writes to another's slot and
    // the vector never grows, so no lock is needed. The slots are read only after every join.
    std::vector<std::string> failures(kOpeners);
    std::vector<std::thread> openers;
    for (int i = 0; i < kOpeners; ++i)
        openers.emplace_back([&, i] {
            // Each thread waits here until all four have arrived, so the openings fall together.
            // Without it the first might finish the file before the last one starts.
            start.arrive_and_wait();
            HistoryStore store;
            const history::OpenOutcome outcome = store.open(file, true);
            if (!outcome.opened())
                failures[i] = outcome.message;
            else if (!store.beginRun(criteria(std::string("k").append(std::to_string(i))), i))
                failures[i] = store.lastError();
        });
    for (std::thread& opener : openers)
        opener.join();
    for (const std::string& failure : failures)
        EXPECT_EQ(failure, "");
    HistoryStore store;
    ASSERT_TRUE(store.open(file, false).opened());
    // Four openers, four runs in one file. Had one program put its own new file over another's,
    // the run begun in the lost file would be missing from this count.
    EXPECT_EQ(store.runs().value_or(std::vector<history::RunSummary>{}).size(), static_cast<std::size_t>(kOpeners));
}

TEST(HistoryStore, AFileOfAnEarlierBuildKeepsItsRunsAndGetsTheMark) {
    testsupport::TempDir dir;
    const fs::path file = dir.path() / "history.sqlite";
    {
        HistoryStore store;
        ASSERT_TRUE(store.open(file, true).opened());
        std::vector<RecordedRow> rows = {row("http://e/1", text::gbk("旧")), row("http://e/2", "")};
        const auto run = store.beginRun(criteria("k"), 10);
        ASSERT_TRUE(run);
        ASSERT_TRUE(store.appendRows(*run, rows, 1));
        ASSERT_TRUE(store.endRun(*run, RunEnd::Normal, 20));
    }
    {
        // Builds before the mark left it at 0.
        history::Database earlier;
        ASSERT_TRUE(earlier.open(file, false));
        ASSERT_TRUE(earlier.execute("PRAGMA application_id = 0"));
    }
    // Makes sure that the mark is really gone, since the check after the next opening would
    // otherwise pass on the mark the first opening wrote.
    ASSERT_EQ(applicationId(file), 0);

    HistoryStore store;
    const history::OpenOutcome outcome = store.open(file, false);
    ASSERT_TRUE(outcome.opened()) << outcome.message;
    // Opening is enough to write the mark, even without leave to create. The tables are what
    // identify the file as a history while the mark is 0.
    EXPECT_EQ(applicationId(file), history::kApplicationId);
    const auto runs = store.runs();
    ASSERT_TRUE(runs);
    ASSERT_EQ(runs->size(), 1u);
    EXPECT_EQ(runs->front().end, RunEnd::Normal);
    EXPECT_EQ(runs->front().rowsKept, 2);
    const auto rows = store.rows(1);
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 2u);
    EXPECT_EQ((*rows)[0].cells[1], text::gbk("旧"));
    EXPECT_EQ((*rows)[1].cells[9], "http://e/2");
}

TEST(HistoryStore, AnIndexViewOrTriggerAddedToAHistoryLeavesItOurs) {
    testsupport::TempDir dir;
    const fs::path file = dir.path() / "history.sqlite";
    {
        HistoryStore store;
        ASSERT_TRUE(store.open(file, true).opened());
        ASSERT_TRUE(store.beginRun(criteria("k"), 1));
    }
    {
        history::Database other;
        ASSERT_TRUE(other.open(file, false));
        // None of these three adds a table. That is the difference from the ourTablesAndOneMore
        // case, where a single extra table makes the file another program's.
        ASSERT_TRUE(other.execute("CREATE INDEX runs_by_start ON runs(started_ms);"
                                  "CREATE VIEW run_starts AS SELECT started_ms FROM runs;"
                                  "CREATE TRIGGER no_deletes BEFORE DELETE ON runs BEGIN SELECT 1; END;"));
    }
    HistoryStore store;
    const history::OpenOutcome outcome = store.open(file, false);
    ASSERT_TRUE(outcome.opened()) << outcome.message;
    EXPECT_EQ(store.runs().value_or(std::vector<history::RunSummary>{}).size(), 1u);
}

TEST(HistoryStore, DamagedHeaderIsNotADatabase) {
    testsupport::TempDir dir;
    const fs::path file = dir.path() / "h.sqlite";
    {
        HistoryStore store;
        ASSERT_TRUE(store.open(file, true).opened());
    }
    std::string bytes = os::readWholeFile(file).value();
    ASSERT_GT(bytes.size(), 100u);
    // The replacement is exactly 16 bytes, as long as the signature, so everything after it stays
    // at its place and only the signature is damaged.
    bytes.replace(0, 16, "not a database!!");
    ASSERT_TRUE(os::writeWholeFile(file, bytes));
    HistoryStore store;
    EXPECT_EQ(store.open(file, false).status, OpenStatus::NotADatabase);
}

} // namespace
