#include "cli/Console.h"

#include <langinfo.h>
#include <unistd.h>

#include <csignal>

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

} // namespace cli
