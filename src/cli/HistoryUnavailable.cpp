// The history command of a build without the run history (no SQLite for its target).
#include <iostream>

#include "cli/HistoryCommand.h"

namespace cli {

int runHistory(int, const char* const*) {
    std::cerr << "kestrava-collect: " << withoutHistory("history") << "\n";
    return 2;
}

} // namespace cli
