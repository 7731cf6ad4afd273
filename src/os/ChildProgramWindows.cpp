/*
 * Runs a program with CreateProcessW, its standard handles replaced by two pipes. The arguments
 * are converted to UTF-16, quoted and joined into the single command line Windows takes. One
 * thread writes the input and another collects the output while the calling thread waits for the
 * process, because pipe reads and writes here block. On a timeout the process is terminated, and
 * both threads are joined before the result is returned.
 */
#include "os/ChildProgram.h"

#include <windows.h>

#include <thread>

namespace os {
namespace {

constexpr std::size_t kOutputLimit = 64 * 1024;

// Converts UTF-8 in two calls: the first only measures, the second fills the string.
std::wstring wide(const std::string& utf8) {
    if (utf8.empty())
        return {};
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), length);
    return out;
}

// One argument as CommandLineToArgvW and the C runtime read it back.
std::wstring quotedArgument(const std::wstring& argument) {
    // An empty argument needs quotes too, or it would vanish from the command line.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return argument;
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count as escapes only before a quote. There they are doubled and one more
        // escapes the quote itself, so one backslash and a quote become three backslashes and a
        // quote; before other characters they stay as they are.
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

} // namespace

ChildResult runChildProgram(const std::vector<std::string>& arguments, const std::string& input,
                            std::chrono::milliseconds limit) {
    ChildResult result;
    if (arguments.empty())
        return result;
    // Handles made with this can be inherited, which the child's standard handles must be.
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE inRead = nullptr, inWrite = nullptr, outRead = nullptr, outWrite = nullptr;
    if (!CreatePipe(&inRead, &inWrite, &inheritable, 0) || !CreatePipe(&outRead, &outWrite, &inheritable, 0))
        return result;
    // Only the child's ends are inherited.
    SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    std::wstring commandLine;
    for (const std::string& argument : arguments)
        commandLine += (commandLine.empty() ? L"" : L" ") + quotedArgument(wide(argument));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inRead;
    startup.hStdOutput = outWrite;
    startup.hStdError = outWrite;
    PROCESS_INFORMATION process{};
    // With no application name given, Windows takes the program from the command line and searches
    // for it. The call may write into that buffer, so it must not be constant.
    const BOOL created = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                        nullptr, &startup, &process);
    // The child has its own copies now. Keeping outWrite open here would stop the reader from ever
    // seeing the end of the output.
    CloseHandle(inRead);
    CloseHandle(outWrite);
    if (!created) {
        CloseHandle(inWrite);
        CloseHandle(outRead);
        return result;
    }
    result.started = true;
    std::thread writer([inWrite, &input] {
        DWORD written = 0;
        if (!input.empty())
            WriteFile(inWrite, input.data(), static_cast<DWORD>(input.size()), &written, nullptr);
        // Closing the write end is how the child learns that its input is over.
        CloseHandle(inWrite);
    });
    std::thread reader([outRead, &result] {
        char buffer[4096];
        DWORD got = 0;
        // Reading goes on past the limit, dropping the bytes, so the child is not held up by a
        // full pipe.
        while (ReadFile(outRead, buffer, sizeof buffer, &got, nullptr) && got > 0)
            if (result.output.size() < kOutputLimit)
                result.output.append(buffer, got);
    });
    if (WaitForSingleObject(process.hProcess, static_cast<DWORD>(limit.count())) == WAIT_TIMEOUT) {
        result.timedOut = true;
        TerminateProcess(process.hProcess, 1);
        // Termination is only requested above; this waits until the process has really ended.
        WaitForSingleObject(process.hProcess, INFINITE);
    }
    DWORD code = 0;
    if (!result.timedOut && GetExitCodeProcess(process.hProcess, &code))
        result.exitCode = static_cast<int>(code);
    // Both threads refer to input or result, so they must end before this function returns; only
    // then is outRead free to be closed.
    writer.join();
    reader.join();
    CloseHandle(outRead);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return result;
}

} // namespace os
