#pragma once

#include <filesystem>

namespace cli {

/// The program directory of kestrava-collect: the folder that holds its executable, as the
/// window takes the folder of its own. data/filtration.ini and the keyword file live there.
/// Falls back to the current folder when the executable's path cannot be read.
std::filesystem::path programDirectory();

} // namespace cli
