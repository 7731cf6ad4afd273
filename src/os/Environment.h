#pragma once

#include <optional>
#include <string>

namespace os {

/// The value of the environment variable `name` as UTF-8; nullopt when it is not set. On Windows
/// it is read through the wide-character environment (the narrow one is in the system's code
/// page), elsewhere it is the variable's bytes, which are UTF-8 there.
std::optional<std::string> environmentValue(const char* name);

} // namespace os
