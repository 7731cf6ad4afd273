// kestrava-collect: the collector without a window, for scripts and schedules.
#include <clocale>

#include "cli/CollectCommand.h"
#include "cli/Console.h"
#include "web/Transfer.h"

int main(int argc, char* argv[]) {
    std::setlocale(LC_ALL, "");
    // Before any thread starts.
    web::initialiseHttp();
    // The first Ctrl-C ends the run in order; a second one ends the program at once.
    cli::installInterruptHandler(cli::interruptFlag());
    return cli::runCollect(argc, argv);
}
