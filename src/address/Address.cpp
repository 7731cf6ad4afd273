/*
 * Splits the text of an address into scheme, host, port and target, and refuses what does not fit.
 * The parser and the user-part check take the authority from the same helper, so they agree on
 * where the host ends. Helpers work on views into the caller's text and report failure by value:
 * npos, false, null or port 0. The parser turns these into a fault, and hands over an address only
 * once every part has passed.
 */
#include "address/Address.h"

#include <cstddef>
#include <utility>

namespace address {
namespace {

struct Scheme {
    std::string_view name;
    int port;
    // Whether the scheme is accepted for Purpose::Platform; parse refuses socks5 there and takes
    // it for other purposes.
    bool forPlatform;
};

constexpr Scheme kSchemes[] = {
    {"http", 80, true},
    {"https", 443, true},
    {"socks5", 1080, false},
};

// Plain ASCII ranges, so the answer depends neither on the locale nor on the sign of char.
bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Where "://" ends a scheme at the start of `text` (letters, then letters, digits, "+", "-",
// "."); npos when `text` starts with none, as when "://" first comes in a path or query.
std::size_t schemeEnd(std::string_view text) {
    const std::size_t end = text.find("://");
    // The test for 0 comes before text[0] is read; a match further on also proves the text is not
    // empty.
    if (end == std::string_view::npos || end == 0 || !isLetter(text[0]))
        return std::string_view::npos;
    for (char c : text.substr(0, end))
        if (!isLetter(c) && !isDigit(c) && c != '+' && c != '-' && c != '.')
            return std::string_view::npos;
    return end;
}

// The authority: after "<scheme>://", or from the start without a scheme, up to the first
// "/", "?" or "#".
std::string_view authorityOf(std::string_view text) {
    const std::size_t end = schemeEnd(text);
    const std::string_view rest = end == std::string_view::npos ? text : text.substr(end + 3);
    return rest.substr(0, rest.find_first_of("/?#"));
}

// Letters, digits and the unreserved marks: what a host name or an IPv4 address is made of.
bool isHostName(std::string_view host) {
    if (host.empty())
        return false;
    for (char c : host)
        if (!isLetter(c) && !isDigit(c) && c != '-' && c != '.' && c != '_' && c != '~')
            return false;
    return true;
}

// Checks the alphabet only: at least one colon, then hex digits, colons and the dots of an
// embedded IPv4 tail. A "%" zone is refused.
bool isIpv6Literal(std::string_view host) {
    if (host.find(':') == std::string_view::npos)
        return false;
    for (char c : host)
        if (!isDigit(c) && !((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) && c != ':' && c != '.')
            return false;
    return true;
}

// 1 to 65535 in at most five digits; 0 when `digits` is none.
int portNumber(std::string_view digits) {
    // Five digits reach 99999 at most, so the sum cannot overflow an int; "65536" still becomes 0
    // at the end.
    if (digits.empty() || digits.size() > 5)
        return 0;
    int number = 0;
    for (char c : digits) {
        if (!isDigit(c))
            return 0;
        number = number * 10 + (c - '0');
    }
    return number <= 65535 ? number : 0;
}

std::string lowerCase(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// Compares exactly, so callers must pass the name in lower case.
const Scheme* schemeNamed(std::string_view lowerCaseName) {
    for (const Scheme& scheme : kSchemes)
        if (scheme.name == lowerCaseName)
            return &scheme;
    return nullptr;
}

} // namespace

bool hasUserPart(std::string_view text) {
    return authorityOf(text).find('@') != std::string_view::npos;
}

int defaultPort(std::string_view lowerCaseScheme) {
    const Scheme* scheme = schemeNamed(lowerCaseScheme);
    return scheme != nullptr ? scheme->port : 0;
}

Reading parse(std::string_view text, Purpose purpose) {
    Reading reading;
    // Before anything else, so that an address with a user part is always refused as such.
    if (hasUserPart(text)) {
        reading.fault = Fault::UserPart;
        return reading;
    }
    // Set ahead of the checks, so each early return below reports Malformed and leaves the address
    // unfilled.
    reading.fault = Fault::Malformed;
    const std::size_t end = schemeEnd(text);
    if (end == std::string_view::npos)
        return reading;
    Address address;
    address.scheme = lowerCase(text.substr(0, end));
    const Scheme* scheme = schemeNamed(address.scheme);
    if (scheme == nullptr || (purpose == Purpose::Platform && !scheme->forPlatform))
        return reading;
    const std::string_view rest = text.substr(end + 3);
    const std::string_view authority = authorityOf(text);
    // The authority is the front of rest, so the target keeps its leading "/", "?" or "#", or is
    // empty.
    address.target = std::string(rest.substr(authority.size()));

    std::string_view portText;
    if (authority.starts_with('[')) {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos)
            return reading;
        // For "[::1]:8080" close is 4, the host becomes "::1" without brackets, and ":8080"
        // remains.
        const std::string_view host = authority.substr(1, close - 1);
        if (!isIpv6Literal(host))
            return reading;
        address.host = std::string(host);
        address.ipv6 = true;
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty() && !after.starts_with(':'))
            return reading;
        address.portGiven = !after.empty();
        portText = address.portGiven ? after.substr(1) : after;
    } else {
        // Splits at the first colon, so an IPv6 address without brackets fails: "::1" leaves an
        // empty host, "fe80::1" the port text ":1".
        const std::size_t colon = authority.find(':');
        const std::string_view host = authority.substr(0, colon);
        if (!isHostName(host))
            return reading;
        address.host = std::string(host);
        address.portGiven = colon != std::string_view::npos;
        portText = address.portGiven ? authority.substr(colon + 1) : std::string_view();
    }
    address.port = address.portGiven ? portNumber(portText) : scheme->port;
    if (address.port == 0)
        return reading;
    reading.fault = Fault::None;
    reading.address = std::move(address);
    return reading;
}

} // namespace address
