#pragma once

#include <filesystem>
#include <string>

namespace cli {

/// Why a file could not be written where the user asked ("it is a folder", "the folder X does
/// not exist", ...); empty when it can.
std::string unwritableReason(const std::filesystem::path& target);

} // namespace cli
