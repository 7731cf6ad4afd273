// kestrava-collect: the collector without a window, for scripts and schedules.
#include <clocale>
#include <optional>
#include <string>
#include <vector>

#include "cli/CollectCommand.h"
#include "cli/CommandLineText.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "cli/StartUpCheck.h"
#include "web/Transfer.h"

int main(int argc, char* argv[]) {
    std::setlocale(LC_ALL, "");
    if (const std::optional<int> status = cli::refuseToStart(stderr))
        return *status;
    // Before any thread starts.
    web::initialiseHttp();
    // The first Ctrl-C ends the run in order; a second one ends the program at once.
    cli::installInterruptHandler(cli::interruptFlag());
    // On Windows the arguments are read again through the wide-character command line, as UTF-8.
    const std::vector<std::string> arguments = cli::commandLineArguments(argc, argv);
    std::vector<const char*> pointers;
    for (const std::string& argument : arguments)
        pointers.push_back(argument.c_str());
    return cli::runCommand(static_cast<int>(pointers.size()), pointers.data());
}
