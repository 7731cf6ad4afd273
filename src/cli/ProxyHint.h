#pragma once

#include <optional>
#include <string>

namespace cli {

/// The hint kestrava-collect gives when the environment names a proxy (http_proxy, HTTPS_PROXY,
/// all_proxy and the like, which other programs follow) while its requests go direct, as they
/// always do unless a proxy is configured: one line naming the variables (never their values,
/// which may hold a password) and where a proxy is given. Nullopt when no such variable is set
/// or `configuredProxy` names a proxy.
std::optional<std::string> ignoredProxyHint(const std::string& configuredProxy);

} // namespace cli
