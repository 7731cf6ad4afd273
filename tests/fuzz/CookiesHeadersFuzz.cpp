// The response header scan (Location, Set-Cookie) and the cookie merge that follows it.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "FuzzInput.h"
#include "text/GbkText.h"
#include "web/Cookies.h"
#include "web/ResponseHeaders.h"

using fuzzinput::check;

namespace {

// The size test has to come first: with a shorter text the unsigned subtraction would wrap and
// substr would throw.
bool endsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // cookie text \n response header lines (CR LF between them, line feeds allowed)
    const auto field = fuzzinput::fields(data, size, 2);
    std::string cookieText(field[0]);
    // A marker value, so that an address written by the scan shows.
    std::string redirectAddress = "unchanged";
    std::string returnedCookies;
    web::scanResponseHeaders(field[1], redirectAddress, returnedCookies);
    check(redirectAddress == "unchanged" || text::find(field[1], "Location:") != 0,
          "a redirect address without a Location line");
    check(returnedCookies.empty() || endsWith(returnedCookies, "; "), "returned cookies not closed by \"; \"");

    // The merge works in place on both strings: cookieText then holds the answer too, and
    // returnedCookies, which ended in "; " unless empty, has to come out without spaces.
    const std::string merged = web::mergeCookies(cookieText, returnedCookies);
    check(merged == cookieText, "the merge answer differs from the cookie text");
    check(text::removeSpaces(returnedCookies) == returnedCookies, "returned cookies kept spaces");

    std::set<std::string> entries;
    for (const std::string& entry : text::split(merged, "; ")) {
        // Whole entries are compared here, so a=1 beside a=2 passes; names are checked after the
        // second merge.
        check(entries.insert(entry).second, "a cookie entry twice in the merge");
        check(!endsWith(entry, "=deleted"), "a deleted cookie survived the merge");
    }

    // Merging again with nothing returned keeps every name once.
    std::string nothing;
    std::string again = merged;
    web::mergeCookies(again, nothing);
    std::set<std::string> names;
    // An empty entry is let through even when its name is already in the set; for the others a
    // repeated name fails.
    for (const std::string& entry : text::split(again, "; "))
        check(names.insert(web::cookieName(entry)).second || entry.empty(), "a cookie name twice after a merge");
    return 0;
}
