/*
 * Merges cookie lists by name, with the answer's entries taking precedence over the older ones.
 * mergeCookies strips spaces, lists the returned entries, then adds older ones whose cookieName is
 * still free. Only after that are deletions dropped, and removeDuplicates takes out repeated
 * entries.
 */
#include "web/Cookies.h"

#include <unordered_set>
#include <vector>

#include "text/GbkText.h"

namespace web {

std::string cookieName(std::string_view entry) {
    const std::size_t equals = text::find(entry, "=");
    // The position is 1-based, so the name's length is one less: "a=1" gives 2 and keeps one byte.
    return text::trimSpaces(equals == 0 ? entry : entry.substr(0, equals - 1));
}

std::string removeDuplicates(std::string_view text, std::string_view separator) {
    std::string result;
    std::unordered_set<std::string> seen;
    for (std::string& piece : text::split(text, separator)) {
        if (!seen.insert(piece).second)
            continue;
        result += piece;
        result += separator;
    }
    // Drops the separator after the last piece; without pieces the size test keeps the subtraction
    // from wrapping.
    result.resize(result.size() >= separator.size() ? result.size() - separator.size() : 0);
    return result;
}

std::string mergeCookies(std::string& cookieText, std::string& returnedCookies) {
    cookieText = text::removeSpaces(cookieText);
    returnedCookies = text::removeSpaces(returnedCookies);

    std::vector<std::string> merged = text::split(returnedCookies, ";");
    std::unordered_set<std::string> names;
    for (const std::string& entry : merged)
        names.insert(cookieName(entry));
    // An old cookie survives only when no entry already in the list carries its name.
    for (std::string& entry : text::split(cookieText, ";")) {
        // Inserting the name also makes the first of several older namesakes win.
        if (names.insert(cookieName(entry)).second)
            merged.push_back(std::move(entry));
    }

    // Deleted entries stay listed until here so that their names block the old value: returned
    // "a=deleted; b=2" with old "a=1; c=3" gives "b=2; c=3".
    static constexpr std::string_view kDeleted = "=deleted";
    std::string joined;
    for (const std::string& entry : merged) {
        const bool deleted = entry.size() >= kDeleted.size() &&
                             std::string_view(entry).substr(entry.size() - kDeleted.size()) == kDeleted;
        if (!deleted) {
            joined += entry;
            joined += "; ";
        }
    }
    if (joined.size() >= 2)
        joined.resize(joined.size() - 2);

    cookieText = removeDuplicates(joined, "; ");
    return cookieText;
}

} // namespace web
