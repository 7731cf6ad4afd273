#pragma once

#include <string>
#include <string_view>

namespace web {

/// Reads the response header lines of an answer (GBK, joined by CR LF) the way the request
/// object does after every transfer: the value of the last line holding "Location:" replaces
/// `redirectAddress`; every line holding "Set-Cookie" appends the text between "Set-Cookie:"
/// and the first ";" after it, trimmed, followed by "; ", to `returnedCookies`. Lines without
/// either are skipped; any input gives a defined result.
void scanResponseHeaders(std::string_view responseHeaders, std::string& redirectAddress, std::string& returnedCookies);

} // namespace web
