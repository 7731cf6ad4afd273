#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "settings/Settings.h"

namespace settings {

/// What is wrong with a settings file, for the user.
struct FileProblem {
    /// 1-based line of the fault; 0 when it concerns the whole file (it cannot be read).
    int line = 0;
    /// "pace.retries" and the like; empty when no key is at fault (the file does not parse).
    std::string key;
    /// Why, as a GBK text.
    std::string reason;
};

/// What reading the settings file came to.
struct FileReading {
    /// The values: the file's over the defaults; all the defaults when there is a problem.
    Settings values;
    /// False when there is no file (every value is then a default).
    bool found = false;
    std::optional<FileProblem> problem;
};

/// data/settings.toml in the program directory.
std::filesystem::path settingsFile(const std::filesystem::path& programDirectory);

/// Reads `file` over `fallback`. A missing or empty file gives `fallback`. A file that cannot be
/// read, or not even looked at (no permission, a loop of links), gives `fallback` and a problem
/// of the whole file (line 0). A file that does not parse as TOML, holds an unknown key (a
/// proxy password included), a value of the wrong type or out of range gives `fallback` and the
/// problem of its earliest line. Never writes.
FileReading readSettingsFile(const std::filesystem::path& file, const Settings& fallback);

/// The settings file's text with `values` in it. Starting from `previous` (the file as it is),
/// only the values of the keys are replaced or added: other lines, comments and the layout
/// stay. A `previous` that is empty becomes a commented file of its own; one that does not
/// read cleanly is not edited (nullopt). The password is never written.
std::optional<std::string> settingsText(const std::string& previous, const Settings& values);

/// Saves `values` to `file` atomically (a temporary file renamed into place), editing the
/// file as settingsText() does. A file that does not read cleanly is kept beside it as
/// settings.toml.bak and replaced by a fresh one. False when nothing could be written; the
/// file is then unchanged.
bool saveSettingsFile(const std::filesystem::path& file, const Settings& values);

} // namespace settings
