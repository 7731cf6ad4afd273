// kestrava-collect watch add, list, run, test and remove as a user and the scheduler run them:
// against the sample platform, over several "days" (the clock given for tests), with a
// loopback webhook that records what it is told.
#include <signal.h>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "ProgramRun.h"
#include "SamplePlatform.h"
#include "os/WholeFile.h"
#include "support/PostReceiver.h"

namespace {

namespace fs = std::filesystem;
using clitest::ProgramCopy;
using clitest::ProgramResult;
using testsupport::Receiver;

// Seconds, added to kStart to step the program's clock: kDay / 4 is 21600, the six hours of an
// "every 6h" watch.
constexpr std::int64_t kDay = 86400;
// A fixed Unix time passed through --clock-for-tests, so a digest's when_unix can be compared
// exactly instead of within a margin.
constexpr std::int64_t kStart = 1780000000;

// A sample platform started on construction, with the fault it is to show. Port 0 goes in and the
// port that start() returns is kept, so two of them can run side by side in one test. Three pages
// are enough for a watch to be widened twice, from 1 to 2 to 3, and find new items each time.
struct Platform {
    explicit Platform(sampleplatform::Fault fault = sampleplatform::Fault::None) {
        sampleplatform::Options options;
        options.port = 0;
        options.pages = 3;
        options.fault = fault;
        port = server.start(options);
    }
    // The address is built from the port the server returned, so it holds only for this object's
    // server. A watch saved with it must be edited to point at another Platform.
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port); }
    sampleplatform::SamplePlatform server;
    int port = -1;
};

// Each run() is a run of the program of its own, so what one command leaves for the next passes
// through files: watches.toml, the state and the history in the data folder, and the units in the
// config folder. Tests write or edit those files between runs to set up a case.
class WatchCommand : public ::testing::Test {
protected:
    // m_config is built from program.directory, which works because program is declared before it
    // and members are initialised in declaration order. HOME and XDG_CONFIG_HOME point into the
    // program's directory, so timer and service files land there and not in the account of whoever
    // runs the tests. HOOK_TOKEN is the variable that channels name in token_variable.
    WatchCommand() : m_config(program.directory / "config") {
        settings.environment = {{"XDG_CONFIG_HOME", m_config.string()},
                                {"HOME", program.directory.string()},
                                {"HOOK_TOKEN", std::string("tok-Secret-77")}};
    }
    ProgramResult run(const std::vector<std::string>& arguments) {
        return clitest::runProgram(program.executable, arguments, settings);
    }
    fs::path file(const std::string& name) const { return program.directory / "data" / name; }
    // A file that cannot be read gives "<missing>", so a search for expected text fails with a
    // readable value in place of an exception.
    std::string text(const std::string& name) const { return os::readWholeFile(file(name)).value_or("<missing>"); }
    // Edits the file as a user would between two runs. Only the first occurrence is replaced, so
    // the text must be specific enough to hit the right table. The ASSERT macros need a void
    // function and leave just this helper: the test itself goes on after a failure here.
    void replaceInWatches(const std::string& from, const std::string& to) {
        std::string watches = text("watches.toml");
        const std::size_t at = watches.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        watches.replace(at, from.size(), to);
        ASSERT_TRUE(os::writeWholeFile(file("watches.toml"), watches));
    }
    // Where systemd looks for a user's own units, below XDG_CONFIG_HOME.
    fs::path unitFolder() const { return m_config / "systemd" / "user"; }

    ProgramCopy program;
    clitest::RunSettings settings;

private:
    fs::path m_config;
};

// Parses what the webhook received, one JSON value per request. A body that is not JSON throws,
// which GoogleTest reports as a failure of the test.
std::vector<nlohmann::json> bodies(const Receiver& receiver) {
    std::vector<nlohmann::json> out;
    for (const testsupport::Received& received : receiver.received())
        out.push_back(nlohmann::json::parse(received.body));
    return out;
}

