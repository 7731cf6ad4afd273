#pragma once

#include <string>
#include <utility>
#include <vector>

#include "settings/Settings.h"

namespace web {

/// What a POST brought back.
struct PlainPostResult {
    /// False when no answer came: no connection, a time-out, the abort flag.
    bool answered = false;
    /// The final response's HTTP status; 0 when none came.
    long status = 0;
    std::string body;
};

/// An HTTP POST of `body` (bytes as they are) to `url` (ASCII, in its wire form), with
/// `headers` after the Host line, on a direct connection or through `proxy`. Waits at most
/// `waitMs` for the connection and for each further chunk. An address address::parse() refuses
/// fails before anything is sent. Honours the calling thread's abort flag.
PlainPostResult plainPost(const std::string& url, const std::string& body,
                          const std::vector<std::pair<std::string, std::string>>& headers, const settings::Proxy& proxy,
                          long waitMs);

} // namespace web
