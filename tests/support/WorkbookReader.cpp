/*
 * Runs a Python script over a workbook and returns what it prints, and separately spells control
 * characters the way cells store them.
 */
#include "support/WorkbookReader.h"

#include <sys/wait.h>

#include <cstdio>

namespace testsupport {

std::optional<std::string> readWorkbookAsJson(const std::filesystem::path& workbook, const std::string& rows) {
    const std::string command =
        "/usr/bin/python3 '" KESTRAVA_WORKBOOK_READER "' '" + workbook.string() + "' " + rows + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return std::nullopt;
    std::string out;
    char buffer[4096];
    while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, got);
    // The exit status decides: a failed run yields nothing, even if it had already printed
    // something.
    const int status = pclose(pipe);
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return out;
}

std::string workbookStoredText(const std::string& text) {
    std::string stored;
    for (const char c : text) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and count as
        // control characters.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') {
            // 0x1B becomes _x001B_: seven characters and the terminator fill the buffer exactly.
            char escape[8];
            std::snprintf(escape, sizeof escape, "_x%04X_", static_cast<unsigned>(c));
            stored += escape;
        } else {
            stored += c;
        }
    }
    return stored;
}

} // namespace testsupport