// One story in which each step leans on the ones before: the counts of received messages and the
// run numbers in the history add up, so a step put in or taken out shifts the numbers checked
// later.
TEST_F(WatchCommand, AWatchIsSavedScheduledRunToldAndRemoved) {
    Platform platform;
    ASSERT_GT(platform.port, 0);
    Receiver hook({{200, "{}"}});
    // Written before the watch is added, because --notify hook is refused unless the channel is
    // already defined. The note on the first line is there to show that the program keeps text it
    // did not write.
    ASSERT_TRUE(
        os::writeWholeFile(file("watches.toml"), "# my own notes\n[channel.hook]\nkind = \"webhook\"\nurl = \"" +
                                                     hook.url("/in") + "\"\ntoken_variable = \"HOOK_TOKEN\"\n"));

    // Add: saved with the user's lines kept, the units written, the crontab line given.
    const ProgramResult added = run({"watch", "add", "早上", "连衣裙", "--pages", "1", "--search-base", platform.base(),
                                     "--every", "6h", "--notify", "hook"});
    ASSERT_EQ(added.exitCode, 0) << added.err;
    // rfind with position 0 tries only the start of the text, so a result of 0 means "begins
    // with".
    EXPECT_EQ(text("watches.toml").rfind("# my own notes\n", 0), 0u);
    // The name is not ASCII, and a bare TOML key cannot hold it, hence the quotes in the table's
    // heading.
    EXPECT_NE(text("watches.toml").find("[watch.\"早上\"]"), std::string::npos);
    // Six hours become a cron step: minute 0 of hours 0, 6, 12 and 18. The path and the name are
    // in single quotes for the shell.
    EXPECT_NE(added.out.find("0 */6 * * * '" + program.executable.string() + "' watch run '早上'"), std::string::npos)
        << added.out;
    // Without a running systemd the command still succeeds and writes the units; the user is told
    // on standard error.
    EXPECT_NE(added.err.find("systemd is not running here"), std::string::npos) << added.err;
    // The unit's file name carries the watch's name as escaped UTF-8 bytes: e6 97 a9 for the first
    // character and e4 b8 8a for the second. Each doubled backslash here is a single one in the
    // file name.
    const fs::path timer = unitFolder() / "kestrava-watch-\\xe6\\x97\\xa9\\xe4\\xb8\\x8a.timer";
    const fs::path service = unitFolder() / "kestrava-watch-\\xe6\\x97\\xa9\\xe4\\xb8\\x8a.service";
    EXPECT_TRUE(fs::exists(timer));
    // Inside the unit the name stands unescaped, since there it is an argument to the program and
    // must equal the key in watches.toml.
    EXPECT_NE(os::readWholeFile(service).value_or("").find("ExecStart=\"" + program.executable.string() +
                                                           "\" watch run \"早上\""),
              std::string::npos);
    // A second watch of the name, a channel not defined and a bad period are refused.
    EXPECT_EQ(run({"watch", "add", "早上", "x", "--every", "6h"}).exitCode, 2);
    const ProgramResult noChannel = run({"watch", "add", "b", "x", "--every", "6h", "--notify", "nobody"});
    EXPECT_EQ(noChannel.exitCode, 2);
    EXPECT_NE(noChannel.err.find("nobody"), std::string::npos);
    const ProgramResult badPeriod = run({"watch", "add", "c", "x", "--every", "7h"});
    EXPECT_EQ(badPeriod.exitCode, 2);
    // The message has to repeat the period that was typed. Of the periods tried in these tests 1h
    // and 6h are taken, 5h and 7h refused.
    EXPECT_NE(badPeriod.err.find("7h"), std::string::npos);

    // Day 1: everything is new; the digest goes to the hook, and --exit-new says so.
    const ProgramResult first =
        run({"watch", "run", "早上", "--exit-new", "--clock-for-tests", std::to_string(kStart)});
    // Exit 10 comes from --exit-new together with new items; the same run without the option ends
    // with 0, as the later runs show. It is an ASSERT because the checks below index into the
    // first message.
    ASSERT_EQ(first.exitCode, 10) << first.err;
    std::vector<nlohmann::json> told = bodies(hook);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0]["kind"], "digest");
    EXPECT_EQ(told[0]["watch"], "早上");
    EXPECT_EQ(told[0]["when_unix"], kStart);
    EXPECT_GT(told[0]["new"].get<int>(), 0);
    // The webhook channel sets no max_items, so the digest lists as many items as it counts as
    // new.
    EXPECT_EQ(told[0]["items"].size(), told[0]["new"].get<std::size_t>());
    // With an empty history each row found is a new one, so both figures agree. They part once a
    // later run meets known items.
    EXPECT_EQ(told[0]["rows"], told[0]["new"]);
    // The channel names the variable HOOK_TOKEN, and its value travels as a bearer token in the
    // Authorization header.
    EXPECT_EQ(hook.received()[0].authorization, "Bearer tok-Secret-77");
    // The token may go to the hook but not into the program's own output, which a scheduler would
    // keep in its logs.
    EXPECT_EQ(first.err.find("tok-Secret-77"), std::string::npos);
    EXPECT_EQ(first.out.find("tok-Secret-77"), std::string::npos);

    // Six hours later nothing is new: no digest, exit 0 even with --exit-new.
    const ProgramResult second =
        run({"watch", "run", "早上", "--exit-new", "--clock-for-tests", std::to_string(kStart + kDay / 4)});
    EXPECT_EQ(second.exitCode, 0) << second.err;
    // Still the one message of the first run.
    EXPECT_EQ(hook.received().size(), 1u);
    // Both runs are in the history as any other run.
    const ProgramResult history = run({"history"});
    EXPECT_EQ(history.exitCode, 0);
    // The leading newline ties the 2 to the start of a line, so a 2 in another column, or the end
    // of a 12, does not count as run 2.
    EXPECT_NE(history.out.find("\n2 "), std::string::npos) << history.out;

    // The list shows the last outcome and the next run.
    const ProgramResult listed = run({"watch", "list"});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    // The fields of a line are separated by tabs. Including the tab checks the whole field and not
    // just its beginning.
    EXPECT_NE(listed.out.find("早上\tevery 6h\t"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find(", 0 new\t"), std::string::npos) << listed.out;

    // A more pages the next day: the second page's items are new, and told.
    replaceInWatches("pages = \"1\"", "pages = \"2\"");
    // This run finds new items but is started without --exit-new, so it ends with 0.
    ASSERT_EQ(run({"watch", "run", "早上", "--clock-for-tests", std::to_string(kStart + kDay)}).exitCode, 0);
    told = bodies(hook);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_GT(told[1]["new"].get<int>(), 0);
    // Fewer new than rows: the items of page 1 are read again and counted as rows, but the history
    // already knows them.
    EXPECT_LT(told[1]["new"].get<int>(), told[1]["rows"].get<int>());

    // A channel that refuses: the run is kept, the exit status says it, so does the list.
    hook.setAnswers({{500, "down"}});
    // The third page supplies new items. Without them the run would have no digest to send, as in
    // the second run, and the refusing channel would not be asked.
    replaceInWatches("pages = \"2\"", "pages = \"3\"");
    const ProgramResult refused = run({"watch", "run", "早上", "--clock-for-tests", std::to_string(kStart + 2 * kDay)});
    // Exit 6 sets "the run worked but a channel was not told" apart from a failed run, which ends
    // with 3.
    EXPECT_EQ(refused.exitCode, 6) << refused.err;
    EXPECT_NE(refused.err.find("channel hook (webhook): NOT told, HTTP 500"), std::string::npos) << refused.err;
    EXPECT_NE(run({"watch", "list"}).out.find("a channel was not told"), std::string::npos);
    // The fourth run, after two on page 1 and one on two pages, is recorded although its digest
    // was refused.
    EXPECT_NE(run({"history"}).out.find("\n4 "), std::string::npos);
    // The hook accepts again, or the test message below would be refused too.
    hook.setAnswers({{200, "{}"}});

    // watch test: a test message, and what the channel answered.
    const ProgramResult tested = run({"watch", "test", "早上"});
    EXPECT_EQ(tested.exitCode, 0) << tested.err;
    // Looks at the last message, because the digests sent before it are still in the receiver's
    // list.
    EXPECT_EQ(bodies(hook).back()["kind"], "test");
    EXPECT_NE(tested.err.find("channel hook (webhook): told, HTTP 200"), std::string::npos) << tested.err;

    // Remove: the table goes, the user's lines and the channel stay, the units go.
    const ProgramResult removed = run({"watch", "remove", "早上"});
    EXPECT_EQ(removed.exitCode, 0) << removed.err;
    EXPECT_EQ(text("watches.toml").find("早上"), std::string::npos);
    // Note and channel table are searched as one piece, so neither a lost line nor anything
    // slipped in between them would pass.
    EXPECT_NE(text("watches.toml").find("# my own notes\n[channel.hook]"), std::string::npos);
    EXPECT_FALSE(fs::exists(timer));
    EXPECT_FALSE(fs::exists(service));
    // A name that is no longer there is an error of use, as a name that is already taken was when
    // adding.
    EXPECT_EQ(run({"watch", "remove", "早上"}).exitCode, 2);
}

