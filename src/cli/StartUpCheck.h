#pragma once

#include <cstdio>
#include <optional>
#include <string_view>

#include "text/Codepage.h"

namespace cli {

/// Refuses to start on a system that cannot convert GBK (every Chinese text would turn into
/// "?" without a word): says why on `errors` and answers the exit status, kExitUsage. Nullopt
/// when kestrava-collect can run. `gbkConverterName` is the build's own unless a test names
/// one that does not exist.
std::optional<int> refuseToStart(std::FILE* errors, std::string_view gbkConverterName = text::gbkConverterName());

} // namespace cli
