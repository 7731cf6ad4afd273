#pragma once

#include <filesystem>

namespace os {

/// The user's documents folder, where a file manager shows the files saved there: on Linux the
/// folder `xdg-user-dir DOCUMENTS` names (XDG_DOCUMENTS_DIR in $XDG_CONFIG_HOME/user-dirs.dirs,
/// else in the environment), or $HOME when it names none or it is no folder; on Windows the
/// known folder FOLDERID_Documents. Empty when the system names no such place.
std::filesystem::path documentsFolder();

} // namespace os
