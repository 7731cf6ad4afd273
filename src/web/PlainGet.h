#pragma once

#include <string>

#include "settings/Settings.h"

namespace web {

/// What a plain GET brought back.
struct PlainGetResult {
    /// False when the request failed: no connection, a time-out, or a status outside 200-299.
    bool ok = false;
    /// The body bytes as received (empty on failure).
    std::string body;
};

/// A plain HTTP GET with the fifteen-second wait (kFifteenSecondWaitMs), on a direct connection
/// or through `proxy` when it names one (the environment's proxy variables are never used).
/// `url` is a GBK text. An address or proxy that address::parse() refuses fails it before
/// anything is sent. Honours the calling thread's abort flag (ScopedAbortFlag).
PlainGetResult plainGet(const std::string& url, const settings::Proxy& proxy = {});

} // namespace web
