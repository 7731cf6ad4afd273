#include "cli/Console.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <langinfo.h>
#include <unistd.h>

#include <csignal>
#endif

namespace cli {
namespace {

// Set once before the handler is installed; read by the handler only.
std::atomic<bool>* interruptTarget = nullptr;

#ifdef _WIN32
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
#else
void onSignal(int) {
    interruptTarget->store(true);
}
#endif

} // namespace

bool isTerminal(std::FILE* stream) {
#ifdef _WIN32
    const int descriptor = _fileno(stream);
    return descriptor >= 0 && _isatty(descriptor) != 0;
#else
    const int descriptor = fileno(stream);
    return descriptor >= 0 && isatty(descriptor) == 1;
#endif
}

void installInterruptHandler(std::atomic<bool>& flag) {
    interruptTarget = &flag;
#ifdef _WIN32
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
#else
    // SA_RESETHAND puts the default action back for the second signal.
    struct sigaction action {};
    action.sa_handler = onSignal;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
#endif
}

std::string terminalCodeset() {
#ifdef _WIN32
    return "CP" + std::to_string(GetConsoleOutputCP());
#else
    return nl_langinfo(CODESET);
#endif
}

} // namespace cli
