#pragma once

namespace cli {

/// kestrava-collect watch remove NAME: takes the watch out of data/watches.toml (every other
/// line stays) and takes back what `watch add` gave the scheduler. argv[0] is "remove".
/// Answers 0, or 2 for no such watch or a file that cannot be written.
int runWatchRemove(int argc, const char* const* argv);

} // namespace cli
