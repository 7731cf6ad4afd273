// kestrava-collect watch secret set / remove against a real Secret Service (gnome-keyring in a
// private D-Bus session, started by with-secret-service.sh), and a channel that finds its key
// there before the environment; without a session bus, the environment variable alone.
#include <gtest/gtest.h>

#include "ProgramRun.h"
#include "os/WholeFile.h"
#include "support/PostReceiver.h"

namespace {

namespace fs = std::filesystem;
using clitest::ProgramResult;
using testsupport::Receiver;

// The two secrets differ, so the token that reaches the hook shows which of the two places it came
// from.
const std::string kStored = "tok-Stored-91x";
const std::string kFromEnvironment = "tok-Env-12y";

// Each test starts with a watch w whose channel takes its key from HOOK_KEY, and with no value for
// that name in the environment. The tests then fill the store or the environment and read the
// result from the header the hook received.
class WatchSecretCommand : public ::testing::Test {
protected:
    // The environment has to be set before the first run(), which already uses it to add the
    // watch. HOOK_KEY is listed with no value, so that one set in the surrounding shell does not
    // decide a test.
    WatchSecretCommand() : m_hook({{200, "{}"}}) {
        settings.environment = {{"XDG_CONFIG_HOME", (program.directory / "config").string()},
                                {"HOOK_KEY", std::nullopt}};
        const std::string watches =
            "[channel.hook]\nkind = \"webhook\"\nurl = \"" + m_hook.url("/in") + "\"\ntoken_variable = \"HOOK_KEY\"\n";
        EXPECT_TRUE(os::writeWholeFile(program.directory / "data" / "watches.toml", watches));
        EXPECT_EQ(run({"watch", "add", "w", "x", "--every", "6h", "--notify", "hook"}).exitCode, 0);
    }
    // The Secret Service is not part of the program's directory, so a key left there could be
    // found by the next test. The result is ignored, because many tests end with no key stored.
    ~WatchSecretCommand() override { run({"watch", "secret", "remove", "HOOK_KEY"}); }
    ProgramResult run(const std::vector<std::string>& arguments, const std::string& input = {}) {
        // The input is put into a copy of the settings, so a secret given to one run is not fed to
        // the next.
        clitest::RunSettings withInput = settings;
        withInput.input = input;
        return clitest::runProgram(program.executable, arguments, withInput);
    }
    void setEnvironment(const std::string& name, std::optional<std::string> value) {
        // An existing entry is changed in place, so a name is listed once and no second entry can
        // contradict it. A value of nullopt stands for a variable that is not set.
        for (auto& [variable, setting] : settings.environment)
            if (variable == name) {
                setting = std::move(value);
                return;
            }
        settings.environment.emplace_back(name, std::move(value));
    }
    // The bearer token the hook was last sent, "" when nothing reached it.
    std::string lastToken() const {
        const std::vector<testsupport::Received> received = m_hook.received();
        // The header is returned whole, so comparisons include the word Bearer.
        return received.empty() ? "" : received.back().authorization;
    }
    // Every output and every file of the program directory, where no secret may ever be.
    std::string everythingWritten(const std::vector<ProgramResult>& results) const {
        std::string all;
        for (const ProgramResult& result : results)
            all += result.out + result.err;
        // Covers the config folder as well as the data, since both lie below this directory. The
        // executable is passed over because it is not something the runs wrote.
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(program.directory))
            if (entry.is_regular_file() && entry.path() != program.executable)
                all += os::readWholeFile(entry.path()).value_or("");
        return all;
    }

    clitest::ProgramCopy program;
    clitest::RunSettings settings;

private:
    Receiver m_hook;
};

