/*
 * Walks the header lines once, overwriting the redirect address but appending to the cookies, so
 * cookies already there stay.
 */
#include "web/ResponseHeaders.h"

#include "text/GbkText.h"
#include "web/Encoding.h"
#include "web/HttpRequest.h"

namespace web {

void scanResponseHeaders(std::string_view responseHeaders, std::string& redirectAddress, std::string& returnedCookies) {
    const HttpRequest lineReader;
    for (const std::string& line : text::split(responseHeaders, "\r\n")) {
        if (text::find(line, "Location:") != 0)
            redirectAddress = lineReader.headerValue(line);
        // "Set-Cookie: a=1; Path=/" appends "a=1; ", leaving the attributes out.
        if (text::find(line, "Set-Cookie") != 0)
            returnedCookies += text::trimSpaces(textBetween(line, "Set-Cookie:", ";")) + "; ";
    }
}

} // namespace web
