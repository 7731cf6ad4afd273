// The cookie file reader and the matching of its cookies against an address.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzInput.h"
#include "web/CookieFile.h"

using fuzzinput::check;

// Splits the input at its first line feed into an address and a cookie file, reads the file, and
// then builds the cookie text for that address, aborting on the first broken promise.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // address \n file bytes
    const auto field = fuzzinput::fields(data, size, 2);
    const web::CookieFileReading reading = web::readCookieFile(field[1]);
    check(reading.ok() == reading.problem.empty(), "a refusal without a reason, or a reason without a refusal");
    check(reading.ok() || reading.cookies.empty(), "cookies kept from a refused file");
    int previousLine = 0;
    for (const web::FileCookie& cookie : reading.cookies) {
        // Strictly greater, starting from 0: line numbers begin at 1 and one line gives at most
        // one cookie.
        check(cookie.line > previousLine, "cookies out of the file's order");
        previousLine = cookie.line;
        check(!cookie.name.empty() && cookie.name.find_first_of("=; \t\r\n") == std::string::npos,
              "a name that cannot stand in a Cookie header");
        check(cookie.value.find_first_of(";\r\n") == std::string::npos, "a value that could end the header");
        check(!cookie.path.empty() && cookie.path[0] == '/', "a path without its leading /");
    }
    // Also runs after a refusal, with no cookies then. The fixed time keeps a saved input
    // reproducible.
    const std::string text = web::cookieTextFor(reading.cookies, std::string(field[0]), 1800000000);
    check(text.find_first_of("\r\n") == std::string::npos, "a line break in the cookie text");
    return 0;
}