// Walks through the four states of the two places: neither has the key, both have it, only the
// environment has it, and the store is asked to remove what it no longer holds.
TEST_F(WatchSecretCommand, AStoredSecretIsFoundBeforeTheEnvironmentAndRemovedAgain) {
    // Neither the store nor the environment: nothing is sent, and the user is told where to put it.
    const ProgramResult missing = run({"watch", "test", "w"});
    // The same status as for a channel that refuses: the message was not told.
    EXPECT_EQ(missing.exitCode, 6) << missing.err;
    EXPECT_NE(missing.err.find("no secret HOOK_KEY in the Secret Service (kestrava-collect watch secret set "
                               "HOOK_KEY) nor in the environment"),
              std::string::npos)
        << missing.err;
    EXPECT_EQ(lastToken(), "");

    // The newline ends the input as a typed line would. The header checked below has the secret
    // without it.
    const ProgramResult kept = run({"watch", "secret", "set", "HOOK_KEY"}, kStored + "\n");
    ASSERT_EQ(kept.exitCode, 0) << kept.err;
    EXPECT_NE(kept.err.find("kept HOOK_KEY in the Secret Service"), std::string::npos) << kept.err;

    // The store's secret wins over the environment's.
    setEnvironment("HOOK_KEY", kFromEnvironment);
    const ProgramResult fromStore = run({"watch", "test", "w"});
    EXPECT_EQ(fromStore.exitCode, 0) << fromStore.err;
    EXPECT_EQ(lastToken(), "Bearer " + kStored);

    // The environment still holds its value, so the next test message must fall back to it.
    const ProgramResult removed = run({"watch", "secret", "remove", "HOOK_KEY"});
    EXPECT_EQ(removed.exitCode, 0) << removed.err;
    const ProgramResult fromEnvironment = run({"watch", "test", "w"});
    EXPECT_EQ(fromEnvironment.exitCode, 0) << fromEnvironment.err;
    EXPECT_EQ(lastToken(), "Bearer " + kFromEnvironment);
    const ProgramResult removedAgain = run({"watch", "secret", "remove", "HOOK_KEY"});
    // Removing a key that is not there is reported as an error and not passed over as done.
    EXPECT_EQ(removedAgain.exitCode, 2);
    EXPECT_NE(removedAgain.err.find("holds no HOOK_KEY"), std::string::npos) << removedAgain.err;

    // Searched at the end, with the output of each step, so a leak in any one of them is found.
    const std::string written = everythingWritten({missing, kept, fromStore, removed, fromEnvironment, removedAgain});
    EXPECT_EQ(written.find(kStored), std::string::npos);
    EXPECT_EQ(written.find(kFromEnvironment), std::string::npos);
}

// Refused calls must do three things: end with 2, say why, and leave the store as empty as it was.
TEST_F(WatchSecretCommand, WrongUsesAreRefusedAndKeepNothing) {
    struct Case {
        std::vector<std::string> arguments;
        std::string input;
        std::string said;
    };
    // The first case passes the secret as an argument, where other processes could read it from
    // the command line. An input of one bare newline counts as no secret, just like empty input.
    // The last case uses a word that is no subcommand.
    const Case cases[] = {
        {{"watch", "secret", "set", "HOOK_KEY", kStored}, "", "never from an argument"},
        {{"watch", "secret", "set", "HOOK_KEY"}, "", "no secret on standard input"},
        {{"watch", "secret", "set", "HOOK_KEY"}, "\n", "no secret on standard input"},
        {{"watch", "secret", "set", "HOOK KEY"}, kStored + "\n", "is no secret's name"},
        {{"watch", "secret", "keep", "HOOK_KEY"}, kStored + "\n", "usage:"},
    };
    for (const Case& c : cases) {
        const ProgramResult result = run(c.arguments, c.input);
        EXPECT_EQ(result.exitCode, 2) << c.arguments[3];
        EXPECT_NE(result.err.find(c.said), std::string::npos) << result.err;
        // The message must not repeat the secret, even where it was typed as an argument.
        EXPECT_EQ(result.err.find(kStored), std::string::npos);
    }
    setEnvironment("HOOK_KEY", std::nullopt);
    // With the environment empty too, exit 6 shows that none of the cases above stored a key.
    EXPECT_EQ(run({"watch", "test", "w"}).exitCode, 6);
    EXPECT_EQ(lastToken(), "");
}

TEST_F(WatchSecretCommand, WithoutASessionBusTheEnvironmentVariableIsTheOnePlace) {
    // A headless machine, a cron job: no bus address, no user bus socket.
    setEnvironment("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    setEnvironment("XDG_RUNTIME_DIR", std::nullopt);
    // Setting a secret fails outright here; the message points to the environment variable as the
    // place to use.
    const ProgramResult refused = run({"watch", "secret", "set", "HOOK_KEY"}, kStored + "\n");
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.err.find("no D-Bus session bus"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("environment variable HOOK_KEY"), std::string::npos) << refused.err;

    setEnvironment("HOOK_KEY", kFromEnvironment);
    const ProgramResult told = run({"watch", "test", "w"});
    // The missing bus is no error when sending: the key is taken from the environment and the
    // message goes out.
    EXPECT_EQ(told.exitCode, 0) << told.err;
    EXPECT_EQ(lastToken(), "Bearer " + kFromEnvironment);
    EXPECT_EQ(everythingWritten({refused, told}).find(kStored), std::string::npos);
}

} // namespace