// Failures are counted across separate runs of the program, and the alert belongs to the moment
// the count reaches three. The recovery is likewise told once, at the first run that works.
TEST_F(WatchCommand, AWatchThatKeepsFailingAlertsOnceAndSaysWhenItWorksAgain) {
    Platform working;
    // Runs beside the working one on its own port, so the watch can later be moved from one to the
    // other by changing its address.
    Platform failing(sampleplatform::Fault::Status500);
    ASSERT_GT(working.port, 0);
    ASSERT_GT(failing.port, 0);
    Receiver hook({{200, "{}"}});
    ASSERT_TRUE(os::writeWholeFile(file("watches.toml"),
                                   "[channel.hook]\nkind = \"webhook\"\nurl = \"" + hook.url("/in") + "\"\n"));
    // The schedule plays no part in what follows: the runs are started by hand with a clock of
    // their own.
    ASSERT_EQ(run({"watch", "add", "w", "连衣裙", "--pages", "1", "--search-base", failing.base(), "--at", "08:30",
                   "--notify", "hook"})
                  .exitCode,
              0);
    // Three failed runs in a row: exit 3 each, one alert at the third; a fourth adds none.
    for (int day = 0; day < 4; ++day) {
        const ProgramResult failed =
            run({"watch", "run", "w", "--clock-for-tests", std::to_string(kStart + day * 3600)});
        EXPECT_EQ(failed.exitCode, 3) << failed.err;
        // For 0 and 1 nothing has been sent; 2 is the third failure and brings the alert; 3 must
        // leave the count at 1.
        EXPECT_EQ(hook.received().size(), day < 2 ? 0u : 1u) << day;
    }
    std::vector<nlohmann::json> told = bodies(hook);
    EXPECT_EQ(told[0]["kind"], "failing");
    // The count as it stood when the alert was sent, not the four failures there are by now.
    EXPECT_EQ(told[0]["failures_in_row"], 3);
    EXPECT_EQ(told[0]["last_outcome"], "failed: every page failed");
    // The outcome is sent in both languages, so the receiving side does not have to translate it.
    EXPECT_EQ(told[0]["last_outcome_zh"], "失败：每一页都失败");
    EXPECT_NE(run({"watch", "list"}).out.find("failed: every page failed"), std::string::npos);

    // Working again: the digest of what is new, and one "working again".
    replaceInWatches(failing.base(), working.base());
    ASSERT_EQ(run({"watch", "run", "w", "--clock-for-tests", std::to_string(kStart + kDay)}).exitCode, 0);
    told = bodies(hook);
    // The alert, the digest and the notice of recovery, in that order: the digest comes before the
    // word that the watch works again.
    ASSERT_EQ(told.size(), 3u);
    EXPECT_EQ(told[1]["kind"], "digest");
    EXPECT_EQ(told[2]["kind"], "working_again");
    // A minute later there is nothing new to list and no failure to recover from, so the total
    // stays at three.
    ASSERT_EQ(run({"watch", "run", "w", "--clock-for-tests", std::to_string(kStart + kDay + 60)}).exitCode, 0);
    EXPECT_EQ(bodies(hook).size(), 3u);
}

