// kestrava-collect: the collector without a window, for scripts and schedules.
#include <clocale>
#include <csignal>

#include "cli/CollectCommand.h"
#include "web/Transfer.h"

namespace {

void onInterrupt(int) {
    cli::interruptFlag().store(true);
}

} // namespace

int main(int argc, char* argv[]) {
    std::setlocale(LC_ALL, "");
    // Before any thread starts.
    web::initialiseHttp();
    // The first Ctrl-C ends the run in order; a second one ends the program at once.
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    return cli::runCollect(argc, argv);
}
