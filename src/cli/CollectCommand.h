#pragma once

#include <atomic>

namespace cli {

/// Set (from a signal handler, say) to end a run at once: the request in flight is aborted,
/// and the outputs are written with the rows collected so far.
std::atomic<bool>& interruptFlag();

/// kestrava-collect's collection, the command without a word (argv[0] is the program's name):
/// reads the command line, checks every file it names, collects, applies the list filters,
/// writes the outputs and the summary. Answers the exit status: 0 after a run, 2 for bad
/// options or a file that cannot be read or written, 3 when every request failed, 130 when
/// interrupted. The arguments are in argumentEncoding() (see CommandLineText.h).
int runCollect(int argc, const char* const* argv);

} // namespace cli