// A run that finds the history locked must give up before it touches the network, and still leave
// a trace the user can see in the list.
TEST_F(WatchCommand, AWatchRunWhileTheLockIsHeldSendsNothingAndExits75) {
    Platform platform;
    Receiver hook({{200, "{}"}});
    ASSERT_TRUE(os::writeWholeFile(file("watches.toml"),
                                   "[channel.hook]\nkind = \"webhook\"\nurl = \"" + hook.url("/in") + "\"\n"));
    ASSERT_EQ(
        run({"watch", "add", "w", "连衣裙", "--search-base", platform.base(), "--every", "1h", "--notify", "hook"})
            .exitCode,
        0);
    // A separate process holds the lock, as another run of the program would.
    clitest::RunningProgram holder(LOCK_HOLDER_PATH, {file("history.lock").string()});
    // Waits until the holder has written its name into the file. Without this the watch could
    // start first, find the lock free and run normally.
    ASSERT_TRUE(clitest::waitUntil([&] { return text("history.lock").find("lock-holder") != std::string::npos; }));
    const ProgramResult locked = run({"watch", "run", "w"});
    EXPECT_EQ(locked.exitCode, 75) << locked.err;
    // The message names who holds the lock, read from the lock file's text.
    EXPECT_NE(locked.err.find("lock-holder"), std::string::npos);
    // No request at all shows that the lock is taken before the search begins, not just before the
    // results are stored.
    EXPECT_TRUE(platform.server.requests().empty());
    EXPECT_TRUE(hook.received().empty());
    EXPECT_NE(run({"watch", "list"}).out.find("not run: another run held the lock"), std::string::npos);
    holder.signal(SIGKILL);
    // Waits for the killed process to end, so it does not outlast the test.
    holder.wait();
}

