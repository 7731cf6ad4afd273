#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

// Helpers shared by the fuzz targets: one input carries several texts separated by line feeds,
// so the seed files stay readable and a mutation can move bytes between the texts.
namespace fuzzinput {

/// The input cut into `count` fields at its first count - 1 line feeds; the last field holds
/// the rest (line feeds included). Missing fields are empty.
inline std::vector<std::string_view> fields(const std::uint8_t* data, std::size_t size, std::size_t count) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> out;
    while (out.size() + 1 < count) {
        const std::size_t end = rest.find('\n');
        if (end == std::string_view::npos) {
            out.push_back(rest);
            rest = {};
            continue;
        }
        out.push_back(rest.substr(0, end));
        rest.remove_prefix(end + 1);
    }
    out.push_back(rest);
    return out;
}

/// A broken promise of the code under test: says which and stops, so the input is kept.
[[noreturn]] inline void fail(const char* what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

inline void check(bool holds, const char* what) {
    if (!holds)
        fail(what);
}

} // namespace fuzzinput
