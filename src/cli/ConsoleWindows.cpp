#include "cli/Console.h"

#include <iostream>

#include <io.h>
#include <windows.h>

// The console of kestrava-collect.exe.
namespace cli {
namespace {

// Set once before the handler is installed; read by the handler only.
std::atomic<bool>* interruptTarget = nullptr;

// Runs on a thread of its own. Answering FALSE hands the event to the default handler,
// which ends the process: that is what the second Ctrl-C does.
BOOL WINAPI onConsoleEvent(DWORD event) {
    static std::atomic<bool> handledOnce{false};
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    if (handledOnce.exchange(true))
        return FALSE;
    interruptTarget->store(true);
    return TRUE;
}

} // namespace

bool isTerminal(std::FILE* stream) {
    const int descriptor = _fileno(stream);
    return descriptor >= 0 && _isatty(descriptor) != 0;
}

void installInterruptHandler(std::atomic<bool>& flag) {
    interruptTarget = &flag;
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

std::string terminalCodeset() {
    return "CP" + std::to_string(GetConsoleOutputCP());
}

std::optional<std::string> readHiddenLine() {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD saved = 0;
    const bool console = GetConsoleMode(input, &saved) != 0;
    if (console)
        SetConsoleMode(input, saved & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
    std::string line;
    const bool read = static_cast<bool>(std::getline(std::cin, line)) || !line.empty();
    if (console) {
        SetConsoleMode(input, saved);
        std::cerr << "\n";
    }
    if (!read)
        return std::nullopt;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

} // namespace cli