// The fault sits on the third line: heading, keywords, then every. Commands that do not touch this
// watch must report it as well, since the file is read as a whole.
TEST_F(WatchCommand, AWatchesFileWithAFaultIsNamedByLineAndKey) {
    ASSERT_TRUE(os::writeWholeFile(file("watches.toml"), "[watch.a]\nkeywords = [\"x\"]\nevery = \"5h\"\n"));
    // Only the first element spells out its type; the type of the list is deduced from it and the
    // others are converted. The third command adds a different watch, b, and is still refused.
    for (const std::vector<std::string>& command : {std::vector<std::string>{"watch", "list"},
                                                    {"watch", "run", "a"},
                                                    {"watch", "add", "b", "y", "--every", "1h"}}) {
        const ProgramResult result = run(command);
        EXPECT_EQ(result.exitCode, 2) << command[1];
        EXPECT_NE(result.err.find("watches.toml, line 3, key watch.a.every: "), std::string::npos) << result.err;
    }
}

TEST_F(WatchCommand, EachSubcommandTellsItsUseAtHelpAndDoesNothingElse) {
    // A watch named by what a user types for help would otherwise be looked up, or refused.
    ASSERT_TRUE(os::writeWholeFile(file("watches.toml"), "[watch.a]\nkeywords = [\"x\"]\nevery = \"6h\"\n"));
    // Kept to show at the end that none of the help calls, remove among them, changed the file.
    const std::string before = text("watches.toml");
    for (const char* subcommand : {"list", "run", "remove", "test", "secret"}) {
        for (const char* asking : {"--help", "-h"}) {
            const ProgramResult result = run({"watch", subcommand, asking});
            EXPECT_EQ(result.exitCode, 0) << subcommand << " " << asking << ": " << result.err;
            // The help must begin with the usage line of the very subcommand asked about, not with
            // the general one.
            EXPECT_EQ(result.out.rfind(std::string("Usage: kestrava-collect watch ") + subcommand, 0), 0u)
                << result.out;
            // Help that was asked for is a normal result: it goes to standard output with exit 0
            // and leaves standard error empty.
            EXPECT_EQ(result.err, "") << subcommand;
        }
    }
    EXPECT_EQ(text("watches.toml"), before);
    EXPECT_NE(run({"watch", "run", "--help"}).out.find("\n  --exit-new  exit 10 "), std::string::npos);
    // The list of them, as the completions read it: a heading, then a word each.
    const std::string usage = run({"watch", "--help"}).out;
    // The exact layout matters here, two spaces before the word and the heading on a line of its
    // own, because another reader depends on it.
    EXPECT_NE(usage.find("\nSubcommands:\n  add     NAME "), std::string::npos) << usage;
}

// The cookie must reach the platform, while its value must stay out of everything the program
// prints or stores. The test therefore checks the requests first and then searches all the output
// and the data folder.
TEST_F(WatchCommand, AWatchsCookieFileReachesItsRunsAndNeverItsValues) {
    Platform platform;
    ASSERT_GT(platform.port, 0);
    // A distinctive value, so that finding it anywhere can only mean that the cookie leaked.
    const std::string session = "sess-Value-8812";
    // The name has a space in it, so the path must come through the option and the TOML string
    // whole. The file lies outside the data folder, which keeps it out of the search at the end.
    const fs::path cookies = program.directory / "browser cookies.txt";
    // Seven fields separated by tabs: domain, whether subdomains count, path, whether HTTPS is
    // required, expiry, name and value. Expiry 0 marks a session cookie.
    ASSERT_TRUE(os::writeWholeFile(cookies, "# Netscape HTTP Cookie File\n127.0.0.1\tFALSE\t/\tFALSE\t0\tsid\t" +
                                                session + "\n"));
    const ProgramResult added = run({"watch", "add", "w", "连衣裙", "--pages", "1", "--search-base", platform.base(),
                                     "--cookies", cookies.string(), "--every", "6h"});
    ASSERT_EQ(added.exitCode, 0) << added.err;
    // The watch names the file, never what it holds.
    EXPECT_NE(text("watches.toml").find("cookies_file = \"" + cookies.string() + "\""), std::string::npos)
        << text("watches.toml");

    const ProgramResult ran = run({"watch", "run", "w", "--clock-for-tests", std::to_string(kStart)});
    ASSERT_EQ(ran.exitCode, 0) << ran.err;
    const std::vector<sampleplatform::RecordedRequest> requests = platform.server.requests();
    ASSERT_FALSE(requests.empty());
    for (const sampleplatform::RecordedRequest& request : requests) {
        // Only targets that begin with /items/ are held to carry the cookie; other requests are
        // passed over.
        if (request.target.find("/items/") == 0) {
            EXPECT_NE(request.cookie.find("sid=" + session), std::string::npos) << request.target;
        }
    }

    const ProgramResult listed = run({"watch", "list"});
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    // The listing is included because it prints what was stored about the watch and its last run.
    std::string everything = added.out + added.err + ran.out + ran.err + listed.out + listed.err;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(program.directory / "data"))
        if (entry.is_regular_file())
            everything += os::readWholeFile(entry.path()).value_or("");
    EXPECT_EQ(everything.find(session), std::string::npos);
}

