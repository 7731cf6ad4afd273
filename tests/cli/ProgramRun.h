#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace clitest {

/// kestrava-collect copied into a fresh temporary program directory (with an empty data/
/// folder beside it, as an installation has), so that runs write their files there.
struct ProgramCopy {
    ProgramCopy();
    ~ProgramCopy();
    ProgramCopy(const ProgramCopy&) = delete;
    ProgramCopy& operator=(const ProgramCopy&) = delete;

    std::filesystem::path directory;
    std::filesystem::path executable;
};

/// What a finished run left behind.
struct ProgramResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

/// How a run is started, beyond its arguments.
struct RunSettings {
    /// Standard input: these bytes, or the file or folder `inputPath` when set.
    std::string input;
    std::optional<std::filesystem::path> inputPath;
    /// Standard output into this file (a terminal's device, say) instead of the one the result reads.
    std::optional<std::filesystem::path> outputPath;
    /// Environment variables to set (a value) or remove (nullopt) for the run.
    std::vector<std::pair<std::string, std::optional<std::string>>> environment;
    /// Runs the program as the unprivileged user "nobody" when the tests run as root, so that
    /// file permissions apply to it as to any user.
    bool unprivileged = false;
};

/// A running kestrava-collect whose standard output and error go to files.
class RunningProgram {
public:
    RunningProgram(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                   const std::string& input = {});
    RunningProgram(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                   const RunSettings& settings);
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    /// Standard error so far.
    std::string errorSoFar() const;
    void signal(int number);
    /// Waits for the end and answers the exit status and both outputs.
    ProgramResult wait();

private:
    std::filesystem::path m_files;
    pid_t m_pid = -1;
    bool m_waited = false;
};

/// Waits until `reached` answers true, for at most `limit` (a program that died early never gets
/// there); answers whether it came.
bool waitUntil(const std::function<bool()>& reached, std::chrono::seconds limit = std::chrono::seconds(60));

/// Runs kestrava-collect to its end.
ProgramResult runProgram(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                         const std::string& input = {});
ProgramResult runProgram(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                         const RunSettings& settings);

} // namespace clitest
