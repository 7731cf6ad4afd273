#pragma once

#include <atomic>

#include "cli/ExitStatus.h"

namespace cli {

/// Set (from a signal handler, say) to end a run at once: the request in flight is aborted,
/// and the outputs are written with the rows collected so far.
std::atomic<bool>& interruptFlag();

/// kestrava-collect's collection, the command without a word (argv[0] is the program's name):
/// reads the command line, checks every file it names, collects, applies the list filters,
/// writes the outputs and the summary. Answers the exit status (ExitStatus.h): 0 when every
/// page answered, 5 when some failed, 3 when every one failed, 2 for bad options or a file that
/// cannot be read or written, 4 when a write to the history failed (the outputs are written),
/// 130 when interrupted. The arguments
/// are in argumentEncoding() (see CommandLineText.h).
int runCollect(int argc, const char* const* argv);

} // namespace cli
