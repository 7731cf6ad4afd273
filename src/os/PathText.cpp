/*
 * Copies the path's char8_t text byte for byte into a std::string.
 */
#include "os/PathText.h"

namespace os {

std::string utf8Path(const std::filesystem::path& path) {
    const std::u8string utf8 = path.u8string();
    return std::string(utf8.begin(), utf8.end());
}

} // namespace os
