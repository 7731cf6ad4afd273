#pragma once

#include <string>

namespace web {

/// What a plain GET brought back.
struct PlainGetResult {
    /// False when the request failed: no connection, a time-out, or a status outside 200-299.
    bool ok = false;
    /// The body bytes as received (empty on failure).
    std::string body;
};

/// A plain HTTP GET on a direct connection (never a proxy), with a 15-second time-out.
/// `url` is a GBK text. Honours the calling thread's abort flag (ScopedAbortFlag).
PlainGetResult plainGet(const std::string& url);

} // namespace web
