#pragma once

#include <filesystem>

namespace cli {

/// The program directory of kestrava-collect, as the window finds its own: the folder that
/// holds the executable when a data/ folder is there (a build tree, an unpacked archive),
/// otherwise the user's own folder (after a system-wide installation); see
/// platform::programDirectory. data/filtration.ini and the keyword file live there. Falls back
/// to the current folder when the executable's path cannot be read.
std::filesystem::path programDirectory();

} // namespace cli
