#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "cli/TerminalText.h"
#include "watch/WatchFile.h"

// What the `watch` commands share: the program directory, data/watches.toml read and checked,
// and how they say what went wrong.
namespace cli {

struct WatchContext {
    std::filesystem::path programDirectory;
    std::filesystem::path file; // data/watches.toml
    watch::WatchesFile watches;
    TerminalEncoding shown = TerminalEncoding::Utf8;
    TerminalEncoding typed = TerminalEncoding::Utf8;
};

/// Prints "kestrava-collect watch COMMAND: MESSAGE" on standard error and answers 2.
int watchFailure(const std::string& command, const std::string& message);

/// Finds the program directory and reads the watches file into `context`. Answers nullopt when
/// the command can go on, else the exit status after saying why (2: no program folder, or a
/// watches file with a fault, named by its file, line, key and reason).
std::optional<int> openWatches(WatchContext& context, const std::string& command);

/// The watch `name` (as typed) of the file; null after saying that there is none.
const watch::Watch* findWatch(const WatchContext& context, const std::string& command, const std::string& typedName);

} // namespace cli
