/*
 * Finds the documents folder by the XDG user-dirs convention. documentsFolder works out where the
 * configuration lies, lets fromUserDirs scan user-dirs.dirs there, and prefers what it finds to
 * the environment's XDG_DOCUMENTS_DIR. The candidate counts only if it is an absolute path to an
 * existing folder; otherwise the home folder is returned, or an empty path.
 */
#include "os/DocumentsFolder.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <system_error>

#include "os/WholeFile.h"

namespace os {
namespace {

namespace fs = std::filesystem;

// An unset variable reads as empty, so the callers treat the two alike.
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// A value of user-dirs.dirs: "$HOME/Documents" or "/absolute/path", in double quotes; the
// shell's backslash escapes undone as xdg-user-dir's `eval` does.
std::string unquoted(std::string value, const std::string& home) {
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    std::string plain;
    for (std::size_t at = 0; at < value.size(); ++at) {
        // Drops the backslash and keeps the character after it; a lone backslash at the very end
        // stays.
        if (value[at] == '\\' && at + 1 < value.size())
            ++at;
        plain += value[at];
    }
    // The home folder is filled in only at the start of the value: with home /home/u,
    // "$HOME/Documents" becomes /home/u/Documents. The 5 and 7 are the lengths of "$HOME" and
    // "${HOME}".
    if (plain.rfind("$HOME", 0) == 0)
        plain = home + plain.substr(5);
    else if (plain.rfind("${HOME}", 0) == 0)
        plain = home + plain.substr(7);
    return plain;
}

// XDG_DOCUMENTS_DIR as the file sets it, the last assignment winning; empty when it sets none.
std::string fromUserDirs(const fs::path& file, const std::string& home) {
    const std::optional<std::string> content = readWholeFile(file);
    if (!content)
        return {};
    std::string found;
    std::size_t start = 0;
    while (start < content->size()) {
        std::size_t end = content->find('\n', start);
        // The last line may lack its line break.
        if (end == std::string::npos)
            end = content->size();
        std::string line = content->substr(start, end - start);
        start = end + 1;
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#')
            continue;
        line = line.substr(first);
        const std::string key = "XDG_DOCUMENTS_DIR=";
        // A prefix test: the name and its equals sign must open the line, after any blanks. Going
        // on after a match lets a later assignment win.
        if (line.rfind(key, 0) == 0)
            found = unquoted(line.substr(key.size()), home);
    }
    return found;
}

} // namespace

fs::path documentsFolder() {
    const std::string home = environment("HOME");
    std::string configHome = environment("XDG_CONFIG_HOME");
    if (configHome.empty() && !home.empty())
        configHome = home + "/.config";
    std::string documents = environment("XDG_DOCUMENTS_DIR");
    // An assignment in the file overrides the environment; a missing file or an empty value leaves
    // the environment's in place.
    if (!configHome.empty())
        if (std::string set = fromUserDirs(fs::path(configHome) / "user-dirs.dirs", home); !set.empty())
            documents = set;
    std::error_code error;
    // The error_code form reports a failed lookup as false instead of throwing.
    if (!documents.empty() && fs::path(documents).is_absolute() && fs::is_directory(documents, error))
        return fs::path(documents);
    // An unset or relative HOME gives an empty path.
    return fs::path(home).is_absolute() ? fs::path(home) : fs::path();
}

} // namespace os
