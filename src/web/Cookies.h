#pragma once

#include <string>
#include <string_view>

// The cookie merge: folds the cookies one answer set into the caller's cookie text.
namespace web {

/// The part of a cookie entry before its first "=", trimmed of ASCII and ideographic spaces;
/// the whole trimmed entry when it has no "=".
std::string cookieName(std::string_view entry);

/// The distinct pieces of `text` split at `separator`, in first-seen order, joined with it.
std::string removeDuplicates(std::string_view text, std::string_view separator);

/// Merges `returnedCookies` (entries each followed by "; ") into `cookieText` ("name=value"
/// entries joined by "; "). The answer's cookies come first, then the older ones they did not
/// replace; entries ending in "=deleted" are dropped and duplicates removed. Both arguments
/// are rewritten: the cookie text receives the merge, the returned cookies lose every space.
/// Answers the new cookie text.
std::string mergeCookies(std::string& cookieText, std::string& returnedCookies);

} // namespace web
