// kestrava-collect: the collector without a window, for scripts and schedules.
#include <clocale>
#include <csignal>
#include <string>
#include <vector>

#include "cli/CollectCommand.h"
#include "cli/CommandLineText.h"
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
    // On Windows the arguments are read again through the wide-character command line, as UTF-8.
    const std::vector<std::string> arguments = cli::commandLineArguments(argc, argv);
    std::vector<const char*> pointers;
    for (const std::string& argument : arguments)
        pointers.push_back(argument.c_str());
    return cli::runCollect(static_cast<int>(pointers.size()), pointers.data());
}
