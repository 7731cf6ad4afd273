#pragma once

#include <cstdint>
#include <string_view>

namespace history {

/// A link as 8 bytes, for the front ends' marks of new rows (NewRowMarks): what is new is asked
/// of the history, and only the answer's links are kept, as these numbers. 64 bits on every build
/// (std::hash gives 32 on 32-bit Windows, where a run's 72,800 links would meet a false match
/// about once a run); two distinct links share a number about once in 10^10 runs of that size.
inline std::uint64_t linkHash(std::string_view link) {
    // FNV-1a, then a finaliser that spreads the last bytes' bits over the whole number.
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (const char c : link) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3u;
    }
    hash ^= hash >> 33;
    hash *= 0xff51afd7ed558ccdu;
    hash ^= hash >> 33;
    return hash;
}

} // namespace history
