#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "notify/Channel.h"
#include "watch/Watch.h"

namespace watch {

/// What is wrong with a watches file, for the user.
struct FileProblem {
    /// 1-based line of the fault; 0 when it concerns the whole file.
    int line = 0;
    /// "watch.morning.every" and the like; empty when no key is at fault.
    std::string key;
    /// Why (English).
    std::string reason;
};

/// What reading data/watches.toml came to.
struct WatchesFile {
    std::vector<Watch> watches;
    std::vector<notify::Channel> channels;
    /// False when there is no file (no watches, no channels).
    bool found = false;
    /// The earliest fault; the watches and channels are then empty.
    std::optional<FileProblem> problem;
    /// The file's text as read, for an edit.
    std::string text;

    const Watch* watchNamed(std::string_view name) const;
    const notify::Channel* channelNamed(std::string_view name) const;
};

/// data/watches.toml in the program directory.
std::filesystem::path watchesFile(const std::filesystem::path& programDirectory);

/// Reads and checks the watches and channels of `bytes` (UTF-8 TOML): every key known, every
/// value of its type and range, every schedule valid, every channel a watch names defined.
WatchesFile parseWatches(const std::string& bytes);

/// Reads `file`; a missing file is no watches, one that cannot be read a problem of line 0.
WatchesFile readWatchesFile(const std::filesystem::path& file);

/// Whether `name` can name a watch: 1 to 64 bytes of letters, digits, Chinese characters, '-'
/// and '_' (GBK); empty when it can, else why.
std::string nameProblem(std::string_view name);

/// `previous` (a file that reads cleanly, or empty) with `watch` appended as a table of its
/// own: every other line, comment and layout stays. nullopt when a watch of that name is there,
/// or the result would not read back as the same watches plus this one.
std::optional<std::string> withWatchAdded(const std::string& previous, const Watch& watch);

/// `previous` without the table of the watch `name` (its header to its last entry; comments
/// above the next table stay). nullopt when there is no such watch.
std::optional<std::string> withWatchRemoved(const std::string& previous, std::string_view name);

} // namespace watch
