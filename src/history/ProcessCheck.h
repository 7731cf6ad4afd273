#pragma once

#include <cstdint>

// The processes the history knows by number: the one that records a run, and whether the one
// that recorded a run without an end still runs. One file per system: ProcessCheckPosix.cpp,
// ProcessCheckWindows.cpp.
namespace history {

/// The number of the running process, as a run's row keeps it.
std::int64_t currentProcessId();

/// True when the process numbered `pid` still runs; false for a number of 0 or below.
bool processAlive(std::int64_t pid);

} // namespace history
