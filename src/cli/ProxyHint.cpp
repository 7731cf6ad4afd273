#include "cli/ProxyHint.h"

#include "cli/CommandLineText.h"

namespace cli {

std::optional<std::string> ignoredProxyHint(const std::string& configuredProxy) {
    if (!configuredProxy.empty())
        return std::nullopt;
    static constexpr const char* kVariables[] = {"http_proxy",  "HTTP_PROXY", "https_proxy",
                                                 "HTTPS_PROXY", "all_proxy",  "ALL_PROXY"};
    std::string named;
    for (const char* variable : kVariables) {
        const std::optional<std::string> value = environmentValue(variable);
        if (value && !value->empty())
            named += (named.empty() ? "" : ", ") + std::string(variable);
    }
    if (named.empty())
        return std::nullopt;
    return "kestrava-collect: note: " + named +
           " set in the environment but not used; requests go direct unless --proxy or [proxy] url in "
           "data/settings.toml names a proxy";
}

} // namespace cli
