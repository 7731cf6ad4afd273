#pragma once

namespace cli {

/// kestrava-collect watch add|list|run|remove|test ...: saved collections. argv[0] is "watch".
/// Answers the subcommand's exit status; 2 for a missing or unknown subcommand.
int runWatch(int argc, const char* const* argv);

} // namespace cli
