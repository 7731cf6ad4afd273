// kestrava.exe --version and --help, run as a program with its output sent to a pipe, as a
// command prompt's redirection sends it: they print the core's texts and end without a window
// (a window would keep the program running past the wait).
#include <string>

#include <windows.h>

#include <gtest/gtest.h>

#include "window-core/WindowCommandLine.h"

namespace {

struct Finished {
    bool ended = false;
    DWORD exitCode = 1;
    std::string out;
};

// kestrava.exe beside the tests' folder, as the build puts it.
std::wstring programPath() {
    wchar_t own[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, own, MAX_PATH);
    std::wstring path = own;
    path.resize(path.find_last_of(L"\\/"));
    path.resize(path.find_last_of(L"\\/") + 1);
    return path + L"kestrava.exe";
}

Finished runWindowProgram(const std::wstring& arguments) {
    Finished finished;
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherited, 0))
        return finished;
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    std::wstring commandLine = L"\"" + programPath() + L"\" " + arguments;
    PROCESS_INFORMATION process{};
    const bool started =
        CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    CloseHandle(writeEnd);
    if (!started) {
        CloseHandle(readEnd);
        return finished;
    }
    // The output is a few lines: the pipe holds it all, so the program never waits on the test.
    if (WaitForSingleObject(process.hProcess, 30000) == WAIT_OBJECT_0) {
        finished.ended = true;
        GetExitCodeProcess(process.hProcess, &finished.exitCode);
        char chunk[4096];
        DWORD got = 0;
        while (ReadFile(readEnd, chunk, sizeof chunk, &got, nullptr) && got > 0)
            finished.out.append(chunk, got);
    } else {
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, INFINITE);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    CloseHandle(readEnd);
    return finished;
}

TEST(VersionOptionTest, OptionsArePrintedWithoutAWindow) {
    struct Case {
        const wchar_t* arguments;
        std::string printed;
    } cases[] = {
        {L"--version", windowcore::windowVersionText()},
        {L"--help", windowcore::windowHelpText()},
        {L"-h", windowcore::windowHelpText()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.printed, 0, 20));
        const Finished finished = runWindowProgram(c.arguments);
        ASSERT_TRUE(finished.ended) << "the program ended by itself";
        EXPECT_EQ(finished.exitCode, 0u);
        EXPECT_EQ(finished.out, c.printed);
    }
}

} // namespace
