/*
 * Appends to the caller's text the reason why runs are not recorded.
 */
#include "cli/HistoryCommand.h"

namespace cli {

std::string withoutHistory(const std::string& what) {
    return what + ": this build of kestrava-collect keeps no run history (it was built without SQLite); " +
           "runs are not recorded";
}

} // namespace cli
