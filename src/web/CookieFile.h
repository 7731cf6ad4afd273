#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A cookie file in the Netscape cookies.txt format, as browsers' cookie-export extensions write
// it and `curl -b`, `wget --load-cookies` read it: one cookie per line, seven fields separated
// by tabs (domain, include-subdomains flag, path, secure flag, expiry in seconds since 1970 with
// 0 for a session cookie, name, value). Lines starting with "#" are comments, except that a
// "#HttpOnly_" prefix before the domain marks an HttpOnly cookie; blank lines are skipped.
// Both web backends get the cookies the same way: as the cookie text of the first request.
namespace web {

/// One cookie line of the file.
struct FileCookie {
    std::string domain; // in lower case, without a leading "." (an IPv6 address without brackets)
    bool includeSubdomains = false;
    std::string path;
    bool secure = false;
    std::int64_t expires = 0; // seconds since 1970; 0: a session cookie, never expired
    std::string name;
    std::string value;
    bool httpOnly = false;
    int line = 0; // 1-based
};

/// What reading a cookie file's text came to: every cookie, or the first fault.
struct CookieFileReading {
    std::vector<FileCookie> cookies;
    /// 1-based line of the first malformed line; 0 when there is none.
    int problemLine = 0;
    /// Why that line cannot be read, as a GBK text that never repeats a name or value.
    std::string problem;
    bool ok() const { return problemLine == 0; }
};

/// Reads the file's bytes (ASCII; LF or CR LF line ends; a UTF-8 byte order mark is skipped).
/// A line of other than seven fields, a flag other than TRUE or FALSE (in any letter case), a
/// path not starting with "/", an expiry that is no whole number of seconds, an empty domain or
/// name, a domain of other characters than letters, digits, "-", "." and "_" (or an IPv6 address
/// in brackets), a name with "=",
/// ";" or a space, or a name or value with ";", control characters or non-ASCII bytes makes the
/// file malformed: no cookies, and the first such line with its reason.
CookieFileReading readCookieFile(std::string_view bytes);

/// Whether `cookie` goes with a request to `url` (a GBK address) at `now` (seconds since 1970,
/// the local clock): the host equals the domain, or is a subdomain of it when the
/// include-subdomains flag is TRUE (the leading "." of the domain plays no part, as in curl);
/// the request path is the cookie's path or lies under it; a secure cookie only over https; an
/// expiry of 0 or later than `now`. An address that does not read as a platform's matches none.
bool cookieMatches(const FileCookie& cookie, std::string_view url, std::int64_t now);

/// The cookie text (name=value entries joined by "; ", in the file's order) of the cookies that
/// match `url` at `now`; empty when none does.
std::string cookieTextFor(const std::vector<FileCookie>& cookies, std::string_view url, std::int64_t now);

} // namespace web
