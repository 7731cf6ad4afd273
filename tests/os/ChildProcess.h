#pragma once

#include <cstdio>
#include <string>

namespace ostest {

/// A program started with its standard output read through a pipe, killed when the object goes.
class ChildProcess {
public:
    /// Starts `program` with one argument.
    ChildProcess(const std::string& program, const std::string& argument);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    /// The next line of its standard output without the line end; empty at its end.
    std::string readLine();
    /// Ends the process by the system's hardest means (SIGKILL, TerminateProcess), as a crash
    /// would, and waits for it.
    void kill(long long processId);

private:
    std::FILE* m_pipe = nullptr;
};

} // namespace ostest