// The last outcome exists twice, as a record in the history and as a copy in watches-state.toml.
// The test makes the two differ, then takes the sources away one by one, to show the order in
// which the list uses them: history, figures of the state, words of the state.
TEST_F(WatchCommand, TheListTellsTheLastRunFromTheHistoryWhileItHoldsIt) {
    Platform platform;
    ASSERT_GT(platform.port, 0);
    ASSERT_EQ(run({"watch", "add", "w", "连衣裙", "--pages", "1", "--search-base", platform.base(), "--every", "6h"})
                  .exitCode,
              0);
    const ProgramResult ran = run({"watch", "run", "w", "--clock-for-tests", std::to_string(kStart)});
    ASSERT_EQ(ran.exitCode, 0) << ran.err;
    // What the history recorded of the run: its rows and how many were new.
    const ProgramResult history = run({"history"});
    ASSERT_EQ(history.exitCode, 0) << history.err;
    const std::string state = text("watches-state.toml");
    // The state points to the history by run number; this is how the list finds the record.
    ASSERT_NE(state.find("history_run = 1"), std::string::npos) << state;
    const std::size_t at = ran.err.find("w: ");
    ASSERT_NE(at, std::string::npos) << ran.err;
    // Cuts out the words between "w: ", which is 3 characters, and the end of the line. For "w:
    // abc" and a newline, at is 0 and the newline is at 6, so the length is 6 - 0 - 3 = 3.
    const std::string told = ran.err.substr(at + 3, ran.err.find('\n', at) - at - 3);

    // The state's copy altered (its words and its figures): the list still reads the history's record.
    const std::size_t copy = state.find(told);
    ASSERT_NE(copy, std::string::npos) << state;
    std::string altered = state;
    altered.replace(copy, told.size(), "copy in the state");
    const std::size_t rows = altered.find("\nrows = ");
    ASSERT_NE(rows, std::string::npos) << altered;
    // The pattern is 8 characters long with its newline, so the figure starts at rows + 8. The
    // search for the line's end starts at rows + 1 to step over that first newline. With "rows =
    // 12" and rows at 0 the end is at 10, and 10 - 0 - 8 = 2 characters are replaced.
    altered.replace(rows + 8, altered.find('\n', rows + 1) - rows - 8, "4242");
    ASSERT_TRUE(os::writeWholeFile(file("watches-state.toml"), altered));
    // The words of the real run still appear, so the list did not take them from the altered copy.
    EXPECT_NE(run({"watch", "list"}).out.find("\t" + told + "\t"), std::string::npos);

    // Without the history's record (the file gone), the state's copy is what there is.
    for (const char* part : {"history.sqlite", "history.sqlite-wal", "history.sqlite-shm"})
        fs::remove(file(part));
    // Now the altered figure shows, and it goes before the altered words, which are also in the
    // state.
    EXPECT_NE(run({"watch", "list"}).out.find("\t4242 rows, "), std::string::npos) << run({"watch", "list"}).out;
    // A state written before the figures were kept: its words.
    const std::size_t kind = altered.find("\noutcome = ");
    ASSERT_NE(kind, std::string::npos) << altered;
    // Erases from the newline before the key up to, but not including, the next one, so the
    // neighbouring lines stay whole. Without an outcome the figures are not used, although rows is
    // still there.
    altered.erase(kind, altered.find('\n', kind + 1) - kind);
    ASSERT_TRUE(os::writeWholeFile(file("watches-state.toml"), altered));
    EXPECT_NE(run({"watch", "list"}).out.find("\tcopy in the state\t"), std::string::npos);
}

