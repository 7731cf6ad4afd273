#include "ProgramRun.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <optional>
#include <thread>

#include "os/WholeFile.h"

namespace clitest {
namespace fs = std::filesystem;

namespace {

// The conventional unprivileged user and group.
constexpr uid_t kNobody = 65534;

RunSettings withInput(const std::string& input) {
    RunSettings settings;
    settings.input = input;
    return settings;
}

// This process's environment with a plain C locale, as under cron (the program then reads and
// writes UTF-8), and then the run's own changes.
std::vector<std::string> childEnvironment(const RunSettings& settings) {
    std::map<std::string, std::optional<std::string>> changes{{"LC_ALL", "C"}};
    for (const auto& [name, value] : settings.environment)
        changes[name] = value;
    std::vector<std::string> out;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        if (changes.count(text.substr(0, text.find('='))) == 0)
            out.push_back(text);
    }
    for (const auto& [name, value] : changes) {
        if (value)
            out.push_back(name + "=" + *value);
    }
    return out;
}

// The process id keeps test programs running at once apart, and the counter keeps folders within
// one of them apart, also between threads.
fs::path freshFolder(const char* prefix) {
    static std::atomic<int> counter{0};
    const fs::path folder =
        fs::temp_directory_path() / (std::string(prefix) + std::to_string(getpid()) + "-" + std::to_string(counter++));
    // Process ids come round again, so a folder left by an earlier, aborted run may have this
    // name.
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

} // namespace

ProgramCopy::ProgramCopy() : directory(freshFolder("kestrava-collect-")) {
    executable = directory / "kestrava-collect";
    fs::copy_file(KESTRAVA_COLLECT_PATH, executable);
    fs::create_directory(directory / "data");
}

ProgramCopy::~ProgramCopy() {
    // With an error code the removal does not throw on failure, which in a destructor would end
    // the test program.
    std::error_code ignored;
    fs::remove_all(directory, ignored);
}

RunningProgram::RunningProgram(const fs::path& executable, const std::vector<std::string>& arguments,
                               const std::string& input)
    : RunningProgram(executable, arguments, withInput(input)) {}

RunningProgram::RunningProgram(const fs::path& executable, const std::vector<std::string>& arguments,
                               const RunSettings& settings)
    : m_files(freshFolder("kestrava-collect-io-")) {
    os::writeWholeFile(m_files / "in", settings.input);
    std::vector<std::string> argv = {executable.string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> pointers;
    for (std::string& argument : argv)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    const std::string in = settings.inputPath ? settings.inputPath->string() : (m_files / "in").string();
    const std::string out = settings.outputPath ? settings.outputPath->string() : (m_files / "out").string();
    const std::string err = (m_files / "err").string();
    // Everything the child needs is made here: after fork() in a process with other threads
    // (servers, receivers) only async-signal-safe calls are sound, and setenv() allocates.
    std::vector<std::string> environment = childEnvironment(settings);
    std::vector<char*> environmentPointers;
    for (std::string& entry : environment)
        environmentPointers.push_back(entry.data());
    environmentPointers.push_back(nullptr);

    m_pid = fork();
    if (m_pid == 0) {
        const int inFd = open(in.c_str(), O_RDONLY);
        const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | (settings.outputPath ? 0 : O_TRUNC), 0644);
        const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(inFd, 0);
        dup2(outFd, 1);
        dup2(errFd, 2);
        // Only this child gives up root, after its output files are open.
        if (settings.unprivileged && geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0))
            _exit(126);
        execve(pointers[0], pointers.data(), environmentPointers.data());
        _exit(127);
    }
}

RunningProgram::~RunningProgram() {
    // Once waited for, the process id may belong to another process and must not be killed.
    if (m_pid > 0 && !m_waited) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    std::error_code ignored;
    fs::remove_all(m_files, ignored);
}

// Empty as long as the child has not created the file.
std::string RunningProgram::errorSoFar() const {
    return os::readWholeFile(m_files / "err").value_or("");
}

// Call this before wait(), while the id still belongs to the child.
void RunningProgram::signal(int number) {
    kill(m_pid, number);
}

ProgramResult RunningProgram::wait() {
    ProgramResult result;
    int status = 0;
    if (!m_waited && waitpid(m_pid, &status, 0) == m_pid) {
        m_waited = true;
        // A signal is reported as a shell does: SIGKILL, number 9, gives 137. A second call skips
        // this and leaves exitCode at -1, though it still reads the outputs.
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    result.out = os::readWholeFile(m_files / "out").value_or("");
    result.err = os::readWholeFile(m_files / "err").value_or("");
    return result;
}

bool waitUntil(const std::function<bool()>& reached, std::chrono::seconds limit) {
    // The steady clock is not moved by changes to the system time. The condition is tested before
    // the deadline, so it is tried at least once even with a limit of 0.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!reached()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

ProgramResult runProgram(const fs::path& executable, const std::vector<std::string>& arguments,
                         const std::string& input) {
    return runProgram(executable, arguments, withInput(input));
}

ProgramResult runProgram(const fs::path& executable, const std::vector<std::string>& arguments,
                         const RunSettings& settings) {
    RunningProgram program(executable, arguments, settings);
    // The result is built before `program` is destroyed and its files deleted.
    return program.wait();
}

} // namespace clitest
