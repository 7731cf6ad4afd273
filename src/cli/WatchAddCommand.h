#pragma once

namespace cli {

/// kestrava-collect watch add NAME [collect options] --every P|--at T [--notify CHANNEL...]:
/// saves a collection in data/watches.toml and gives it to the system's scheduler. argv[0] is
/// "add". Answers 0 when saved, 2 for bad options, a name in use, a channel not defined or a
/// file that cannot be written.
int runWatchAdd(int argc, const char* const* argv);

} // namespace cli
