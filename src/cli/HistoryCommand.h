#pragma once

namespace cli {

/// kestrava-collect history: lists the recorded runs, shows one (`show RUN`, as a run prints
/// or writes its rows) or compares two (`diff RUN_A RUN_B`). argv[0] is "history". Answers the
/// exit status: 0 when done, 2 for bad options, a bad run number, a missing, unreadable or
/// newer history file, or an output that cannot be written.
int runHistory(int argc, const char* const* argv);

} // namespace cli
