/*
 * Wraps the system's whole-file reading and writing so that running out of memory becomes an
 * ordinary failure, and makes the temporary names that new content is written under.
 */
#include "os/WholeFile.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <new>

#include "os/WholeFileAccess.h"

namespace os {

namespace fs = std::filesystem;

namespace {

// Spreads the input's bits over the whole result, so inputs that differ little, such as successive
// counter values, give unlike names.
std::uint64_t mixBits(std::uint64_t value) {
    value += 0x9E3779B97F4A7C15ull;
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
    return value ^ (value >> 31);
}

} // namespace

namespace detail {

// The name only has to be unlikely to be taken: the file is created exclusively, so a name
// another writer holds is never shared, just skipped.
fs::path temporaryName(const fs::path& target) {
    static std::atomic<std::uint64_t> counter{0};
    const auto clock = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    // The counter sets apart two calls within one clock tick, the process number two processes
    // that read the same clock.
    const std::uint64_t value = mixBits(clock ^ mixBits(processNumber()) ^ mixBits(++counter));
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string suffix = ".part-";
    // Highest four bits first and leading zeros kept, so the suffix has 16 digits: 0x1f gives
    // .part-000000000000001f.
    for (int shift = 60; shift >= 0; shift -= 4)
        suffix += kDigits[(value >> shift) & 0xF];
    fs::path temporary = target;
    temporary += suffix;
    return temporary;
}

} // namespace detail

FileRead readFile(const fs::path& path) {
    return detail::readGuarded([&] { return detail::readFileOnce(path); });
}

std::optional<std::string> readWholeFile(const fs::path& path) {
    FileRead read = readFile(path);
    if (read.outcome != FileRead::Outcome::Read)
        return std::nullopt;
    return std::move(read.bytes);
}

bool writeWholeFile(const fs::path& path, std::string_view bytes) {
    try {
        return detail::writeFileOnce(path, bytes);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

} // namespace os
