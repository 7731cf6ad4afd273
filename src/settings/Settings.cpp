#include "settings/Settings.h"

#include <cstddef>
#include <initializer_list>

#include "text/Codepage.h"
#include "text/GbkText.h"

namespace settings {
namespace {

constexpr std::array<KeyInfo, kKeys.size()> kKeyInfos = {{
    {"platform", "search_base", Kind::Text, 0},
    {"platform", "keyword_base", Kind::Text, 0},
    {"pace", "interval_ms", Kind::Number, kMaxIntervalMs},
    {"pace", "jitter_ms", Kind::Number, kMaxIntervalMs},
    {"pace", "retries", Kind::Number, kMaxRetries},
    {"pace", "retry_wait_ms", Kind::Number, kMaxRetryWaitMs},
    {"proxy", "url", Kind::Text, 0},
    {"proxy", "user", Kind::Text, 0},
    {"history", "keep", Kind::Switch, 0},
    {"history", "keep_days", Kind::Number, kMaxKeepDays},
}};

// True for "<scheme>://host[:port][/...]" with one of `schemes`, a host, a port of 1-65535 when
// one is given, and nothing a request line could not carry (spaces, controls, non-ASCII).
// Addresses with a user part are refused before this is asked.
bool isAddress(std::string_view address, std::initializer_list<std::string_view> schemes) {
    for (char c : address) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F)
            return false;
    }
    std::string_view rest;
    for (std::string_view scheme : schemes) {
        if (text::startsWithIgnoringCase(address, scheme)) {
            rest = address.substr(scheme.size());
            break;
        }
    }
    if (rest.empty())
        return false;
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    const std::size_t colon = authority.rfind(':');
    const std::string_view host = authority.substr(0, colon);
    if (host.empty())
        return false;
    if (colon == std::string_view::npos)
        return true;
    const std::string_view port = authority.substr(colon + 1);
    if (port.empty() || port.size() > 5)
        return false;
    long number = 0;
    for (char c : port) {
        if (c < '0' || c > '9')
            return false;
        number = number * 10 + (c - '0');
    }
    return number >= 1 && number <= 65535;
}

} // namespace

bool hasUserPart(std::string_view address) {
    const std::size_t schemeEnd = address.find("://");
    if (schemeEnd == std::string_view::npos || schemeEnd == 0)
        return false;
    for (char c : address.substr(0, schemeEnd))
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
              c == '.'))
            return false; // "://" further on, in a path or query: no scheme
    const std::string_view rest = address.substr(schemeEnd + 3);
    return rest.substr(0, rest.find_first_of("/?#")).find('@') != std::string_view::npos;
}

Settings defaults() {
    Settings values;
    values.platform.searchBase = KESTRAVA_SEARCH_BASE_URL;
    values.platform.keywordBase = KESTRAVA_KEYWORD_BASE_URL;
    return values;
}

const KeyInfo& keyInfo(Key key) {
    return kKeyInfos[static_cast<std::size_t>(key)];
}

std::string keyPath(Key key) {
    const KeyInfo& info = keyInfo(key);
    return std::string(info.table) + "." + info.name;
}

std::string valueText(const Settings& values, Key key) {
    switch (key) {
    case Key::SearchBase:
        return values.platform.searchBase;
    case Key::KeywordBase:
        return values.platform.keywordBase;
    case Key::IntervalMs:
        return text::decimal(values.pace.intervalMs);
    case Key::JitterMs:
        return text::decimal(values.pace.jitterMs);
    case Key::Retries:
        return text::decimal(values.pace.retries);
    case Key::RetryWaitMs:
        return text::decimal(values.pace.retryWaitMs);
    case Key::ProxyUrl:
        return values.proxy.url;
    case Key::ProxyUser:
        return values.proxy.user;
    case Key::HistoryKeep:
        return values.history.keep ? "true" : "false";
    case Key::HistoryKeepDays:
        return text::decimal(values.history.keepDays);
    }
    return {};
}

std::string problemWithNumber(Key key, long long number) {
    const KeyInfo& info = keyInfo(key);
    if (number < 0 || number > info.maximum)
        return text::gbk("须为0到") + text::decimal(info.maximum) + text::gbk("之间的整数");
    return {};
}

std::string problemWith(Key key, std::string_view value) {
    const KeyInfo& info = keyInfo(key);
    if (info.kind == Kind::Switch)
        return value == "true" || value == "false" ? std::string() : text::gbk("须为true或false");
    if (info.kind == Kind::Number) {
        // Digits only; more than ten of them is out of range whatever they are.
        long long number = 0;
        bool digits = !value.empty() && value.size() <= 10;
        for (char c : value) {
            if (c < '0' || c > '9') {
                digits = false;
                break;
            }
            number = number * 10 + (c - '0');
        }
        if (!digits)
            number = -1;
        return problemWithNumber(key, number);
    }
    switch (key) {
    case Key::SearchBase:
    case Key::KeywordBase:
        if (hasUserPart(value))
            return text::gbk("地址中不能含用户名或密码");
        if (!isAddress(value, {"http://", "https://"}))
            return text::gbk("须为以http://或https://开头、带主机名的地址");
        return {};
    case Key::ProxyUrl:
        if (hasUserPart(value))
            return text::gbk("地址中不能含用户名或密码：用户名填在代理用户名，密码用环境变量") +
                   kProxyPasswordVariable + text::gbk("或在设置中输入");
        if (!value.empty() && !isAddress(value, {"http://", "https://", "socks5://"}))
            return text::gbk("须为空（直接连接），或以http://、https://、socks5://开头、带主机名的地址");
        return {};
    default:
        // The user name goes into a header line: no line breaks.
        if (value.find_first_of("\r\n") != std::string_view::npos)
            return text::gbk("不能含换行");
        return {};
    }
}

bool setValue(Settings& values, Key key, std::string_view value) {
    if (!problemWith(key, value).empty())
        return false;
    auto number = [value] { return static_cast<int>(text::toInteger(value)); };
    // The paths are appended to the bases with their own leading "/".
    auto base = [value] {
        std::string address(value);
        while (address.ends_with('/'))
            address.pop_back();
        return address;
    };
    switch (key) {
    case Key::SearchBase:
        values.platform.searchBase = base();
        break;
    case Key::KeywordBase:
        values.platform.keywordBase = base();
        break;
    case Key::IntervalMs:
        values.pace.intervalMs = number();
        break;
    case Key::JitterMs:
        values.pace.jitterMs = number();
        break;
    case Key::Retries:
        values.pace.retries = number();
        break;
    case Key::RetryWaitMs:
        values.pace.retryWaitMs = number();
        break;
    case Key::ProxyUrl:
        values.proxy.url = value;
        break;
    case Key::ProxyUser:
        values.proxy.user = value;
        break;
    case Key::HistoryKeep:
        values.history.keep = value == "true";
        break;
    case Key::HistoryKeepDays:
        values.history.keepDays = number();
        break;
    }
    return true;
}

} // namespace settings
