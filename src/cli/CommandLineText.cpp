#include "cli/CommandLineText.h"

#include "os/Environment.h"

namespace cli {

std::optional<std::string> environmentValue(const char* name) {
    // UTF-8 on Windows, read through the wide environment; the variable's bytes elsewhere.
    return os::environmentValue(name);
}

} // namespace cli
