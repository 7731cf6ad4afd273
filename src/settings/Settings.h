#pragma once

#include <array>
#include <string>
#include <string_view>

// The program's settings as plain values: where the platform is, how fast a run asks, which
// proxy carries the requests. Read from data/settings.toml by the front ends and handed down.
namespace settings {

/// The platform's two addresses (GBK texts, no trailing path).
struct Addresses {
    std::string searchBase;  // item search: <searchBase>/items/channel/qqhd.json?...
    std::string keywordBase; // filter keyword list: <keywordBase>/keywords/guolv.txt
};

/// How a collection run paces its requests and retries failed pages.
struct Pace {
    int intervalMs = 0;     // pause between two requests of a run, none before the first
    int jitterMs = 0;       // plus a random 0..jitterMs
    int retries = 0;        // further tries of a failed page; 0 skips it at once
    int retryWaitMs = 1000; // wait before the first retry, doubling with each further one
};

/// The proxy every request goes through; an empty url means a direct connection. The
/// password never comes from or goes to the settings file.
struct Proxy {
    std::string url; // http://host:port, https://host:port or socks5://host:port
    std::string user;
    std::string password;
};

struct Settings {
    Addresses platform;
    Pace pace;
    Proxy proxy;
};

/// The longest pause or jitter a user may ask for: ten minutes.
inline constexpr int kMaxIntervalMs = 600000;
inline constexpr int kMaxRetries = 10;
/// The longest wait before a retry, whether it comes from the doubling or a Retry-After header.
inline constexpr int kMaxRetryWaitMs = 60000;

/// The environment variable both programs take the proxy password from.
inline constexpr const char* kProxyPasswordVariable = "KESTRAVA_PROXY_PASSWORD";

/// Every value when there is no settings file: the build's addresses, no pause, no retries,
/// no proxy.
Settings defaults();

/// The keys of the settings file, in the order the file and the dialog show them.
enum class Key { SearchBase, KeywordBase, IntervalMs, JitterMs, Retries, RetryWaitMs, ProxyUrl, ProxyUser };
inline constexpr std::array<Key, 8> kKeys = {Key::SearchBase, Key::KeywordBase, Key::IntervalMs, Key::JitterMs,
                                             Key::Retries,    Key::RetryWaitMs, Key::ProxyUrl,   Key::ProxyUser};

/// Where a key lives in the file and what it holds.
struct KeyInfo {
    const char* table; // "platform", "pace", "proxy"
    const char* name;  // "search_base", ...
    bool number;       // a whole number from 0 to `maximum`; otherwise a text
    int maximum;
};
const KeyInfo& keyInfo(Key key);

/// "pace.retries" and the like, as the file's readers see it.
std::string keyPath(Key key);

/// The value of `key` as text: a decimal number, or the GBK text.
std::string valueText(const Settings& values, Key key);

/// Why `text` (GBK, as typed) cannot be the value of `key`, as a GBK text for the user; empty
/// when it can. Numbers are decimal digits only.
std::string problemWith(Key key, std::string_view text);

/// Why the whole number `number` cannot be the value of the number key `key`; empty when it can.
std::string problemWithNumber(Key key, long long number);

/// Sets `key` from `text` (a base address without its trailing "/"); false (and `values` unchanged) when problemWith()
/// finds fault.
bool setValue(Settings& values, Key key, std::string_view text);

} // namespace settings
