#include "settings/Settings.h"

#include <cstddef>

#include "address/Address.h"
#include "text/Codepage.h"
#include "text/GbkText.h"

namespace settings {
namespace {

constexpr std::array<KeyInfo, kKeys.size()> kKeyInfos = {{
    {"platform", "search_base", Kind::Text, 0},
    {"platform", "keyword_base", Kind::Text, 0},
    {"platform", "cookies_file", Kind::Text, 0},
    {"platform", "user_agent", Kind::Text, 0},
    {"pace", "interval_ms", Kind::Number, kMaxIntervalMs},
    {"pace", "jitter_ms", Kind::Number, kMaxIntervalMs},
    {"pace", "retries", Kind::Number, kMaxRetries},
    {"pace", "retry_wait_ms", Kind::Number, kMaxRetryWaitMs},
    {"proxy", "url", Kind::Text, 0},
    {"proxy", "user", Kind::Text, 0},
    {"history", "keep", Kind::Switch, 0},
    {"history", "keep_days", Kind::Number, kMaxKeepDays},
    {"window", "restore_last_run", Kind::Switch, 0},
    {"alerts", "cap_days", Kind::Number, kMaxMemoryDays},
    {"posts", "posted_days", Kind::Number, kMaxMemoryDays},
}};

} // namespace

Settings defaults() {
    return Settings{};
}

const KeyInfo& keyInfo(Key key) {
    return kKeyInfos[static_cast<std::size_t>(key)];
}

const std::string& keyCaption(Key key) {
    static const std::array<std::string, kKeys.size()> captions = {text::gbk("商品搜索地址"),
                                                                   text::gbk("过滤关键词地址"),
                                                                   text::gbk("Cookie文件"),
                                                                   text::gbk("浏览器标识（User-Agent）"),
                                                                   text::gbk("请求间隔（毫秒）"),
                                                                   text::gbk("随机增加（毫秒）"),
                                                                   text::gbk("失败重试次数"),
                                                                   text::gbk("首次重试等待（毫秒）"),
                                                                   text::gbk("代理地址"),
                                                                   text::gbk("代理用户名"),
                                                                   text::gbk("记录采集历史"),
                                                                   text::gbk("采集记录保留天数（0为全部保留）"),
                                                                   text::gbk("启动时恢复上次的采集条件"),
                                                                   text::gbk("同一商品同一提醒规则的间隔天数"),
                                                                   text::gbk("已发布商品不再算作新的天数")};
    return captions[static_cast<std::size_t>(key)];
}

const std::string& proxyPasswordCaption() {
    static const std::string caption = text::gbk("代理密码（不保存）");
    return caption;
}

const std::string& dialogTitle() {
    static const std::string title = text::gbk("设置");
    return title;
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
    case Key::CookiesFile:
        return values.identity.cookiesFile;
    case Key::UserAgent:
        return values.identity.userAgent;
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
    case Key::RestoreLastRun:
        return values.window.restoreLastRun ? "true" : "false";
    case Key::AlertCapDays:
        return text::decimal(values.alerts.capDays);
    case Key::PostedDays:
        return text::decimal(values.posts.postedDays);
    }
    return {};
}

// Both ends are allowed: for retries, 0 and 10 pass while -1 and 11 do not. The number is a long
// long so that a TOML integer can be checked before it is narrowed to int.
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
        // Empty: not named yet; the programs say so when they need the address.
        if (value.empty())
            return {};
        switch (address::parse(value, address::Purpose::Platform).fault) {
        case address::Fault::None:
            return {};
        case address::Fault::UserPart:
            return text::gbk("地址中不能含用户名或密码");
        case address::Fault::Malformed:
            break;
        }
        return text::gbk("须为以http://或https://开头、带主机名的地址");
    case Key::ProxyUrl:
        if (value.empty())
            return {};
        switch (address::parse(value, address::Purpose::Proxy).fault) {
        case address::Fault::None:
            return {};
        case address::Fault::UserPart:
            return text::gbk("地址中不能含用户名或密码：用户名填在代理用户名，密码用环境变量") +
                   kProxyPasswordVariable + text::gbk("或在设置中输入");
        case address::Fault::Malformed:
            break;
        }
        return text::gbk("须为空（直接连接），或以http://、https://、socks5://开头、带主机名的地址");
    case Key::UserAgent:
        // It goes into a header line of every request: something, and no control characters.
        if (value.empty())
            return text::gbk("不能为空");
        // ASCII only: both web backends then send the same bytes.
        for (char c : value)
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F)
                return text::gbk("只能含ASCII字符，不能含换行或控制字符");
        return {};
    default:
        // The user name goes into a header line, the cookie file's name into messages: no line
        // breaks.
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
    case Key::CookiesFile:
        values.identity.cookiesFile = value;
        break;
    case Key::UserAgent:
        values.identity.userAgent = value;
        break;
    case Key::RestoreLastRun:
        values.window.restoreLastRun = value == "true";
        break;
    case Key::AlertCapDays:
        values.alerts.capDays = number();
        break;
    case Key::PostedDays:
        values.posts.postedDays = number();
        break;
    }
    return true;
}

} // namespace settings
