#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The compact forms a recorded row takes in the history file. Each one reads back to exactly
// the bytes it was made from.
namespace history {

/// Appends `value` as a little-endian base-128 number (7 bits a byte, high bit: more follow).
void putVarint(std::string& out, std::uint64_t value);
/// Reads a number written by putVarint at `at`, moving `at` past it; nullopt when the bytes
/// end first or the number is longer than 64 bits.
std::optional<std::uint64_t> takeVarint(std::string_view in, std::size_t& at);

/// Appends a text of a row: a decimal that reads back the same (no sign, no leading zero, at
/// most 17 digits) as one number, any other bytes with their length.
void putText(std::string& out, std::string_view text);
/// Reads a text written by putText; nullopt when the bytes are not one.
std::optional<std::string> takeText(std::string_view in, std::size_t& at);

/// A link as the file keeps it: the part before a trailing number, and that number; -1 as
/// the number when the link does not end in a decimal that reads back the same, the whole
/// link then being the prefix.
struct SplitLink {
    std::string_view prefix;
    std::int64_t tail = -1;
};
SplitLink splitLink(std::string_view link);
std::string joinLink(std::string_view prefix, std::int64_t tail);

/// The runs that recorded an item, ascending and without repeats, as the gaps between them.
std::string packRuns(const std::vector<std::int64_t>& runs);
/// nullopt when the bytes are not a list of runs.
std::optional<std::vector<std::int64_t>> unpackRuns(std::string_view packed);

} // namespace history
