/*
 * Runs a program through popen, reads its output line by line and ends it with SIGKILL; one pipe
 * handle serves all of this and is closed by kill or by the destructor.
 */
#include "ChildProcess.h"

#include <signal.h>

namespace ostest {

ChildProcess::ChildProcess(const std::string& program, const std::string& argument) {
    // exec replaces the shell, so the program itself is the child that pclose waits for.
    m_pipe = popen(("exec '" + program + "' '" + argument + "'").c_str(), "r");
}

ChildProcess::~ChildProcess() {
    if (m_pipe != nullptr)
        pclose(m_pipe);
}

std::string ChildProcess::readLine() {
    std::string line;
    int c = 0;
    while (m_pipe != nullptr && (c = std::fgetc(m_pipe)) != EOF && c != '\n')
        line += static_cast<char>(c);
    return line;
}

void ChildProcess::kill(long long processId) {
    ::kill(static_cast<pid_t>(processId), SIGKILL);
    if (m_pipe != nullptr)
        pclose(m_pipe);
    m_pipe = nullptr;
}

} // namespace ostest
