#pragma once

namespace cli {

/// kestrava-collect watch list: one line per watch: name, schedule, the last run with its
/// outcome, the next run. argv[0] is "list". Answers 0, or 2 for a watches file with a fault.
int runWatchList(int argc, const char* const* argv);

} // namespace cli
