#pragma once

#include <filesystem>

// Where the program keeps its files (data/filtration.ini and what a run writes).
namespace platform {

/// The per-user folder for the program's files: $XDG_DATA_HOME/kestrava when that variable
/// holds an absolute path, otherwise $HOME/.local/share/kestrava (on Windows
/// %LOCALAPPDATA%\Kestrava). Empty when the environment names no such place.
std::filesystem::path userProgramDirectory();

/// The program directory for an executable in `executableDirectory`: that directory itself
/// when it holds a data/ folder (a build tree, an unpacked archive, a Windows installation);
/// otherwise `userDirectory` (an installation under a system prefix the program cannot write
/// to). When the user folder's data/ is missing it is created and filled with copies of the
/// files installed in <executableDirectory>/../share/kestrava/data; files the user already
/// has are never replaced. Answers `executableDirectory` when `userDirectory` is empty or
/// cannot be created, so the program still starts (without saved files).
std::filesystem::path programDirectory(const std::filesystem::path& executableDirectory,
                                       const std::filesystem::path& userDirectory);

/// programDirectory() with userProgramDirectory().
std::filesystem::path programDirectory(const std::filesystem::path& executableDirectory);

} // namespace platform
