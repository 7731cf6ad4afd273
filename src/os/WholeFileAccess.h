#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <string_view>

#include "os/WholeFile.h"

// What WholeFile.cpp needs of the operating system, in a file pair of its own that the build
// picks: WholeFilePosix.cpp or WholeFileWindows.cpp. Private to the os module.
namespace os::detail {

inline constexpr std::size_t kReadChunk = 64 * 1024;
// Exclusive creation fails only when the name is taken; a few fresh names are plenty.
inline constexpr int kTemporaryNameAttempts = 64;

/// The process's number, for temporary names.
std::uint64_t processNumber();

/// A temporary name beside `target`, for a file created exclusively (WholeFile.cpp).
std::filesystem::path temporaryName(const std::filesystem::path& target);

/// Reads the whole of a regular file (see os::readFile); may throw std::bad_alloc.
FileRead readFileOnce(const std::filesystem::path& path);

/// Replaces the file as os::writeWholeFile does; may throw std::bad_alloc.
bool writeFileOnce(const std::filesystem::path& path, std::string_view bytes);

/// A file too large to hold in memory is one that cannot be read.
template <typename Read> FileRead readGuarded(Read read) {
    try {
        return read();
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    FileRead result;
    result.outcome = FileRead::Outcome::Unreadable;
    return result;
}

} // namespace os::detail
