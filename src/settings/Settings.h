#pragma once

#include <array>
#include <string>
#include <string_view>

// The program's settings as plain values: where the platform is, how fast a run asks, which
// proxy carries the requests. Read from data/settings.toml by the front ends and handed down.
namespace settings {

/// The platform's two addresses (GBK texts, no trailing path); empty until the user names them.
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

/// Whether runs are recorded in the history, and for how long.
struct History {
    bool keep = true; // record every run
    int keepDays = 0; // prune runs older than this many days when a run starts; 0 keeps all
};

/// How often an item may alert: at most once per rule per `capDays` days.
struct Alerts {
    int capDays = 7;
};

/// How long an item posted stays out of what is new (--new-since, the `new` rule, digests).
struct Posts {
    int postedDays = 7;
};

/// The user agent every search request sends unless the settings name another.
inline constexpr const char* kDefaultUserAgent = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";

/// How the programs present themselves to the platform: a signed-in session's cookies and the
/// user agent. Kept in the [platform] table beside the addresses.
struct Identity {
    /// A Netscape cookies.txt file (GBK name) read at the start of every run; empty: none. A
    /// relative name is looked for in the data folder, beside the settings file.
    std::string cookiesFile;
    std::string userAgent = kDefaultUserAgent;
};

/// What the window does at start.
struct Window {
    /// Whether the boxes of the last start click come back (true), or every start shows the
    /// initial contents (false).
    bool restoreLastRun = true;
};

struct Settings {
    Addresses platform;
    Pace pace;
    Proxy proxy;
    History history;
    Identity identity;
    Window window;
    Alerts alerts;
    Posts posts;
};

/// The longest pause or jitter a user may ask for: ten minutes.
inline constexpr int kMaxIntervalMs = 600000;
inline constexpr int kMaxRetries = 10;
/// The longest wait before a retry, whether it comes from the doubling or a Retry-After header.
inline constexpr int kMaxRetryWaitMs = 60000;
/// A hundred years: longer is "keep everything", which 0 says.
inline constexpr int kMaxKeepDays = 36500;
/// Ten years: the longest an alert's cap or a post's memory may last.
inline constexpr int kMaxMemoryDays = 3650;

/// The environment variable both programs take the proxy password from.
inline constexpr const char* kProxyPasswordVariable = "KESTRAVA_PROXY_PASSWORD";

/// Every value when there is no settings file: no platform addresses (the user names them),
/// no pause, no retries, no proxy, no cookie file, the default user agent.
Settings defaults();

/// The keys of the settings file, in the order the file and the dialog show them.
enum class Key {
    SearchBase,
    KeywordBase,
    CookiesFile,
    UserAgent,
    IntervalMs,
    JitterMs,
    Retries,
    RetryWaitMs,
    ProxyUrl,
    ProxyUser,
    HistoryKeep,
    HistoryKeepDays,
    RestoreLastRun,
    AlertCapDays,
    PostedDays
};
inline constexpr std::array<Key, 15> kKeys = {
    Key::SearchBase,  Key::KeywordBase,     Key::CookiesFile,    Key::UserAgent,    Key::IntervalMs,
    Key::JitterMs,    Key::Retries,         Key::RetryWaitMs,    Key::ProxyUrl,     Key::ProxyUser,
    Key::HistoryKeep, Key::HistoryKeepDays, Key::RestoreLastRun, Key::AlertCapDays, Key::PostedDays};

/// What a key's value is.
enum class Kind {
    Text,   // a quoted text
    Number, // a whole number from 0 to the key's maximum
    Switch, // true or false
};

/// Where a key lives in the file and what it holds.
struct KeyInfo {
    const char* table; // "platform", "pace", "proxy", "history", "window", "alerts", "posts"
    const char* name;  // "search_base", ...
    Kind kind;
    int maximum; // of a Number
};
const KeyInfo& keyInfo(Key key);

/// "pace.retries" and the like, as the file's readers see it.
std::string keyPath(Key key);

/// How the settings dialog names `key` beside its box (GBK): 商品搜索地址, 请求间隔（毫秒）, ...
const std::string& keyCaption(Key key);

/// How the settings dialog names the proxy password's box (GBK): 代理密码（不保存）.
const std::string& proxyPasswordCaption();

/// The settings dialog's title (GBK): 设置.
const std::string& dialogTitle();

/// The value of `key` as text: a decimal number, "true" or "false", or the GBK text.
std::string valueText(const Settings& values, Key key);

/// Why `text` (GBK, as typed) cannot be the value of `key`, as a GBK text for the user; empty
/// when it can. Numbers are decimal digits only; a switch is "true" or "false". Addresses are
/// empty (not named) or follow address::parse(); the user agent is ASCII and not empty; no text holds a
/// line break; the reason never repeats the address, so a user name or password
/// typed into one is not shown (the user has a key of its own, the password never sits in
/// the settings).
std::string problemWith(Key key, std::string_view text);

/// Why the whole number `number` cannot be the value of the number key `key`; empty when it can.
std::string problemWithNumber(Key key, long long number);

/// Sets `key` from `text` (a base address without its trailing "/"); false (and `values` unchanged) when problemWith()
/// finds fault.
bool setValue(Settings& values, Key key, std::string_view text);

} // namespace settings
