#include "web/CookieFile.h"

#include <optional>

#include "address/Address.h"
#include "text/Codepage.h"
#include "text/GbkText.h"

namespace web {
namespace {

constexpr std::string_view kHttpOnlyPrefix = "#HttpOnly_";
constexpr std::size_t kFieldCount = 7;

char lowerCase(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lowerCased(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        c = lowerCase(c);
    return lower;
}

std::vector<std::string_view> fieldsOf(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos)
            return fields;
        start = tab + 1;
    }
}

std::optional<bool> flagOf(std::string_view field) {
    if (text::equalsIgnoringCase(field, "TRUE"))
        return true;
    if (text::equalsIgnoringCase(field, "FALSE"))
        return false;
    return std::nullopt;
}

// The characters of a host name, and of an IPv6 address in brackets.
bool isDomainCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == ':' || c == '[' || c == ']';
}

// A byte that cannot travel in a Cookie header line as it is.
bool isUnsafeCookieByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte >= 0x7F || c == ';';
}

// The reason a cookie line cannot be read (GBK); empty when `cookie` holds it.
std::string readCookieLine(std::string_view line, FileCookie& cookie) {
    const std::vector<std::string_view> fields = fieldsOf(line);
    if (fields.size() != kFieldCount)
        return text::gbk("须为7个以制表符分隔的字段，此行有") + text::decimal(static_cast<long long>(fields.size())) +
               text::gbk("个");
    std::string_view domain = fields[0];
    if (domain.starts_with('.'))
        domain.remove_prefix(1);
    if (domain.empty())
        return text::gbk("第1个字段（域名）为空");
    for (char c : domain)
        if (!isDomainCharacter(c))
            return text::gbk("第1个字段（域名）只能含字母、数字、“-”、“.”、“_”，或方括号中的IPv6地址");
    // An IPv6 address is compared without its brackets, as addresses hold it.
    if (domain.size() > 2 && domain.front() == '[' && domain.back() == ']')
        domain = domain.substr(1, domain.size() - 2);
    cookie.domain = lowerCased(domain);

    const std::optional<bool> subdomains = flagOf(fields[1]);
    if (!subdomains)
        return text::gbk("第2个字段（含子域名）须为TRUE或FALSE");
    cookie.includeSubdomains = *subdomains;

    if (!fields[2].starts_with('/'))
        return text::gbk("第3个字段（路径）须以“/”开头");
    for (char c : fields[2])
        if (isUnsafeCookieByte(c))
            return text::gbk("第3个字段（路径）含控制字符或非ASCII字符");
    cookie.path = fields[2];

    const std::optional<bool> secure = flagOf(fields[3]);
    if (!secure)
        return text::gbk("第4个字段（仅限https）须为TRUE或FALSE");
    cookie.secure = *secure;

    // Nineteen digits always fit a 64-bit number.
    const std::string_view expiry = fields[4];
    bool digits = !expiry.empty() && expiry.size() <= 19;
    for (char c : expiry)
        digits = digits && c >= '0' && c <= '9';
    if (!digits)
        return text::gbk("第5个字段（过期时间）须为整数秒，0表示会话Cookie");
    cookie.expires = 0;
    for (char c : expiry)
        cookie.expires = cookie.expires * 10 + (c - '0');

    if (fields[5].empty())
        return text::gbk("第6个字段（名称）为空");
    for (char c : fields[5])
        if (isUnsafeCookieByte(c) || c == '=' || c == ' ')
            return text::gbk("第6个字段（名称）含“=”、“;”、空格、控制字符或非ASCII字符");
    cookie.name = fields[5];

    for (char c : fields[6])
        if (isUnsafeCookieByte(c))
            return text::gbk("第7个字段（值）含“;”、控制字符或非ASCII字符");
    cookie.value = fields[6];
    return {};
}

bool isBlank(std::string_view line) {
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

// The path of a request to `target` ("/path?query"), as cookies see it.
std::string_view requestPath(std::string_view target) {
    const std::size_t end = target.find_first_of("?#");
    const std::string_view path = target.substr(0, end);
    return path.empty() || !path.starts_with('/') ? std::string_view("/") : path;
}

bool pathMatches(std::string_view cookiePath, std::string_view path) {
    if (!path.starts_with(cookiePath))
        return false;
    return path.size() == cookiePath.size() || cookiePath.ends_with('/') || path[cookiePath.size()] == '/';
}

bool domainMatches(const FileCookie& cookie, const address::Address& target) {
    const std::string host = lowerCased(target.host);
    if (host == cookie.domain)
        return true;
    // An address given by number has no subdomains.
    const bool byNumber = target.ipv6 || host.find_first_not_of("0123456789.") == std::string::npos;
    if (!cookie.includeSubdomains || byNumber)
        return false;
    return host.size() > cookie.domain.size() && host.ends_with(cookie.domain) &&
           host[host.size() - cookie.domain.size() - 1] == '.';
}

} // namespace

CookieFileReading readCookieFile(std::string_view bytes) {
    CookieFileReading reading;
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    int lineNumber = 0;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find('\n', start);
        std::string_view line =
            bytes.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        start = end == std::string_view::npos ? bytes.size() : end + 1;
        ++lineNumber;
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (isBlank(line))
            continue;
        FileCookie cookie;
        if (line.starts_with(kHttpOnlyPrefix)) {
            cookie.httpOnly = true;
            line.remove_prefix(kHttpOnlyPrefix.size());
        } else if (line.starts_with('#')) {
            continue;
        }
        const std::string problem = readCookieLine(line, cookie);
        if (!problem.empty()) {
            reading.cookies.clear();
            reading.problemLine = lineNumber;
            reading.problem = problem;
            return reading;
        }
        cookie.line = lineNumber;
        reading.cookies.push_back(std::move(cookie));
    }
    return reading;
}

bool cookieMatches(const FileCookie& cookie, std::string_view url, std::int64_t now) {
    const address::Reading reading = address::parse(url, address::Purpose::Platform);
    if (!reading.accepted())
        return false;
    const address::Address& target = reading.address;
    if (cookie.secure && target.scheme != "https")
        return false;
    if (cookie.expires != 0 && cookie.expires <= now)
        return false;
    return domainMatches(cookie, target) && pathMatches(cookie.path, requestPath(target.target));
}

std::string cookieTextFor(const std::vector<FileCookie>& cookies, std::string_view url, std::int64_t now) {
    std::string cookieText;
    for (const FileCookie& cookie : cookies) {
        if (!cookieMatches(cookie, url, now))
            continue;
        if (!cookieText.empty())
            cookieText += "; ";
        cookieText += cookie.name + "=" + cookie.value;
    }
    return cookieText;
}

} // namespace web
