/*
 * Writes and reads back the one-line note naming a lock's holder, such as "1234 watch": the
 * process id, a space and the program. Content that does not fit this form comes back as a default
 * LockHolder.
 */
#include "os/LockHolderText.h"

#include <charconv>

namespace os {

std::string lockHolderText(long long processId, const std::string& program) {
    return std::to_string(processId) + " " + program + "\n";
}

LockHolder parseLockHolder(std::string_view content) {
    LockHolder holder;
    const std::size_t space = content.find(' ');
    if (space == std::string_view::npos || space == 0)
        return holder;
    long long id = 0;
    const auto [end, error] = std::from_chars(content.data(), content.data() + space, id);
    // The number must fill everything before the space and be positive: "12x watch" and "0 watch"
    // are both refused.
    if (error != std::errc() || end != content.data() + space || id <= 0)
        return holder;
    // The name runs to the line's end, so it may itself contain spaces.
    std::string_view program = content.substr(space + 1);
    const std::size_t lineEnd = program.find_first_of("\r\n");
    if (lineEnd != std::string_view::npos)
        program = program.substr(0, lineEnd);
    holder.processId = id;
    // Only printable ASCII: the name is shown to the user as it is.
    for (char c : program.substr(0, 200))
        holder.program += (c >= 0x20 && c < 0x7F) ? c : '?';
    return holder;
}

} // namespace os
