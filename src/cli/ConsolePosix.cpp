#include "cli/Console.h"

#include <langinfo.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <iostream>

// The terminal of kestrava-collect on Linux and other POSIX systems.
namespace cli {
namespace {

// Set once before the handler is installed; read by the handler only.
std::atomic<bool>* interruptTarget = nullptr;

void onSignal(int) {
    interruptTarget->store(true);
}

} // namespace

bool isTerminal(std::FILE* stream) {
    const int descriptor = fileno(stream);
    return descriptor >= 0 && isatty(descriptor) == 1;
}

void installInterruptHandler(std::atomic<bool>& flag) {
    interruptTarget = &flag;
    // SA_RESETHAND puts the default action back for the second signal.
    struct sigaction action {};
    action.sa_handler = onSignal;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

std::string terminalCodeset() {
    return nl_langinfo(CODESET);
}

std::optional<std::string> readHiddenLine() {
    termios saved{};
    const bool terminal = isatty(STDIN_FILENO) == 1 && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        quiet.c_lflag |= ECHONL;
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    const bool read = static_cast<bool>(std::getline(std::cin, line)) || !line.empty();
    if (terminal)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    if (!read)
        return std::nullopt;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

} // namespace cli