// Two channels get the same digest: the webhook shows each item's post in full as JSON, and the
// group shows how the posts are laid out and cut. The posts in the JSON then serve as the expected
// text for the group.
TEST_F(WatchCommand, ADigestSaysEachNewItemAsAPostOfTheWatchsTemplate) {
    Platform platform;
    ASSERT_GT(platform.port, 0);
    // The group's robot reports success in the body, with errcode 0, and not by the HTTP status
    // alone.
    Receiver robot({{200, R"({"errcode":0,"errmsg":"ok"})"}});
    Receiver hook({{200, "{}"}});
    // The second template is a multi-line TOML string. The newline right after the opening quotes
    // is not part of the value, so its posts begin with the number.
    ASSERT_TRUE(os::writeWholeFile(
        file("templates.toml"), "[templates.\"默认\"]\ndefault = true\ntext = \"默认 {链接}\"\n\n"
                                "[templates.\"群发\"]\ntext = \"\"\"\n{序号}. {标题:4}\n券后 {佣金} {链接}\"\"\"\n"));
    // Only the group has max_items, so the webhook still gets the whole list to compare with.
    ASSERT_TRUE(os::writeWholeFile(file("watches.toml"),
                                   "[channel.group]\nkind = \"wecom\"\nurl = \"" + robot.url("/send") +
                                       "\"\ntoken_variable = \"HOOK_TOKEN\"\nmax_items = 2\n\n[channel.hook]\nkind = "
                                       "\"webhook\"\nurl = \"" +
                                       hook.url("/in") + "\"\n"));
    ASSERT_EQ(run({"watch", "add", "w", "连衣裙", "--pages", "1", "--search-base", platform.base(), "--every", "6h",
                   "--notify", "group", "hook"})
                  .exitCode,
              0);
    // Without a template line the file's default makes the posts; then the watch's own.
    const char* templateLines[] = {"", "template = \"群发\"\n"};
    for (std::size_t i = 0; i < std::size(templateLines); ++i) {
        // An empty line leaves the watch as it was added. Otherwise the key is put in front of
        // notify, which places it inside the watch's own table.
        if (*templateLines[i] != '\0')
            replaceInWatches("notify = [", std::string(templateLines[i]) + "notify = [");
        // Every run finds everything new again: the history goes between the cases.
        for (const char* part : {"history.sqlite", "history.sqlite-wal", "history.sqlite-shm"})
            fs::remove(file(part));
        const ProgramResult ran = run({"watch", "run", "w", "--clock-for-tests", std::to_string(kStart + i * kDay)});
        ASSERT_EQ(ran.exitCode, 0) << ran.err;

        const std::vector<nlohmann::json> told = bodies(hook);
        ASSERT_EQ(told.size(), i + 1);
        const nlohmann::json& items = told[i]["items"];
        // At least three items are needed, or the cut after two could not be seen.
        ASSERT_GT(items.size(), 2u);
        for (std::size_t n = 0; n < items.size(); ++n) {
            const std::string post = items[n]["post"];
            const std::string link = items[n]["link"];
            // The first pass expects the default template's text with the link; the second expects
            // the number, counted from 1: item 0 starts with "1. ".
            const std::string expected = i == 0 ? "默认 " + link : std::to_string(n + 1) + ". ";
            EXPECT_EQ(post.rfind(expected, 0), 0u) << post;
            EXPECT_NE(post.find(link), std::string::npos) << post;
            if (i == 1) {
                // The last line of the second template, with its placeholders filled from the same
                // item's commission and link.
                EXPECT_NE(post.find("\n券后 " + items[n]["commission"].get<std::string>() + " " + link),
                          std::string::npos)
                    << post;
            }
        }
        // The robot's text: the posts as blocks, cut at the channel's two items.
        const std::string content =
            nlohmann::json::parse(robot.received().at(i).body)["markdown"]["content"].get<std::string>();
        EXPECT_NE(content.find(items[0]["post"].get<std::string>()), std::string::npos) << content;
        EXPECT_NE(content.find(items[1]["post"].get<std::string>()), std::string::npos) << content;
        EXPECT_EQ(content.find(items[2]["post"].get<std::string>()), std::string::npos) << content;
        // The group is told how many items were left out: with 5 items and a limit of 2 the line
        // says 3.
        EXPECT_NE(content.find("及另外 " + std::to_string(items.size() - 2) + " 件"), std::string::npos) << content;
    }
    // watch add --template and --alert: kept as the watch's keys; a template the file lacks and a
    // rule that does not read are refused, and nothing is saved.
    const ProgramResult kept = run(
        {"watch", "add", "v", "x", "--every", "6h", "--template", "群发", "--alert", "price-down:10", "--alert=new"});
    ASSERT_EQ(kept.exitCode, 0) << kept.err;
    const std::string watches = text("watches.toml");
    const std::size_t table = watches.find("[watch.\"v\"]\n");
    ASSERT_NE(table, std::string::npos) << watches;
    // The search starts at v's own heading, because the watch w has the same template line by now.
    EXPECT_NE(watches.find("template = \"群发\"\n", table), std::string::npos) << watches;
    EXPECT_NE(watches.find("alerts = [\"price-down:10\", \"new\"]\n", table), std::string::npos) << watches;
    struct Refused {
        std::vector<std::string> options;
        std::string said;
    };
    // The last case ends the command line with --alert, so there is no word after it to take as
    // the rule.
    const Refused refused[] = {
        {{"--template", "没有"}, "--template: "},
        {{"--alert", "cheaper"}, "--alert: unknown rule cheaper"},
        {{"--alert"}, "--alert needs a rule"},
    };
    for (const Refused& c : refused) {
        std::vector<std::string> arguments = {"watch", "add", "u", "x", "--every", "6h"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const ProgramResult result = run(arguments);
        EXPECT_EQ(result.exitCode, 2) << c.said;
        EXPECT_NE(result.err.find(c.said), std::string::npos) << result.err;
    }
    // Checked after all the refusals: none of them may have saved the watch u, not even without
    // the option at fault.
    EXPECT_EQ(text("watches.toml").find("[watch.\"u\"]"), std::string::npos);
}

// One run with the rule "new" is followed to three places: the JSON of the webhook, the text of
// the group and the history's list of posted items.
TEST_F(WatchCommand, ADigestTellsTheRunsAlertsFirstAndItsItemsArePostedAfter) {
    Platform platform;
    ASSERT_GT(platform.port, 0);
    Receiver robot({{200, R"({"errcode":0,"errmsg":"ok"})"}});
    Receiver hook({{200, "{}"}});
    ASSERT_TRUE(
        os::writeWholeFile(file("watches.toml"),
                           "[channel.group]\nkind = \"wecom\"\nurl = \"" + robot.url("/send") +
                               "\"\ntoken_variable = \"HOOK_TOKEN\"\n\n[channel.hook]\nkind = \"webhook\"\nurl = \"" +
                               hook.url("/in") + "\"\n"));
    ASSERT_EQ(run({"watch", "add", "w", "连衣裙", "--pages", "1", "--search-base", platform.base(), "--every", "6h",
                   "--alert", "new", "--notify", "group", "hook"})
                  .exitCode,
              0);
    const ProgramResult ran = run({"watch", "run", "w", "--clock-for-tests", std::to_string(kStart)});
    ASSERT_EQ(ran.exitCode, 0) << ran.err;

    // Every item is new on the first day: the rule fired for each, and the JSON says so.
    const std::vector<nlohmann::json> told = bodies(hook);
    ASSERT_EQ(told.size(), 1u);
    const nlohmann::json& alerts = told[0]["alerts"];
    const nlohmann::json& items = told[0]["items"];
    ASSERT_GT(items.size(), 0u);
    ASSERT_EQ(alerts.size(), items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(alerts[i]["rule"], "new");
        // Alerts and items are compared by index, so they must come in the same order as well as
        // in the same number.
        EXPECT_EQ(alerts[i]["link"], items[i]["link"]);
        EXPECT_EQ(alerts[i]["title"], items[i]["title"]);
    }
    // The group's text: the alerts' lines before the first item.
    const std::string content =
        nlohmann::json::parse(robot.received().at(0).body)["markdown"]["content"].get<std::string>();
    const std::size_t firstAlert = content.find("【提醒】new ");
    ASSERT_NE(firstAlert, std::string::npos) << content;
    // Alerts stand above the items, where a reader of the group sees them first and where a cut of
    // the list does not reach them.
    EXPECT_LT(firstAlert, content.find(items[0]["post"].get<std::string>())) << content;

    // The digest's items are remembered as posted by the digest.
    const ProgramResult posted = run({"history", "posted", "--csv", file("posted.csv").string()});
    ASSERT_EQ(posted.exitCode, 0) << posted.err;
    const std::string csv = text("posted.csv");
    for (const nlohmann::json& item : items)
        EXPECT_NE(csv.find(",digest," + item["title"].get<std::string>() + "," + item["link"].get<std::string>()),
                  std::string::npos)
            << csv;
}

} // namespace
