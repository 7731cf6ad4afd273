/*
 * Copies a variable's bytes from getenv, telling an unset one (nullopt) from an empty one.
 */
#include "os/Environment.h"

#include <cstdlib>

namespace os {

std::optional<std::string> environmentValue(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr)
        return std::nullopt;
    return std::string(value);
}

} // namespace os
