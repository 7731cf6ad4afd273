#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Files read and written whole. Paths are Unicode (std::filesystem); contents are bytes.
namespace os {

/// What reading a whole file found.
struct FileRead {
    enum class Outcome {
        Read,       // `bytes` holds the whole content
        Missing,    // no file of that name (nor a folder)
        Unreadable, // there is something, but its content could not be read: a folder, no
                    // permission, a read error
    };
    Outcome outcome = Outcome::Missing;
    std::string bytes;
};

/// Reads the whole file. Never throws for a file that cannot be read; says why in the outcome.
FileRead readFile(const std::filesystem::path& path);

/// The whole content of a file; nullopt when it is missing or cannot be read.
std::optional<std::string> readWholeFile(const std::filesystem::path& path);

/// Replaces the file's content with `bytes`, creating it when missing. The bytes go to a
/// temporary file of a fresh name beside the target (created exclusively, so two writers
/// never share one), which is flushed to the disk and then renamed over the target; the
/// folder is then flushed too. So the target holds either the whole new content or what it
/// held before, also after a power cut, and two processes writing the same target leave one
/// writer's whole content. Answers false on any failure (no folder, no permission, disk
/// full, the target is a folder); the target is then unchanged and no temporary file is left.
/// A target that is not a regular file (a device such as /dev/null, a pipe) is written into as
/// it is, and through a symbolic link the file it names is replaced: neither is ever swapped
/// for a plain file.
bool writeWholeFile(const std::filesystem::path& path, std::string_view bytes);

} // namespace os
