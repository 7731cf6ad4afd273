/*
 * Starts a program with _popen, which goes through cmd.exe, reads its output line by line and ends
 * it by process id through the Win32 API. The pipe is closed by kill or by the destructor.
 */
#include "ChildProcess.h"

#include <windows.h>

namespace ostest {

ChildProcess::ChildProcess(const std::string& program, const std::string& argument) {
    // cmd.exe takes the whole line in a further pair of quotes.
    m_pipe = _popen(("\"\"" + program + "\" \"" + argument + "\"\"").c_str(), "r");
}

ChildProcess::~ChildProcess() {
    if (m_pipe != nullptr)
        _pclose(m_pipe);
}

std::string ChildProcess::readLine() {
    std::string line;
    int c = 0;
    while (m_pipe != nullptr && (c = std::fgetc(m_pipe)) != EOF && c != '\n')
        if (c != '\r')
            line += static_cast<char>(c);
    return line;
}

void ChildProcess::kill(long long processId) {
    // WaitForSingleObject needs the SYNCHRONIZE right, TerminateProcess the other.
    const HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, static_cast<DWORD>(processId));
    if (process != nullptr) {
        TerminateProcess(process, 9);
        WaitForSingleObject(process, 30000);
        CloseHandle(process);
    }
    if (m_pipe != nullptr)
        _pclose(m_pipe);
    // Null marks the pipe as closed, so the destructor does not close it again and readLine
    // answers empty.
    m_pipe = nullptr;
}

} // namespace ostest
