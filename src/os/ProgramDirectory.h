#pragma once

#include <filesystem>

// Where the program keeps its files (data/filtration.ini and what a run writes).
namespace os {

/// The folder of a program directory that holds the program's own files (the settings, the
/// filter keywords, the history): <programDirectory>/data.
std::filesystem::path dataFolder(const std::filesystem::path& programDirectory);

/// The per-user folder for the program's files: $XDG_DATA_HOME/kestrava when that variable
/// holds an absolute path, otherwise $HOME/.local/share/kestrava (on Windows
/// %LOCALAPPDATA%\Kestrava). Empty when the environment names no such place.
std::filesystem::path userProgramDirectory();

/// The environment variables userProgramDirectory() reads, for a message that none named a
/// place: "HOME, XDG_DATA_HOME" (on Windows "LOCALAPPDATA").
const char* userFolderVariables();

/// The running program's own executable file; empty when the system does not tell.
std::filesystem::path executablePath();

/// The program directory found, and whether it is a makeshift.
struct ProgramDirectory {
    std::filesystem::path path;
    /// True when the per-user folder was needed but could not be made (or the environment
    /// names none): `path` is then the executable's folder, where saving usually fails.
    bool userFolderUnavailable = false;
    /// The folder that could not be made (<user folder>/data); empty when none was named.
    std::filesystem::path unavailableFolder;
};

/// The program directory for an executable in `executableDirectory`: that directory itself
/// when it holds a data/ folder (a build tree, an unpacked archive, a Windows installation);
/// otherwise `userDirectory` (an installation under a system prefix the program cannot write
/// to). When the user folder's data/ is missing it is created and filled with copies of the
/// files installed in <executableDirectory>/../share/kestrava/data; files the user already
/// has are never replaced. When `userDirectory` is empty or cannot be created the answer is
/// `executableDirectory`, marked userFolderUnavailable, so the program can start and say so.
ProgramDirectory programDirectory(const std::filesystem::path& executableDirectory,
                                  const std::filesystem::path& userDirectory);

/// programDirectory() for the running program: the folder of executablePath() (the current
/// folder when that is unknown) with userProgramDirectory().
ProgramDirectory programDirectory();

} // namespace os
